#pragma once
// The CPU rasteriser of layer effects: a layer's pixels and its effect stack
// become a list of generated pixel layers, one per effect (two for a bevel),
// each a canvas-size RGBA8 image with a name, an opacity, a blend mode and two
// placement flags. Shapes are float coverage grids of the canvas size; edges
// are anti-aliased through an exact Euclidean distance transform seeded with
// sub-pixel distances from the alpha byte; blurs are Gaussians of sigma
// size / 2.8; the bevel is a smoothstep height field lit by one light. The
// work is bounded before anything is allocated by
// `document::check_layer_effects_memory`.
//
// Threads: callable from any thread; the distance transforms and the blur
// spread their rows over the data-parallel pool, and the result does not
// depend on the thread count. Inputs are only read.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "document/layer_effects.h"

namespace tamsel::paint {

struct GeneratedEffectLayer {
  std::vector<std::uint8_t> pixels;  // canvas RGBA8; colour = the effect's (or the fill), alpha = coverage
  std::string name;
  float opacity = 1;  // the effect's opacity clamped to 0..1
  bool clip_to_source = false;
  bool place_below_source = false;
  std::uint8_t blend_mode = 0;
};

// The generated layers in slot order (drop shadows, outer glow, pattern,
// gradient, inner shadow, colour overlay, inner glow, stroke, bevel shadows,
// bevel highlights); with `keep_empty` false, layers whose alpha is 0
// everywhere are left out. Names repeat as "{name} 2", "{name} 3"... Fails
// with a text on a wrong source size and when the memory check refuses.
Result<std::vector<GeneratedEffectLayer>> rasterize_layer_effects_to_layers(std::span<const std::uint8_t> pixels,
                                                                           std::uint32_t width, std::uint32_t height,
                                                                           const document::LayerEffects& effects,
                                                                           bool keep_empty);

// The building blocks, exposed for tests.
inline constexpr float kEffectsFarSeed = 1e12f;
// Exact squared Euclidean distance transform in place: each cell becomes the
// minimum over all cells q of seed(q) + |p - q|^2.
void squared_distance_transform(std::span<float> grid, std::uint32_t width, std::uint32_t height);
// Separable Gaussian blur in place (radius ceil(3 sigma), edge cells repeated
// beyond the grid); nothing below sigma 0.5.
void gaussian_blur_coverage(std::span<float> grid, std::uint32_t width, std::uint32_t height, float sigma);
// out(x, y) = in(x - dx, y - dy), 0 where that cell is outside the grid.
std::vector<float> shift_coverage(std::span<const float> coverage, std::uint32_t width, std::uint32_t height,
                                  std::int32_t dx, std::int32_t dy);
// Dilation by spread x size pixels (with a one-pixel soft edge) when that is
// at least half a pixel, then the blur of the full size.
void spread_and_blur_coverage(std::span<float> coverage, std::uint32_t width, std::uint32_t height, float spread,
                              float size);
// The whole-pixel offset of a shadow at `angle` degrees and `distance`.
struct EffectOffset {
  std::int32_t dx = 0, dy = 0;
};
EffectOffset shadow_offset(float angle, float distance);

}  // namespace tamsel::paint
