#include "document/fill_layer_settings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tamsel::document {

namespace {

double fill_clamped_or(double v, double lo, double hi, double fallback) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

}  // namespace

GradientFillSettings new_gradient_fill_settings(Rgb8 main, uint32_t width, uint32_t height) {
  const std::array<PlainGradientStop, 2> stops{PlainGradientStop{0.0f, Rgba8{main.r, main.g, main.b, 255}},
                                               PlainGradientStop{1.0f, Rgba8{main.r, main.g, main.b, 0}}};
  GradientFillSettings g;
  g.stops = build_gradient_stops(stops);
  set_gradient_fill_direction(g, 0, width, height);
  g.dither = 1;
  g.shape = 0;
  return g;
}

void set_gradient_fill_direction(GradientFillSettings& g, uint8_t direction, uint32_t width, uint32_t height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (direction == 0) {
    g.start_x = 0, g.start_y = h * 0.5f, g.end_x = w, g.end_y = h * 0.5f;
  } else if (direction == 1) {
    g.start_x = w * 0.5f, g.start_y = 0, g.end_x = w * 0.5f, g.end_y = h;
  } else {
    g.start_x = 0, g.start_y = 0, g.end_x = w, g.end_y = h;
  }
}

void set_pattern_fill_placement(PatternFillSettings& p, double scale, double offset_x, double offset_y) {
  p.scale = fill_clamped_or(scale, kFillPatternMinScale, kFillPatternMaxScale, 100);
  p.offset_x = fill_clamped_or(offset_x, -kFillPatternMaxOffset, kFillPatternMaxOffset, 0);
  p.offset_y = fill_clamped_or(offset_y, -kFillPatternMaxOffset, kFillPatternMaxOffset, 0);
}

}  // namespace tamsel::document
