#include "paint/color_sampling.h"

#include <algorithm>
#include <cmath>

#include "document/srgb_profile.h"

namespace tamsel::paint {

namespace {

// The image is W x H x 4 bytes (no overflow) and (x, y) lies on it.
bool sample_position_fits(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                          std::uint32_t x, std::uint32_t y) {
  if (width == 0 || height == 0 || x >= width || y >= height) return false;
  const auto bytes = checked_area(width, height, 4);
  return bytes && *bytes == pixels.size();
}

std::uint8_t encode_sampled_channel(float linear) {
  const double m = std::clamp(static_cast<double>(linear), 0.0, 1.0);
  const double e = m <= 0.0031308 ? 12.92 * m : 1.055 * std::pow(m, 1.0 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::clamp(std::round(e * 255.0), 0.0, 255.0));
}

}  // namespace

std::optional<SampledRgb> average_color_in_area(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                std::uint32_t height, std::uint32_t x, std::uint32_t y,
                                                std::uint32_t radius, bool premultiplied) {
  if (!sample_position_fits(pixels, width, height, x, y)) return std::nullopt;
  const std::uint32_t x0 = x > radius ? x - radius : 0, y0 = y > radius ? y - radius : 0;
  const std::uint32_t x1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{x} + radius, width - 1));
  const std::uint32_t y1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{y} + radius, height - 1));
  const auto& linear = document::srgb_decode_table();
  float sum[3] = {0, 0, 0}, weight = 0;
  for (std::uint32_t row = y0; row <= y1; ++row) {
    const std::uint8_t* p = pixels.data() + (std::uint64_t{row} * width + x0) * 4;
    for (std::uint32_t col = x0; col <= x1; ++col, p += 4) {
      const float a = p[3] / 255.0f;
      const float k = premultiplied ? 1.0f : a;
      for (int c = 0; c < 3; ++c) sum[c] += k * linear[p[c]];
      weight += a;
    }
  }
  if (weight <= 1.1920929e-7f) return std::nullopt;
  return SampledRgb{encode_sampled_channel(sum[0] / weight), encode_sampled_channel(sum[1] / weight),
                    encode_sampled_channel(sum[2] / weight)};
}

std::optional<LoupeSample> sample_pixel_and_loupe(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t x, std::uint32_t y) {
  if (!sample_position_fits(pixels, width, height, x, y)) return std::nullopt;
  LoupeSample out;
  const std::uint8_t* centre = pixels.data() + (std::uint64_t{y} * width + x) * 4;
  out.center = {centre[0], centre[1], centre[2]};
  for (int dy = -4; dy <= 4; ++dy) {
    const auto row = static_cast<std::uint64_t>(std::clamp<std::int64_t>(std::int64_t{y} + dy, 0, height - 1));
    for (int dx = -4; dx <= 4; ++dx) {
      const auto col = static_cast<std::uint64_t>(std::clamp<std::int64_t>(std::int64_t{x} + dx, 0, width - 1));
      std::copy_n(pixels.data() + (row * width + col) * 4, 4,
                  out.block.data() + static_cast<std::size_t>((dy + 4) * 9 + (dx + 4)) * 4);
    }
  }
  return out;
}

void add_wand_region_to_selection(std::span<std::uint8_t> selection, std::span<const std::uint8_t> pixels,
                                  std::uint32_t width, std::uint32_t height, std::uint32_t seed_x,
                                  std::uint32_t seed_y, std::uint8_t tolerance, bool premultiplied,
                                  std::uint8_t sample, PixelRect rect, std::span<const std::uint8_t> flooded) {
  if (!sample_position_fits(pixels, width, height, seed_x, seed_y) || selection.size() != pixels.size() / 4) return;
  if (rect.x0 > rect.x1 || rect.y0 > rect.y1 || rect.x1 >= width || rect.y1 >= height) return;
  const auto region = fill_region_in_rect(pixels, width, height, std::uint64_t{seed_y} * width + seed_x, tolerance,
                                          premultiplied, sample, rect, flooded, flooded);
  const std::uint64_t row_bytes = rect.x1 - rect.x0 + 1, rows = rect.y1 - rect.y0 + 1;
  if (!region || region->size() != row_bytes * rows) return;
  for (std::uint64_t n = 0; n < rows; ++n) {
    std::uint8_t* dst = selection.data() + (rect.y0 + n) * width + rect.x0;
    const std::uint8_t* src = region->data() + n * row_bytes;
    for (std::uint64_t i = 0; i < row_bytes; ++i) dst[i] = std::max(dst[i], src[i]);
  }
}

}  // namespace tamsel::paint
