#include "render/live_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamsel::render {

namespace {

constexpr std::uint32_t kFilterTile = 256;
constexpr std::uint32_t kNeighbourhoodSide = 768;
constexpr PixelRect kCentreRect{kFilterTile, kFilterTile, kFilterTile, kFilterTile};

template <std::size_t N>
void put_filter_field(std::array<std::uint8_t, N>& out, std::size_t at, const void* value, std::size_t size) {
  std::memcpy(out.data() + at, value, size);
}

void put_filter_box(std::array<std::uint8_t, 32>& out, std::size_t at, const LiveFilterBox& box) {
  const float v[4] = {box.x0, box.y0, box.x1, box.y1};
  std::memcpy(out.data() + at, v, sizeof(v));
}

}  // namespace

std::optional<LiveFilter> live_filter_from_params(const document::AdjustmentParams& params) {
  if (const auto* g = std::get_if<document::GaussianBlurParams>(&params.payload)) return LiveFilter{*g};
  if (const auto* m = std::get_if<document::MotionBlurParams>(&params.payload)) return LiveFilter{*m};
  if (const auto* s = std::get_if<document::SharpenParams>(&params.payload)) return LiveFilter{*s};
  if (const auto* m = std::get_if<document::MedianParams>(&params.payload)) return LiveFilter{*m};
  return std::nullopt;
}

LiveFilterBox live_filter_canvas_box(std::uint32_t column, std::uint32_t row, std::uint32_t width,
                                     std::uint32_t height) {
  const auto edge_low = [](std::uint32_t index) {
    return std::max<std::int64_t>(256 - std::int64_t{index} * 256, 0);
  };
  const auto edge_high = [](std::uint32_t index, std::uint32_t size) {
    return std::min<std::int64_t>(std::int64_t{size} - std::int64_t{index} * 256, 512) + 255;
  };
  return {static_cast<float>(edge_low(column)), static_cast<float>(edge_low(row)),
          static_cast<float>(edge_high(column, width)), static_cast<float>(edge_high(row, height))};
}

PixelRect horizontal_blur_rect(std::uint32_t margin) {
  const std::uint32_t y = margin >= kFilterTile ? 0 : kFilterTile - margin;
  const std::uint64_t bottom = std::min<std::uint64_t>(std::uint64_t{margin} + 512, kNeighbourhoodSide);
  return {kFilterTile, y, kFilterTile, static_cast<std::uint32_t>(bottom - y)};
}

std::array<std::uint8_t, 48> blur_uniform_bytes(float dx, float dy, float radius, std::uint32_t margin,
                                                const LiveFilterBox& box) {
  std::array<std::uint8_t, 48> out{};
  const float direction[2] = {dx, dy};
  put_filter_field(out, 0, direction, 8);
  put_filter_field(out, 8, &radius, 4);
  put_filter_field(out, 12, &margin, 4);
  const float b[4] = {box.x0, box.y0, box.x1, box.y1};
  put_filter_field(out, 16, b, 16);
  put_filter_field(out, 32, direction, 8);
  return out;
}

std::array<std::uint8_t, 32> motion_uniform_bytes(float angle_degrees, std::uint32_t distance,
                                                  const LiveFilterBox& box) {
  std::array<std::uint8_t, 32> out{};
  const float phi = angle_degrees * 0.017453292f;
  const float direction[2] = {std::cos(phi), -std::sin(phi)};
  put_filter_field(out, 0, direction, 8);
  const std::uint32_t d = std::max<std::uint32_t>(distance, 1);
  put_filter_field(out, 8, &d, 4);
  put_filter_box(out, 16, box);
  return out;
}

std::array<std::uint8_t, 32> median_uniform_bytes(std::uint32_t radius, const LiveFilterBox& box) {
  std::array<std::uint8_t, 32> out{};
  const std::uint32_t r = std::clamp<std::uint32_t>(radius, 1, 2);
  put_filter_field(out, 0, &r, 4);
  put_filter_box(out, 16, box);
  return out;
}

std::array<std::uint8_t, 32> sharpen_uniform_bytes(float amount, std::uint8_t threshold, bool lightness_only) {
  std::array<std::uint8_t, 32> out{};
  const float v[6] = {amount, static_cast<float>(threshold), lightness_only ? 1.0f : 0.0f, 0.0f, 256.0f, 256.0f};
  put_filter_field(out, 0, v, sizeof(v));
  return out;
}

LiveFilterRenderer::LiveFilterRenderer(gpu::Device device, const StartupPipelines& pipelines)
    : device_(std::move(device)),
      filter_layout_(pipelines.layouts.filter),
      filter_second_layout_(pipelines.layouts.filter_second),
      blur_(pipelines.pipeline(4)),
      motion_(pipelines.pipeline(5)),
      median_(pipelines.pipeline(6)),
      sharpen_(pipelines.pipeline(7)) {
  const auto usage = gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst;
  horizontal_blur_uniform_ = device_.create_buffer({"horizontal blur", 48, usage});
  vertical_blur_uniform_ = device_.create_buffer({"vertical blur", 48, usage});
  motion_uniform_ = device_.create_buffer({"motion blur", 32, usage});
  median_uniform_ = device_.create_buffer({"median", 32, usage});
  sharpen_uniform_ = device_.create_buffer({"sharpen", 32, usage});
}

gpu::BindGroup LiveFilterRenderer::group(const gpu::BindGroupLayout& layout, const gpu::TextureView& first,
                                         const gpu::Buffer& uniform, const gpu::TextureView* second) {
  gpu::BindGroupDescriptor d;
  d.label = "live filter";
  d.layout = layout;
  d.entries.resize(second ? 3 : 2);
  d.entries[0].binding = 0;
  d.entries[0].texture_view = first;
  d.entries[1].binding = 1;
  d.entries[1].buffer = uniform;
  if (second) {
    d.entries[2].binding = 2;
    d.entries[2].texture_view = *second;
  }
  return device_.create_bind_group(d);
}

void LiveFilterRenderer::blur_neighbourhood_separable(gpu::CommandEncoder& encoder,
                                                      const DestinationPair& neighbourhood, std::uint32_t margin) {
  run_filter_pass(encoder, blur_, group(filter_layout_, neighbourhood.view[0], horizontal_blur_uniform_),
                  neighbourhood.view[1], horizontal_blur_rect(margin));
  run_filter_pass(encoder, blur_, group(filter_layout_, neighbourhood.view[1], vertical_blur_uniform_),
                  neighbourhood.view[0], kCentreRect);
}

std::uint32_t LiveFilterRenderer::apply_live_filter(gpu::CommandEncoder& encoder, gpu::Queue& queue,
                                                    const DestinationPair& neighbourhood,
                                                    const gpu::TextureView& centre, const LiveFilter& filter,
                                                    std::uint32_t margin, std::uint64_t tile,
                                                    std::uint32_t tiles_per_row, std::uint32_t width,
                                                    std::uint32_t height) {
  const auto column = static_cast<std::uint32_t>(tile % tiles_per_row);
  const auto row = static_cast<std::uint32_t>(tile / tiles_per_row);
  const LiveFilterBox box = live_filter_canvas_box(column, row, width, height);
  const auto write_blur = [&](float radius) {
    queue.write_buffer(horizontal_blur_uniform_, 0, blur_uniform_bytes(1, 0, radius, margin, box));
    queue.write_buffer(vertical_blur_uniform_, 0, blur_uniform_bytes(0, 1, radius, margin, box));
  };
  if (const auto* g = std::get_if<document::GaussianBlurParams>(&filter)) {
    write_blur(g->radius);
    blur_neighbourhood_separable(encoder, neighbourhood, margin);
    return 0;
  }
  if (const auto* s = std::get_if<document::SharpenParams>(&filter)) {
    write_blur(std::max(s->radius, 0.5f));
    blur_neighbourhood_separable(encoder, neighbourhood, margin);
    queue.write_buffer(sharpen_uniform_, 0, sharpen_uniform_bytes(s->amount, s->threshold, s->luminance_only != 0));
    run_filter_pass(encoder, sharpen_,
                    group(filter_second_layout_, neighbourhood.view[0], sharpen_uniform_, &centre),
                    neighbourhood.view[1], kCentreRect);
    return 1;
  }
  if (const auto* m = std::get_if<document::MotionBlurParams>(&filter)) {
    queue.write_buffer(motion_uniform_, 0, motion_uniform_bytes(m->angle, m->distance, box));
    run_filter_pass(encoder, motion_, group(filter_layout_, neighbourhood.view[0], motion_uniform_),
                    neighbourhood.view[1], kCentreRect);
    return 1;
  }
  const auto& median = std::get<document::MedianParams>(filter);
  queue.write_buffer(median_uniform_, 0, median_uniform_bytes(median.radius, box));
  run_filter_pass(encoder, median_, group(filter_layout_, neighbourhood.view[0], median_uniform_),
                  neighbourhood.view[1], kCentreRect);
  return 1;
}

}  // namespace tamsel::render
