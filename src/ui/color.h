#pragma once
// Colours of the UI toolkit.
//
// `Color32` is premultiplied sRGB: each colour channel is already multiplied by
// alpha (in linear light, then encoded back to sRGB), which is the format the
// theme palette and every painter of the program use. Dear ImGui works with
// straight (unmultiplied) alpha; the single place where one turns into the
// other is `to_straight_rgba` below, called by the facade whenever it hands a
// colour to ImGui (painter, style). Nothing else converts.

#include <cstdint>

namespace tamsel::ui {

struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  // Already premultiplied channels.
  static constexpr Color32 from_rgba_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {r, g, b, a};
  }
  static constexpr Color32 from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
  // Straight channels, premultiplied in linear light.
  static Color32 from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
  static constexpr Color32 transparent() { return {0, 0, 0, 0}; }
  static constexpr Color32 black() { return {0, 0, 0, 255}; }
  static constexpr Color32 white() { return {255, 255, 255, 255}; }

  // Every channel (alpha included) scaled by `factor` in 0..1, rounded half up:
  // the premultiplied way to fade a colour.
  Color32 gamma_multiply(float factor) const;

  friend constexpr bool operator==(Color32, Color32) = default;
};

// 8-bit sRGB <-> linear light with the toolkit's own conversion (an exact
// inverse pair on 0..255).
float linear_from_srgb8(std::uint8_t c);
std::uint8_t srgb8_from_linear(float l);

// The boundary to ImGui: premultiplied `Color32` to straight RGBA packed as
// ImGui's ImU32 (R in the low byte). A fully transparent colour becomes 0.
std::uint32_t to_straight_rgba(Color32 c);

}  // namespace tamsel::ui
