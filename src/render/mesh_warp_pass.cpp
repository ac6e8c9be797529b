#include "render/mesh_warp_pass.h"

#include <cstring>
#include <vector>

#include "render/pipelines.h"

namespace tamsel::render {
namespace {

const std::uint32_t kMeshWarpVert[] = {
#include "shaders/mesh_warp.vert.spv.inc"
};
const std::uint32_t kMeshWarpFrag[] = {
#include "shaders/mesh_warp.frag.spv.inc"
};

}  // namespace

MeshWarpPipeline create_mesh_warp_pipeline(gpu::Device& device) {
  MeshWarpPipeline out;
  out.layout = device.create_bind_group_layout({"mesh warp", {texture_entry(0), sampler_entry(1)}});
  gpu::RenderPipelineDescriptor d;
  d.label = "mesh warp";
  d.layout = device.create_pipeline_layout({"mesh warp", {out.layout}, 0});
  d.vertex_module = device.create_shader_module("mesh_warp.vert", kMeshWarpVert);
  d.buffers = {quad_vertex_layout()};  // the same 16 bytes: position, texture coordinate
  d.fragment_module = device.create_shader_module("mesh_warp.frag", kMeshWarpFrag);
  d.targets = {{gpu::TextureFormat::rgba8_unorm_srgb, std::nullopt, gpu::ColorWrites::all}};
  out.pipeline = device.create_render_pipeline(d);
  return out;
}

MeshWarpGpu create_mesh_warp_gpu(gpu::Device& device, gpu::Queue& queue, const MeshWarpPipeline& pipeline,
                                 const gpu::TextureView& lifted_view, const gpu::Sampler& sampler,
                                 std::uint64_t columns, std::uint64_t rows) {
  MeshWarpGpu out;
  out.lifted_group = device.create_bind_group({"mesh warp", pipeline.layout, {{0, {}, 0, 0, lifted_view, {}}, {1, {}, 0, 0, {}, sampler}}});
  const std::vector<std::uint32_t> indices = document::mesh_triangle_indices(columns, rows);
  out.index_count = static_cast<std::uint32_t>(indices.size());
  out.index_buffer = device.create_buffer(
      {"mesh warp indices", std::max<std::uint64_t>(indices.size() * 4, 4), gpu::BufferUsage::index | gpu::BufferUsage::copy_dst});
  if (!indices.empty()) {
    std::vector<std::uint8_t> bytes(indices.size() * 4);
    std::memcpy(bytes.data(), indices.data(), bytes.size());
    queue.write_buffer(out.index_buffer, 0, bytes);
  }
  out.vertex_buffer = device.create_buffer({"mesh warp vertices", std::max<std::uint64_t>(columns * rows * 16, 16),
                                            gpu::BufferUsage::vertex | gpu::BufferUsage::copy_dst});
  return out;
}

void encode_mesh_warp(gpu::Queue& queue, gpu::CommandEncoder& encoder, const MeshWarpPipeline& pipeline,
                      const MeshWarpGpu& mesh, std::span<const document::MeshVertex> vertices,
                      const gpu::TextureView& target) {
  if (!vertices.empty()) {
    std::vector<std::uint8_t> bytes(vertices.size() * sizeof(document::MeshVertex));
    std::memcpy(bytes.data(), vertices.data(), bytes.size());
    queue.write_buffer(mesh.vertex_buffer, 0, bytes);
  }
  gpu::RenderPassEncoder pass =
      encoder.begin_render_pass({"mesh warp", {{target, gpu::LoadOp::clear, gpu::StoreOp::store, {0, 0, 0, 0}}}});
  if (mesh.index_count > 0 && !vertices.empty()) {
    pass.set_pipeline(pipeline.pipeline);
    pass.set_bind_group(0, mesh.lifted_group);
    pass.set_vertex_buffer(0, mesh.vertex_buffer);
    pass.set_index_buffer(mesh.index_buffer, gpu::IndexFormat::uint32);
    pass.draw_indexed(mesh.index_count, 1);
  }
  pass.end();
}

}  // namespace tamsel::render
