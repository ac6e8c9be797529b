#pragma once
// The Liquefy dab pass: each usable stroke sample becomes a dab drawn into the
// canvas-sized GPU copy of every target layer. A dab first copies the pixels
// under the brush (its snapshot rectangle) into a small texture, then draws
// the displaced colours back inside a scissor rectangle around the brush, so
// the cost follows the brush size, not the canvas. All dabs of one pass share
// one upload of their parameter blocks (one slot each, addressed by dynamic
// offsets) and one command buffer. The pass also marks the 256-pixel tiles
// the dabs touched, which is all a stroke writes back.
//
// The targets and the snapshot hold stored bytes (RGBA8 unorm), as tile pages.
//
// UI thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gpu/device.h"
#include "paint/liquefy_samples.h"

namespace tamsel::render {

// The shader's parameter block (one uniform slot).
struct LiquefyDabParams {
  float canvas_width = 0;
  float canvas_height = 0;
  float copy_x = 0;
  float copy_y = 0;
  float copy_width = 0;
  float copy_height = 0;
  float snapshot_width = 0;
  float snapshot_height = 0;
  float x = 0;
  float y = 0;
  float delta_x = 0;
  float delta_y = 0;
  float radius = 0;
  float amount = 0;
  std::uint32_t mode = 0;
  std::uint32_t reverse = 0;
};
static_assert(sizeof(LiquefyDabParams) == 64);

// An inclusive-exclusive pixel rectangle.
struct LiquefyRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const LiquefyRect&, const LiquefyRect&) = default;
};

// One prepared dab: the block the shader reads, then the draw's scissor and
// the snapshot rectangle, which stay on the CPU.
struct LiquefyDab {
  LiquefyDabParams params;
  LiquefyRect scissor;
  LiquefyRect copy;
};
static_assert(sizeof(LiquefyDab) == 96);

// What every dab of a stroke shares.
struct LiquefyStrokeValues {
  std::uint32_t width = 0;  // canvas
  std::uint32_t height = 0;
  float radius = 0;
  float strength = 0;
  paint::LiquefyMode mode = paint::LiquefyMode::push;
  bool reverse = false;  // the Reverse setting; a sample's Alt flips it
  std::uint32_t dab_side = 0;
};

// The dab of a sample, or none when it would draw nothing: an empty canvas,
// a radius that is not a positive number, a position or motion that is not
// finite, an amount (pressure x strength, x weight except for Push) at or
// below the float epsilon, Push without motion, or a snapshot or scissor
// rectangle that is empty (or larger than the snapshot texture).
std::optional<LiquefyDab> prepare_liquefy_dab(const LiquefyStrokeValues& stroke, const paint::LiquefySample& sample);

// The bytes between dab slots: 64 rounded up to the device's minimum
// uniform-buffer offset alignment (1 when it reports 0).
std::uint64_t liquefy_slot_stride(std::uint32_t alignment);
inline constexpr std::uint64_t kLiquefyInitialSlots = 64;
// The slot capacity `count` dabs need: `capacity` when they fit, else the
// next power of two at or above `count`.
std::uint64_t liquefy_slot_capacity(std::uint64_t capacity, std::uint64_t count);

// Marks (byte 1) the 256-pixel tiles the rectangle meets in a row-major grid
// of ceil(width / 256) columns.
void mark_liquefy_tiles(std::vector<std::uint8_t>& touched, std::uint32_t width, const LiquefyRect& rect);

// The pipeline: group 0 = (0 the snapshot, 1 a sampler, 2 the parameter block
// with a dynamic offset), drawing into RGBA8 unorm targets without blending.
struct LiquefyPipeline {
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline pipeline;
};
LiquefyPipeline create_liquefy_pipeline(gpu::Device& device);

// A stroke's GPU objects: the snapshot texture (side x side), the slot buffer
// and the bind group over both.
struct LiquefyStrokeGpu {
  gpu::Texture snapshot;
  gpu::TextureView snapshot_view;
  gpu::Buffer uniforms;
  gpu::BindGroup bind_group;
  gpu::Sampler sampler;
  std::uint64_t slot_stride = 64;
  std::uint64_t slot_capacity = 0;
  std::vector<std::uint8_t> staging;
};
LiquefyStrokeGpu create_liquefy_stroke_gpu(gpu::Device& device, const LiquefyPipeline& pipeline,
                                           std::uint32_t dab_side, const gpu::Sampler& sampler);

// A canvas-sized target (copy source and render attachment).
struct LiquefyTargetView {
  gpu::Texture texture;
  gpu::TextureView view;
};

// Uploads the dabs' blocks (growing the slot buffer when they do not fit) and
// submits, for each dab in order and each target in order, the snapshot copy
// and the draw. Nothing is submitted without dabs.
void draw_liquefy_dabs(gpu::Device& device, gpu::Queue& queue, const LiquefyPipeline& pipeline, LiquefyStrokeGpu& gpu,
                       std::span<const LiquefyDab> dabs, std::span<const LiquefyTargetView> targets);

}  // namespace tamsel::render
