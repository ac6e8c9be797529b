#include "render/liquefy_pass.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "render/pipelines.h"
#include "render/shader_library.h"

namespace tamsel::render {
namespace {

const std::uint32_t kLiquefyDabFrag[] = {
#include "shaders/liquefy_dab.frag.spv.inc"
};

constexpr float kFloatEpsilon = std::numeric_limits<float>::epsilon();

// The pixels within `extent` of (x, y), clamped to the canvas.
LiquefyRect liquefy_rect_around(float x, float y, float extent, std::uint32_t width, std::uint32_t height) {
  const auto clamp_to = [](double v, std::uint32_t size) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, double(size))); };
  const std::uint32_t x0 = clamp_to(std::floor(double(x) - extent), width);
  const std::uint32_t x1 = clamp_to(std::ceil(double(x) + extent), width);
  const std::uint32_t y0 = clamp_to(std::floor(double(y) - extent), height);
  const std::uint32_t y1 = clamp_to(std::ceil(double(y) + extent), height);
  return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

}  // namespace

std::optional<LiquefyDab> prepare_liquefy_dab(const LiquefyStrokeValues& stroke, const paint::LiquefySample& sample) {
  if (stroke.width == 0 || stroke.height == 0) return std::nullopt;
  const float r = stroke.radius;
  if (!std::isfinite(r) || !(r > 0.0f)) return std::nullopt;
  if (!std::isfinite(sample.x) || !std::isfinite(sample.y) || !std::isfinite(sample.delta_x) ||
      !std::isfinite(sample.delta_y)) {
    return std::nullopt;
  }
  const bool push = stroke.mode == paint::LiquefyMode::push;
  // Push draws a full step per sample: its motion already says how far it went.
  const float amount = std::clamp(sample.pressure, 0.0f, 1.0f) * stroke.strength * (push ? 1.0f : sample.weight);
  if (!std::isfinite(amount) || amount <= kFloatEpsilon) return std::nullopt;
  if (push && std::fabs(sample.delta_x) <= kFloatEpsilon && std::fabs(sample.delta_y) <= kFloatEpsilon) {
    return std::nullopt;
  }
  LiquefyDab dab;
  dab.copy = liquefy_rect_around(sample.x, sample.y, r * 1.25f + 2.0f, stroke.width, stroke.height);
  if (dab.copy.width == 0 || dab.copy.height == 0 || dab.copy.width > stroke.dab_side ||
      dab.copy.height > stroke.dab_side) {
    return std::nullopt;
  }
  dab.scissor = liquefy_rect_around(sample.x, sample.y, r + 1.0f, stroke.width, stroke.height);
  if (dab.scissor.width == 0 || dab.scissor.height == 0) return std::nullopt;
  LiquefyDabParams& p = dab.params;
  p.canvas_width = float(stroke.width);
  p.canvas_height = float(stroke.height);
  p.copy_x = float(dab.copy.x);
  p.copy_y = float(dab.copy.y);
  p.copy_width = float(dab.copy.width);
  p.copy_height = float(dab.copy.height);
  p.snapshot_width = p.snapshot_height = float(stroke.dab_side);
  p.x = sample.x;
  p.y = sample.y;
  p.delta_x = sample.delta_x;
  p.delta_y = sample.delta_y;
  p.radius = r;
  p.amount = amount;
  p.mode = static_cast<std::uint32_t>(stroke.mode);
  p.reverse = (stroke.reverse != sample.alt) ? 1u : 0u;
  return dab;
}

std::uint64_t liquefy_slot_stride(std::uint32_t alignment) {
  const std::uint64_t a = alignment == 0 ? 1 : alignment;
  return (64 + a - 1) / a * a;
}

std::uint64_t liquefy_slot_capacity(std::uint64_t capacity, std::uint64_t count) {
  return count <= capacity ? capacity : std::bit_ceil(count);
}

void mark_liquefy_tiles(std::vector<std::uint8_t>& touched, std::uint32_t width, const LiquefyRect& rect) {
  if (rect.width == 0 || rect.height == 0) return;
  const std::uint64_t columns = (std::uint64_t{width} + 255) / 256;
  for (std::uint64_t row = rect.y >> 8; row <= (std::uint64_t{rect.y} + rect.height - 1) >> 8; ++row) {
    for (std::uint64_t col = rect.x >> 8; col <= (std::uint64_t{rect.x} + rect.width - 1) >> 8; ++col) {
      const std::uint64_t i = row * columns + col;
      if (i < touched.size()) touched[i] = 1;
    }
  }
}

LiquefyPipeline create_liquefy_pipeline(gpu::Device& device) {
  LiquefyPipeline out;
  out.layout = device.create_bind_group_layout(
      {"liquefy", {texture_entry(0), sampler_entry(1), uniform_entry(2, true, sizeof(LiquefyDabParams))}});
  gpu::RenderPipelineDescriptor d;
  d.label = "liquefy";
  d.layout = device.create_pipeline_layout({"liquefy", {out.layout}, 0});
  d.vertex_module = create_shader_module(device, ShaderId::fullscreen_vert);
  d.fragment_module = device.create_shader_module("liquefy_dab.frag", kLiquefyDabFrag);
  d.targets = {{gpu::TextureFormat::rgba8_unorm, std::nullopt, gpu::ColorWrites::all}};
  out.pipeline = device.create_render_pipeline(d);
  return out;
}

namespace {

void make_liquefy_slots(gpu::Device& device, const LiquefyPipeline& pipeline, LiquefyStrokeGpu& g,
                        std::uint64_t capacity) {
  g.slot_capacity = capacity;
  g.uniforms = device.create_buffer(
      {"liquefy dabs", capacity * g.slot_stride, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  gpu::BindGroupDescriptor bind{"liquefy", pipeline.layout, {}};
  bind.entries.push_back({0, {}, 0, 0, g.snapshot_view, {}});
  bind.entries.push_back({1, {}, 0, 0, {}, g.sampler});
  bind.entries.push_back({2, g.uniforms, 0, sizeof(LiquefyDabParams), {}, {}});
  g.bind_group = device.create_bind_group(bind);
}

}  // namespace

LiquefyStrokeGpu create_liquefy_stroke_gpu(gpu::Device& device, const LiquefyPipeline& pipeline,
                                           std::uint32_t dab_side, const gpu::Sampler& sampler) {
  LiquefyStrokeGpu g;
  g.snapshot = device.create_texture({"liquefy snapshot",
                                      {dab_side, dab_side, 1},
                                      1,
                                      gpu::TextureDimension::d2,
                                      gpu::TextureFormat::rgba8_unorm,
                                      gpu::TextureUsage::copy_dst | gpu::TextureUsage::texture_binding,
                                      {}});
  g.snapshot_view = g.snapshot.create_view();
  g.sampler = sampler;
  g.slot_stride = liquefy_slot_stride(device.limits().min_uniform_buffer_offset_alignment);
  make_liquefy_slots(device, pipeline, g, kLiquefyInitialSlots);
  return g;
}

void draw_liquefy_dabs(gpu::Device& device, gpu::Queue& queue, const LiquefyPipeline& pipeline, LiquefyStrokeGpu& g,
                       std::span<const LiquefyDab> dabs, std::span<const LiquefyTargetView> targets) {
  if (dabs.empty()) return;
  if (dabs.size() > g.slot_capacity) make_liquefy_slots(device, pipeline, g, liquefy_slot_capacity(g.slot_capacity, dabs.size()));
  g.staging.assign(dabs.size() * g.slot_stride, 0);
  for (std::size_t i = 0; i < dabs.size(); ++i) {
    std::memcpy(g.staging.data() + i * g.slot_stride, &dabs[i].params, sizeof(LiquefyDabParams));
  }
  queue.write_buffer(g.uniforms, 0, g.staging);

  gpu::CommandEncoder encoder = device.create_command_encoder("liquefy dabs");
  for (std::size_t i = 0; i < dabs.size(); ++i) {
    const LiquefyDab& dab = dabs[i];
    const std::uint32_t offset = static_cast<std::uint32_t>(i * g.slot_stride);
    for (const LiquefyTargetView& target : targets) {
      encoder.copy_texture_to_texture({target.texture, 0, {dab.copy.x, dab.copy.y, 0}}, {g.snapshot, 0, {0, 0, 0}},
                                      {dab.copy.width, dab.copy.height, 1});
      gpu::RenderPassEncoder pass = encoder.begin_render_pass(
          {"liquefy dab", {{target.view, gpu::LoadOp::load, gpu::StoreOp::store, {}}}});
      pass.set_pipeline(pipeline.pipeline);
      pass.set_scissor_rect(dab.scissor.x, dab.scissor.y, dab.scissor.width, dab.scissor.height);
      pass.set_bind_group(0, g.bind_group, std::span<const std::uint32_t>(&offset, 1));
      pass.draw(3, 1);
      pass.end();
    }
  }
  queue.submit({encoder.finish()});
}

}  // namespace tamsel::render
