#include "paint/brush_textures.h"

#include <algorithm>
#include <cmath>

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

const BuiltinBrushTextures& builtin_brush_textures() {
  // A function-local static: built once, concurrent first users wait for it.
  static const BuiltinBrushTextures textures = [] {
    auto tip = [](TipImage image) { return std::make_shared<const TipImage>(std::move(image)); };
    auto grain = [](GrainTexture pixels) { return std::make_shared<const GrainTexture>(std::move(pixels)); };
    BuiltinBrushTextures t;
    t.noisy_round_tip_1 = tip(generate_noisy_round_tip(20817, 0.42f));
    t.noisy_round_tip_2 = tip(generate_noisy_round_tip(31293, 0.9f));
    t.streaked_round_tip = tip(generate_streaked_round_tip());
    t.flat_bar_tip = tip(generate_flat_bar_tip());
    t.oval_tip = tip(generate_oval_tip());
    t.paper_grain_fine = grain(generate_tiling_grain(72, 20641, 0.5f, 0.55f));
    t.paper_grain_medium = grain(generate_tiling_grain(30, 27426, 0.3f, 0.85f));
    t.paper_grain_coarse = grain(generate_tiling_grain(14, 31795, 0.2f, 1.0f));
    return t;
  }();
  return textures;
}

}  // namespace tamsel::paint
