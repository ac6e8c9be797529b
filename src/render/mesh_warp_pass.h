#pragma once
// The Mesh Warp pass: the lifted pixels drawn through the warped grid into a
// canvas-sized target, two triangles per cell; each vertex sits where its
// point was moved and samples its rest position (document/mesh_grid.h).
//
// UI thread.

#include <cstdint>
#include <span>

#include "document/mesh_grid.h"
#include "gpu/command_encoder.h"
#include "gpu/device.h"

namespace tamsel::render {

// Group 0 = (0 the lifted texture, 1 a sampler); MeshVertex buffer; into
// RGBA8 sRGB targets without blending.
struct MeshWarpPipeline {
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline pipeline;
};
MeshWarpPipeline create_mesh_warp_pipeline(gpu::Device& device);

// A session's grid on the GPU: the bind group over the lifted pixels, the
// vertex buffer (rewritten at every render) and the triangle indices
// (written once).
struct MeshWarpGpu {
  gpu::BindGroup lifted_group;
  gpu::Buffer vertex_buffer;
  gpu::Buffer index_buffer;
  std::uint32_t index_count = 0;
};
MeshWarpGpu create_mesh_warp_gpu(gpu::Device& device, gpu::Queue& queue, const MeshWarpPipeline& pipeline,
                                 const gpu::TextureView& lifted_view, const gpu::Sampler& sampler,
                                 std::uint64_t columns, std::uint64_t rows);

// Writes the vertices and encodes the pass: `target` cleared to transparent,
// then the grid's triangles.
void encode_mesh_warp(gpu::Queue& queue, gpu::CommandEncoder& encoder, const MeshWarpPipeline& pipeline,
                      const MeshWarpGpu& mesh, std::span<const document::MeshVertex> vertices,
                      const gpu::TextureView& target);

}  // namespace tamsel::render
