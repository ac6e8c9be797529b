#include "ui/color.h"

#include <algorithm>
#include <cmath>

namespace tamsel::ui {

float linear_from_srgb8(std::uint8_t c) {
  if (c <= 10) return static_cast<float>(c) / 3294.6f;
  return std::pow((static_cast<float>(c) + 14.025f) / 269.025f, 2.4f);
}

std::uint8_t srgb8_from_linear(float l) {
  if (!(l > 0.0f)) return 0;
  if (l <= 0.0031308f) return static_cast<std::uint8_t>(std::lround(3294.6f * l));
  if (l <= 1.0f) return static_cast<std::uint8_t>(std::clamp(std::lround(269.025f * std::pow(l, 1.0f / 2.4f) - 14.025f), 0L, 255L));
  return 255;
}

Color32 Color32::from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (a == 255) return {r, g, b, a};
  if (a == 0) return {0, 0, 0, 0};
  const float f = static_cast<float>(a) / 255.0f;
  return {srgb8_from_linear(linear_from_srgb8(r) * f), srgb8_from_linear(linear_from_srgb8(g) * f),
          srgb8_from_linear(linear_from_srgb8(b) * f), a};
}

Color32 Color32::gamma_multiply(float factor) const {
  auto scale = [factor](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(static_cast<float>(c) * factor + 0.5f), 0.0f, 255.0f));
  };
  return {scale(r), scale(g), scale(b), scale(a)};
}

std::uint32_t to_straight_rgba(Color32 c) {
  if (c.a == 0) return 0;
  std::uint8_t r = c.r, g = c.g, b = c.b;
  if (c.a != 255) {
    const float f = static_cast<float>(c.a) / 255.0f;
    r = srgb8_from_linear(linear_from_srgb8(c.r) / f);
    g = srgb8_from_linear(linear_from_srgb8(c.g) / f);
    b = srgb8_from_linear(linear_from_srgb8(c.b) / f);
  }
  return std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16) | (std::uint32_t{c.a} << 24);
}

}  // namespace tamsel::ui
