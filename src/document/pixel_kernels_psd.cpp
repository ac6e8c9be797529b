#include "document/pixel_kernels_psd.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "document/adjustment_color.h"

namespace tamsel::document {

std::vector<std::uint8_t> convert_psd_channel_samples(std::vector<std::uint8_t> samples, std::uint16_t depth,
                                                      std::uint32_t width, bool& clipped, bool direct) {
  if (depth == 8) return samples;
  if (depth == 1) {
    if (width == 0) return {};
    const std::size_t row_bytes = (std::size_t(width) + 7) / 8;
    const std::size_t rows = samples.size() / row_bytes;
    std::vector<std::uint8_t> out(rows * width);
    for (std::size_t y = 0; y < rows; ++y) {
      const std::uint8_t* row = samples.data() + y * row_bytes;
      std::uint8_t* dst = out.data() + y * width;
      for (std::uint32_t x = 0; x < width; ++x) dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
    }
    return out;
  }
  if (depth == 32) {
    const std::size_t n = samples.size() / 4;
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* b = samples.data() + 4 * i;
      const std::uint32_t bits = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
      const float v = std::bit_cast<float>(bits);
      if (v > 1.0f) clipped = true;
      if (std::isnan(v)) {
        out[i] = 0;
        continue;
      }
      float c = std::min(std::max(v, 0.0f), 1.0f);
      if (!direct) c = srgb_encode(c);
      out[i] = static_cast<std::uint8_t>(std::clamp(std::round(255.0f * c), 0.0f, 255.0f));
    }
    return out;
  }
  const std::size_t n = samples.size() / 2;
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t s = (std::uint32_t(samples[2 * i]) << 8) | samples[2 * i + 1];
    out[i] = static_cast<std::uint8_t>((s * 255 + 32767) / 65535);
  }
  return out;
}

}  // namespace tamsel::document
