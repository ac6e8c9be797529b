#pragma once
// A CPU reference of the Transform's resampling and composing: every
// canvas pixel centre is taken back through the placement into the source
// rectangle and sampled bilinearly in premultiplied linear light (texel
// centres, clamped to the edge), as the GPU passes do; the result is laid
// over a base image in stored bytes. The GPU results are checked against it
// within one step per channel.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/transform_geometry.h"

namespace tamsel::testing {

inline double reference_srgb_decode(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
inline double reference_srgb_encode(double x) {
  return x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
}
inline std::uint8_t reference_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::floor(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5), 0.0, 255.0));
}

// Premultiplied linear colour.
using LinearPixel = std::array<double, 4>;

// The source position of a canvas point (none: no mapping there).
inline std::optional<std::array<double, 2>> reference_source_point(const document::TransformGeometry& g, double x,
                                                                   double y) {
  if (const auto m = document::destination_to_box_projective(g)) {
    const double hx = (*m)[0] * x + (*m)[1] * y + (*m)[2];
    const double hy = (*m)[3] * x + (*m)[4] * y + (*m)[5];
    const double hw = (*m)[6] * x + (*m)[7] * y + (*m)[8];
    if (std::fabs(hw) < 1e-12) return std::nullopt;
    return std::array<double, 2>{hx / hw, hy / hw};
  }
  const double dx = x - g.pivot[0] - g.offset[0], dy = y - g.pivot[1] - g.offset[1];
  const double c = std::cos(g.rotation), s = std::sin(g.rotation);
  return std::array<double, 2>{(c * dx + s * dy) / g.scale[0] + g.pivot[0], (-s * dx + c * dy) / g.scale[1] + g.pivot[1]};
}

// The resampled floating pixels over the canvas as straight-alpha sRGB bytes
// (the form of the shared result target).
inline std::vector<std::uint8_t> reference_transform_result(std::span<const std::uint8_t> source, std::uint32_t sw,
                                                            std::uint32_t sh, const document::TransformGeometry& g,
                                                            std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4, 0);
  const auto texel = [&](std::int64_t x, std::int64_t y) {
    x = std::clamp<std::int64_t>(x, 0, sw - 1);
    y = std::clamp<std::int64_t>(y, 0, sh - 1);
    const std::size_t at = (static_cast<std::size_t>(y) * sw + static_cast<std::size_t>(x)) * 4;
    return LinearPixel{reference_srgb_decode(source[at] / 255.0), reference_srgb_decode(source[at + 1] / 255.0),
                       reference_srgb_decode(source[at + 2] / 255.0), source[at + 3] / 255.0};
  };
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto q = reference_source_point(g, x + 0.5, y + 0.5);
      if (!q) continue;
      const double u = ((*q)[0] - g.source_rect[0]) / g.source_rect[2];
      const double v = ((*q)[1] - g.source_rect[1]) / g.source_rect[3];
      if (u < 0.0 || v < 0.0 || u > 1.0 || v > 1.0) continue;
      const double tx = u * sw - 0.5, ty = v * sh - 0.5;
      const double fx = std::floor(tx), fy = std::floor(ty);
      const double ax = tx - fx, ay = ty - fy;
      const auto x0 = static_cast<std::int64_t>(fx), y0 = static_cast<std::int64_t>(fy);
      const LinearPixel p00 = texel(x0, y0), p10 = texel(x0 + 1, y0), p01 = texel(x0, y0 + 1),
                        p11 = texel(x0 + 1, y0 + 1);
      LinearPixel p{};
      for (std::size_t c = 0; c < 4; ++c) {
        p[c] = (p00[c] * (1 - ax) + p10[c] * ax) * (1 - ay) + (p01[c] * (1 - ax) + p11[c] * ax) * ay;
      }
      if (!(p[3] > 0.0)) continue;
      const std::size_t at = (std::size_t{y} * width + x) * 4;
      for (std::size_t c = 0; c < 3; ++c) out[at + c] = reference_byte(reference_srgb_encode(std::clamp(p[c] / p[3], 0.0, 1.0)));
      out[at + 3] = reference_byte(p[3]);
    }
  }
  return out;
}

// Straight-alpha sRGB bytes laid over stored bytes (sRGB-encoded
// premultiplied colour), giving stored bytes.
inline std::vector<std::uint8_t> reference_over_stored(std::span<const std::uint8_t> straight,
                                                       std::span<const std::uint8_t> base) {
  std::vector<std::uint8_t> out(base.begin(), base.end());
  for (std::size_t at = 0; at + 3 < out.size() && at + 3 < straight.size(); at += 4) {
    const double a = straight[at + 3] / 255.0, b = base[at + 3] / 255.0;
    for (std::size_t c = 0; c < 3; ++c) {
      const double top = reference_srgb_decode(straight[at + c] / 255.0) * a;
      out[at + c] = reference_byte(reference_srgb_encode(top + reference_srgb_decode(base[at + c] / 255.0) * (1 - a)));
    }
    out[at + 3] = reference_byte(a + b * (1 - a));
  }
  return out;
}

// The largest difference of two byte images, channel by channel.
inline int largest_byte_difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  int worst = a.size() == b.size() ? 0 : 256;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// The largest difference of two stored images, channel by channel: alpha as
// stored; a colour byte in stored steps or, where that is less, in steps of
// 1/255 of premultiplied linear light (rounded). (The sRGB encoding of a premultiplied
// colour is steep near black, so one step of alpha at an antialiased edge
// moves its stored colour byte by several steps there.)
inline double largest_stored_difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return 256.0;
  double worst = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double stored = std::abs(int(a[i]) - int(b[i]));
    const double linear = 255.0 * std::fabs(reference_srgb_decode(a[i] / 255.0) - reference_srgb_decode(b[i] / 255.0));
    const double d = i % 4 == 3 ? stored : std::min(stored, std::round(linear));
    worst = std::max(worst, d);
  }
  return worst;
}

// A test source: a transparent one-pixel border around smooth opaque and
// half-transparent colour, as stored bytes.
inline std::vector<std::uint8_t> reference_test_source(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4, 0);
  for (std::uint32_t y = 1; y + 1 < h; ++y) {
    for (std::uint32_t x = 1; x + 1 < w; ++x) {
      const std::size_t at = (std::size_t{y} * w + x) * 4;
      const double a = x < w / 2 ? 1.0 : 0.5;
      const double r = double(x) / w, g = double(y) / h, b = 0.5 + 0.4 * std::sin(x * 0.2);
      px[at] = reference_byte(reference_srgb_encode(r * a));
      px[at + 1] = reference_byte(reference_srgb_encode(g * a));
      px[at + 2] = reference_byte(reference_srgb_encode(b * a));
      px[at + 3] = reference_byte(a);
    }
  }
  return px;
}

}  // namespace tamsel::testing
