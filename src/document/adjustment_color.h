#pragma once
// Colour conversions shared by the adjustment compilation and the pixel
// kernels: the standard sRGB transfer and the fraction-to-byte rule.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace tamsel::document {

inline float srgb_decode(float x) {
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}
inline float srgb_encode(float y) {
  return y <= 0.0031308f ? 12.92f * y : 1.055f * std::pow(y, 1.0f / 2.4f) - 0.055f;
}
// srgb_decode of every byte value v / 255, built once.
inline const std::array<float, 256>& srgb_byte_decode_table() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int v = 0; v < 256; ++v) t[static_cast<std::size_t>(v)] = srgb_decode(static_cast<float>(v) / 255.0f);
    return t;
  }();
  return table;
}
inline double srgb_decode_d(double x) {
  return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}
inline double srgb_encode_d(double y) {
  return y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1.0 / 2.4) - 0.055;
}

// trunc(clamp(clamp(y, 0, 1) * 255 + 0.5, 0, 255)) in f32; NaN gives 0.
inline std::uint8_t unit_to_byte(float y) {
  if (!(y > 0.0f)) return 0;
  const float v = std::min(y, 1.0f) * 255.0f + 0.5f;
  return static_cast<std::uint8_t>(std::min(v, 255.0f));
}
inline std::uint8_t unit_to_byte_d(double y) {
  if (!(y > 0.0)) return 0;
  const double v = std::min(y, 1.0) * 255.0 + 0.5;
  return static_cast<std::uint8_t>(std::min(v, 255.0));
}

// clamp(round(v), 0, 255) with halves away from zero; NaN gives 0.
inline std::uint8_t round_to_byte(double v) {
  if (!(v > 0.0)) return 0;
  return static_cast<std::uint8_t>(std::min(std::round(v), 255.0));
}

}  // namespace tamsel::document
