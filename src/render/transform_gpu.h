#pragma once
// The GPU side of a Transform: the floating source texture of each lifted
// layer, the canvas-sized preview target the canvas renderer draws in place
// of the layer, the base image the preview lays the floating pixels over,
// and the two passes: resampling (the floating pixels through the placement
// into the shared result target, straight alpha, the form the tile commit
// reads) and composing (that result over the base image into the preview
// target, stored bytes as a page holds them). Mesh Warp and Liquefy reuse
// the preview target and the shared result target.
//
// UI thread; one device.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/transform_geometry.h"
#include "gpu/command_encoder.h"
#include "gpu/device.h"

namespace tamsel::render {

// The transform uniform block (std140; 112 bytes at offset 0 of the shared
// uniform buffer).
struct TransformUniformBlock {
  float pivot[2] = {0, 0};
  float offset[2] = {0, 0};
  float scale[2] = {1, 1};
  float rotation = 0;
  float projective = 0;  // 1.0: the matrix maps destination pixels back to the content box
  float canvas_size[2] = {0, 0};
  float reserved[2] = {0, 0};
  float destination_to_box[12] = {};  // three columns of (3 floats, 4 bytes zero)
  float source_rect[4] = {0, 0, 0, 0};
};
static_assert(sizeof(TransformUniformBlock) == 112);

TransformUniformBlock transform_uniform_block(const document::TransformGeometry& g, std::uint32_t canvas_width,
                                              std::uint32_t canvas_height);

// A canvas-sized RGBA8 sRGB render target that also allows plain (unorm)
// views, with a 32-byte uniform buffer for the compositing values the canvas
// renderer writes before it draws the target in place of a layer.
struct CanvasRenderTarget {
  gpu::Texture texture;
  gpu::TextureView view;        // sRGB
  gpu::TextureView plain_view;  // unorm: stored bytes
  gpu::Buffer uniform;          // 32 bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
CanvasRenderTarget create_canvas_render_target(gpu::Device& device, std::uint32_t width, std::uint32_t height);

// The objects every transform and warp operation of one canvas size shares.
struct TransformGpuShared {
  gpu::Sampler sampler;  // linear, clamped to the edge
  gpu::BindGroupLayout resample_layout;  // 0 T source, 1 S, 2 U placement
  gpu::BindGroupLayout compose_layout;   // 0 N base (plain view), 1 N result (sRGB view)
  gpu::RenderPipeline resample;          // into RGBA8 sRGB, no blending
  gpu::RenderPipeline compose;           // into RGBA8 unorm, no blending
  gpu::Buffer uniform;                   // 112 bytes
  CanvasRenderTarget result;             // the resampled pixels, straight alpha
  gpu::Texture transparent;              // canvas-sized, all zero
  gpu::TextureView transparent_plain_view;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// Made for a canvas of width x height (each at least 1); the transparent
// texture is cleared in a submission of its own.
TransformGpuShared create_transform_gpu_shared(gpu::Device& device, gpu::Queue& queue, std::uint32_t width,
                                               std::uint32_t height);

// One lifted layer on the GPU (the CPU bytes stay with the caller's record).
struct TransformLayerGpu {
  gpu::Texture source_texture;  // source rectangle's size, RGBA8 sRGB
  gpu::TextureView source_view;
  gpu::BindGroup resample_group;  // source view, sampler, placement uniform
  // The layer's pixels after the lift: its own canvas-sized copy when the
  // selection was partial, else the shared transparent texture.
  gpu::Texture base_texture;
  gpu::TextureView base_plain_view;
  CanvasRenderTarget preview_target;
};
// Uploads the lifted pixels (width x height x 4 stored bytes), makes the
// preview target and fills it: with `base_rgba` (canvas-sized stored bytes
// of the layer after the lift) when given, in one submission, else cleared
// over the shared transparent base.
TransformLayerGpu prepare_transform_layer_gpu(gpu::Device& device, gpu::Queue& queue, const TransformGpuShared& shared,
                                              std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> pixels,
                                              std::optional<std::span<const std::uint8_t>> base_rgba);

// Writes the placement into the shared uniform buffer.
void write_transform_uniform(gpu::Queue& queue, const TransformGpuShared& shared, const TransformUniformBlock& block);

// The resampling pass into the shared result target: cleared, then drawn
// inside `scissor` (none: the whole target).
void encode_transform_resample(gpu::CommandEncoder& encoder, const TransformGpuShared& shared,
                               const TransformLayerGpu& layer, const std::optional<document::PixelRect>& scissor);
// The composing pass into the layer's preview target, inside `scissor`
// (the target keeps its pixels elsewhere).
void encode_transform_compose(gpu::Device& device, gpu::CommandEncoder& encoder, const TransformGpuShared& shared,
                              const TransformLayerGpu& layer, const document::PixelRect& scissor);

}  // namespace tamsel::render
