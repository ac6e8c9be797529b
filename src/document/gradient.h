#pragma once
// The two colour-ramp models shared across the program: the general gradient
// (`GradientRamp`, stops that may follow the main painting colour) and the
// fixed-size gradient-map payload (`GradientMapStops`) of the Gradient Map
// adjustment. Pure values and functions; any thread.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tamsel::document {

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};
struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

struct GradientStop {
  float offset = 0;         // 0..1 after normalisation
  Rgba8 color;
  std::uint8_t use_main = 0;  // take red, green, blue from the main colour, keep own alpha
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

inline constexpr std::size_t kMaxGradientStops = 16;

struct GradientRamp {
  std::vector<GradientStop> stops;  // sorted by offset, 2..16 after normalisation
  std::uint8_t reverse = 0;
  std::uint8_t dither = 0;
  std::uint8_t shape = 0;
  friend bool operator==(const GradientRamp&, const GradientRamp&) = default;
};

struct PlainGradientStop {
  float offset = 0;
  Rgba8 color;
};

struct GradientMapSlot {
  float position = 0;
  Rgb8 color;
  friend bool operator==(const GradientMapSlot&, const GradientMapSlot&) = default;
};

inline constexpr std::size_t kGradientMapSlots = 8;

struct GradientMapStops {
  std::array<GradientMapSlot, kGradientMapSlots> slots{
      GradientMapSlot{0.0f, {0, 0, 0}}, GradientMapSlot{1.0f, {255, 255, 255}}};
  std::uint8_t count = 2;     // slots in use, 2..8
  std::uint8_t selected = 0;  // the stop selected in the editor, below count
  std::uint8_t reverse = 0;
  friend bool operator==(const GradientMapStops&, const GradientMapStops&) = default;
};

// The current colour fading to transparent, used for lists of fewer than 2 stops.
std::vector<GradientStop> default_gradient_stops();

// Offsets made finite and clamped, short lists replaced by the default pair,
// stable sort by offset, cut to 16 stops.
void normalize_gradient_stops(GradientRamp& ramp);

// Copies the stops with `use_main` clear and normalises; reverse off, dither on, shape 0.
GradientRamp build_gradient_stops(std::span<const PlainGradientStop> stops);

// The colour at t; stops with `use_main` take (main.r, main.g, main.b) and their own alpha.
Rgba8 sample_gradient_stops(std::span<const GradientStop> stops, float t, Rgb8 main);

struct GradientMapInputStop {
  float position = 0;
  Rgb8 color;
};

// A payload from up to eight stops (positions clamped, order kept).
GradientMapStops gradient_map_from_stops(std::span<const GradientMapInputStop> stops);

// The colour at x, after the reverse flag.
Rgb8 sample_gradient_map_stops(const GradientMapStops& stops, float x);

}  // namespace tamsel::document
