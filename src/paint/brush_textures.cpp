#include "paint/brush_textures.h"

#include <algorithm>
#include <cmath>

#include "paint/color_jitter.h"
#include "paint/procedural_textures.h"

namespace tamsel::paint {

void apply_texture_adjustments(BrushTexture& tex, float b, float c, bool invert) {
  if (!invert && b == 0 && c == 0) {
    if (tex.unadjusted_pixels) {
      tex.pixels = std::move(*tex.unadjusted_pixels);
      tex.unadjusted_pixels.reset();
    }
    tex.brightness = 0;
    tex.contrast = 0;
    tex.invert = false;
    return;
  }
  if (!tex.unadjusted_pixels) tex.unadjusted_pixels = tex.pixels;
  const std::vector<uint8_t>& src = *tex.unadjusted_pixels;
  const float k = c >= 0 ? 1 + 2 * c : 1 + c;
  std::vector<uint8_t> out(src.size());
  for (std::size_t i = 0; i < src.size(); ++i) {
    float t = static_cast<float>(src[i]) / 255.0f;
    if (invert) t = 1 - t;
    float w = (t + b - 0.5f) * k + 0.5f;
    w = std::isnan(w) ? 0.0f : std::clamp(w, 0.0f, 1.0f);
    out[i] = static_cast<uint8_t>(std::min(w * 255.0f + 0.5f, 255.0f));
  }
  tex.pixels = std::move(out);
  tex.brightness = b;
  tex.contrast = c;
  tex.invert = invert;
}

std::shared_ptr<BrushTexture> texture_with_adjustments(const BrushTexture& tex, float b, float c, bool invert) {
  auto out = std::make_shared<BrushTexture>();
  out->pixels = tex.unadjusted_pixels ? *tex.unadjusted_pixels : tex.pixels;
  out->width = tex.width;
  out->height = tex.height;
  out->scale = tex.scale;
  out->strength = tex.strength;
  out->mode = tex.mode;
  apply_texture_adjustments(*out, b, c, invert);
  return out;
}

namespace {

float smooth_edge(float inside_distance, float soft) {
  // 1 well inside, 0 outside, a smooth ramp `soft` pixels wide at the edge.
  const float t = std::clamp(inside_distance / soft, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A bristle tip: vertical bristle streaks of varying strength inside a round mask.
SharedTip draw_bristle_tip() {
  auto tip = std::make_shared<TipImage>();
  tip->width = tip->height = 128;
  tip->pixels.resize(128 * 128);
  const TipImage grain = generate_noisy_round_tip(0xB415u, 0.6f);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      const float d = std::hypot(fx - 64, fy - 64);
      const float mask = smooth_edge(62 - d, 10);
      const float streak = 0.55f + 0.45f * std::sin(fx * 0.9f + 1.7f * std::sin(fy * 0.05f));
      const float g = grain.pixels[static_cast<std::size_t>(y) * 128 + static_cast<std::size_t>(x)] / 255.0f;
      tip->pixels[static_cast<std::size_t>(y) * 128 + static_cast<std::size_t>(x)] =
          unit_to_byte(mask * streak * (0.5f + 0.5f * g));
    }
  }
  return tip;
}

// A flat chisel: a rectangle with rounded ends and soft edges, 192 x 64.
SharedTip draw_flat_tip() {
  auto tip = std::make_shared<TipImage>();
  tip->width = 192;
  tip->height = 64;
  tip->pixels.resize(192 * 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 192; ++x) {
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      // Distance inside a capsule from (32, 32) to (160, 32) of radius 30.
      const float cx = std::clamp(fx, 32.0f, 160.0f);
      const float inside = 30 - std::hypot(fx - cx, fy - 32);
      tip->pixels[static_cast<std::size_t>(y) * 192 + static_cast<std::size_t>(x)] = unit_to_byte(smooth_edge(inside, 3));
    }
  }
  return tip;
}

// A dip pen nib: a slanted ellipse, 150 x 104.
SharedTip draw_nib_tip() {
  auto tip = std::make_shared<TipImage>();
  tip->width = 150;
  tip->height = 104;
  tip->pixels.resize(150 * 104);
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  for (int y = 0; y < 104; ++y) {
    for (int x = 0; x < 150; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - 75, dy = static_cast<float>(y) + 0.5f - 52;
      const float u = (c * dx + s * dy) / 72, v = (c * dy - s * dx) / 30;
      const float r = std::sqrt(u * u + v * v);
      tip->pixels[static_cast<std::size_t>(y) * 150 + static_cast<std::size_t>(x)] =
          unit_to_byte(smooth_edge((1 - r) * 30, 2.5f));
    }
  }
  return tip;
}

BuiltinTextureTable build_builtin_texture_table() {
  BuiltinTextureTable t;
  t.tips[0] = std::make_shared<const TipImage>(generate_noisy_round_tip(0x5151u, 0.42f));
  t.tips[1] = std::make_shared<const TipImage>(generate_noisy_round_tip(0x7A3Du, 0.9f));
  t.tips[2] = draw_bristle_tip();
  t.tips[3] = draw_flat_tip();
  t.tips[4] = draw_nib_tip();
  t.grains[0] = std::make_shared<const std::vector<uint8_t>>(generate_tiling_grain(72, 0x50A1u, 0.5f, 0.55f));
  t.grains[1] = std::make_shared<const std::vector<uint8_t>>(generate_tiling_grain(30, 0x6B22u, 0.3f, 0.85f));
  t.grains[2] = std::make_shared<const std::vector<uint8_t>>(generate_tiling_grain(14, 0x7C33u, 0.2f, 1.0f));
  return t;
}

}  // namespace

const BuiltinTextureTable& builtin_texture_table() {
  // A function-local static: built once, concurrent first users wait for it.
  static const BuiltinTextureTable table = build_builtin_texture_table();
  return table;
}

}  // namespace tamsel::paint
