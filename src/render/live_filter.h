#pragma once
// The live filter pass: the one Gaussian Blur, Motion Blur, Sharpen or
// Median layer that draws on the canvas reads pixels beyond the tile it
// renders, so the tile renders compose the layers below it for the tile and
// its eight neighbours into a 768 x 768 neighbourhood texture; this pass then
// filters the centre tile on the GPU and says which of the two neighbourhood
// textures holds the result in its centre square.
//
// The uniform buffers are rewritten by every call: the recorded work must be
// submitted before the next call. UI thread.

#include <cstdint>
#include <optional>
#include <variant>

#include "document/adjustment_params.h"
#include "gpu/device.h"
#include "render/bind_cache.h"
#include "render/startup_resources.h"

namespace tamsel::render {

using LiveFilter = std::variant<document::GaussianBlurParams, document::MotionBlurParams, document::SharpenParams,
                                document::MedianParams>;

// The live filter of an adjustment's parameters; none for other kinds.
std::optional<LiveFilter> live_filter_from_params(const document::AdjustmentParams& params);

// The canvas's part of the neighbourhood of tile (column, row): an inclusive
// texel box.
struct LiveFilterBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
LiveFilterBox live_filter_canvas_box(std::uint32_t column, std::uint32_t row, std::uint32_t width,
                                     std::uint32_t height);

// The rectangle of the horizontal blur pass: the centre column widened by
// the margin, kept inside the neighbourhood.
PixelRect horizontal_blur_rect(std::uint32_t margin);

// The bytes of the filter uniforms.
std::array<std::uint8_t, 48> blur_uniform_bytes(float dx, float dy, float radius, std::uint32_t margin,
                                                const LiveFilterBox& box);
std::array<std::uint8_t, 32> motion_uniform_bytes(float angle_degrees, std::uint32_t distance,
                                                  const LiveFilterBox& box);
std::array<std::uint8_t, 32> median_uniform_bytes(std::uint32_t radius, const LiveFilterBox& box);
std::array<std::uint8_t, 32> sharpen_uniform_bytes(float amount, std::uint8_t threshold, bool lightness_only);

class LiveFilterRenderer {
 public:
  LiveFilterRenderer(gpu::Device device, const StartupPipelines& pipelines);

  // Filters the centre of `neighbourhood[0]` (the layers below the filter
  // layer, composed for the tile and its neighbours); `centre` is the
  // unfiltered centre tile. Answers the neighbourhood texture (0 or 1) whose
  // centre square holds the result.
  std::uint32_t apply_live_filter(gpu::CommandEncoder& encoder, gpu::Queue& queue,
                                  const DestinationPair& neighbourhood, const gpu::TextureView& centre,
                                  const LiveFilter& filter, std::uint32_t margin, std::uint64_t tile,
                                  std::uint32_t tiles_per_row, std::uint32_t width, std::uint32_t height);

 private:
  void blur_neighbourhood_separable(gpu::CommandEncoder& encoder, const DestinationPair& neighbourhood,
                                    std::uint32_t margin);
  gpu::BindGroup group(const gpu::BindGroupLayout& layout, const gpu::TextureView& first,
                       const gpu::Buffer& uniform, const gpu::TextureView* second = nullptr);

  gpu::Device device_;
  gpu::BindGroupLayout filter_layout_;
  gpu::BindGroupLayout filter_second_layout_;
  gpu::RenderPipeline blur_;
  gpu::RenderPipeline motion_;
  gpu::RenderPipeline median_;
  gpu::RenderPipeline sharpen_;
  gpu::Buffer horizontal_blur_uniform_;
  gpu::Buffer vertical_blur_uniform_;
  gpu::Buffer motion_uniform_;
  gpu::Buffer median_uniform_;
  gpu::Buffer sharpen_uniform_;
};

}  // namespace tamsel::render
