#include "document/gradient.h"

#include <algorithm>
#include <cmath>

namespace tamsel::document {
namespace {

std::uint8_t round_channel(float a, float b, float f) {
  const float v = std::round(a + f * (b - a));
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

Rgba8 stop_color(const GradientStop& s, Rgb8 main) {
  if (s.use_main) return {main.r, main.g, main.b, s.color.a};
  return s.color;
}

}  // namespace

std::vector<GradientStop> default_gradient_stops() {
  return {GradientStop{0.0f, {255, 255, 255, 255}, 1}, GradientStop{1.0f, {255, 255, 255, 0}, 1}};
}

void normalize_gradient_stops(GradientRamp& ramp) {
  for (GradientStop& s : ramp.stops)
    s.offset = std::isfinite(s.offset) ? std::clamp(s.offset, 0.0f, 1.0f) : 0.0f;
  if (ramp.stops.size() < 2) {
    ramp.stops = default_gradient_stops();
    return;
  }
  std::stable_sort(ramp.stops.begin(), ramp.stops.end(),
                   [](const GradientStop& a, const GradientStop& b) { return a.offset < b.offset; });
  if (ramp.stops.size() > kMaxGradientStops) ramp.stops.resize(kMaxGradientStops);
}

GradientRamp build_gradient_stops(std::span<const PlainGradientStop> stops) {
  GradientRamp ramp;
  ramp.stops.reserve(stops.size());
  for (const PlainGradientStop& s : stops) ramp.stops.push_back({s.offset, s.color, 0});
  normalize_gradient_stops(ramp);
  ramp.reverse = 0;
  ramp.dither = 1;
  ramp.shape = 0;
  return ramp;
}

Rgba8 sample_gradient_stops(std::span<const GradientStop> stops, float t, Rgb8 main) {
  if (stops.empty()) return {main.r, main.g, main.b, 255};
  if (!(t > stops.front().offset)) return stop_color(stops.front(), main);
  if (t >= stops.back().offset) return stop_color(stops.back(), main);
  std::size_t k = 1;
  while (k < stops.size() && !(stops[k].offset >= t)) ++k;
  if (k >= stops.size()) return stop_color(stops.back(), main);
  const GradientStop& s0 = stops[k - 1];
  const GradientStop& s1 = stops[k];
  const float f =
      std::clamp((t - s0.offset) / std::max(s1.offset - s0.offset, 1.1920929e-7f), 0.0f, 1.0f);
  const Rgba8 a = stop_color(s0, main);
  const Rgba8 b = stop_color(s1, main);
  return {round_channel(a.r, b.r, f), round_channel(a.g, b.g, f), round_channel(a.b, b.b, f),
          round_channel(a.a, b.a, f)};
}

GradientMapStops gradient_map_from_stops(std::span<const GradientMapInputStop> stops) {
  GradientMapStops out;
  const std::size_t n = std::min(stops.size(), kGradientMapSlots);
  for (std::size_t i = 0; i < n; ++i) {
    const float p = stops[i].position;
    out.slots[i].position = std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
    out.slots[i].color = stops[i].color;
  }
  out.count = static_cast<std::uint8_t>(std::clamp<std::size_t>(stops.size(), 2, kGradientMapSlots));
  out.selected = 0;
  out.reverse = 0;
  return out;
}

Rgb8 sample_gradient_map_stops(const GradientMapStops& stops, float x) {
  if (stops.reverse) x = 1.0f - x;
  const std::size_t count = std::min<std::size_t>(stops.count, kGradientMapSlots);
  if (count == 0) return {0, 0, 0};
  const float c = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
  if (c <= stops.slots[0].position) return stops.slots[0].color;
  const GradientMapSlot& last = stops.slots[count - 1];
  if (c >= last.position) return last.color;
  std::size_t d = 1;
  while (d < count - 1 && !(stops.slots[d].position >= c)) ++d;
  const GradientMapSlot& s0 = stops.slots[d - 1];
  const GradientMapSlot& s1 = stops.slots[d];
  const float t =
      std::clamp((c - s0.position) / std::max(s1.position - s0.position, 1e-6f), 0.0f, 1.0f);
  auto channel = [t](std::uint8_t a, std::uint8_t b) {
    const float v = std::clamp(((static_cast<float>(b) - a) * t + a) / 255.0f, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f));
  };
  return {channel(s0.color.r, s1.color.r), channel(s0.color.g, s1.color.g),
          channel(s0.color.b, s1.color.b)};
}

}  // namespace tamsel::document
