#pragma once
// The brush record: every setting of one brush, its dynamics blocks and the
// shared images it refers to, and the default brush every other one starts from.
//
// Ownership: a BrushData owns its texts and curve point lists and holds counted
// references to its images. Images are immutable once shared (pointer to const):
// they are replaced, never edited in place, so copies of a brush may share them.
// Threads: a plain value; a copy may be handed to another thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "paint/pressure_curve.h"

namespace tamsel::paint {

struct BrushDynamics {
  bool by_pressure = false;
  PressureCurve curve;   // gamma 0.25..4 or up to 8 points
  float minimum = 0;     // value at zero pressure as a share of the full value
  float speed = 0;
  float tilt = 0;
  float random = 0;
  friend bool operator==(const BrushDynamics&, const BrushDynamics&) = default;
};

// A tip mask, one byte per pixel (0 no paint, 255 full paint). width*height > 0.
struct TipImage {
  std::vector<uint8_t> pixels;
  uint64_t width = 0;
  uint64_t height = 0;
};

enum class TextureMode : uint8_t { multiply = 0, subtract = 1, height = 2 };

// A paper texture or dual tip pattern, one byte per texel.
struct BrushTexture {
  std::vector<uint8_t> pixels;
  std::optional<std::vector<uint8_t>> unadjusted_pixels;
  uint64_t width = 0;
  uint64_t height = 0;
  float scale = 1;        // canvas pixels per texel, 0.05..16
  float strength = 1;     // 0..1
  float brightness = 0;   // -1..1
  float contrast = 0;     // -1..1
  bool invert = false;
  TextureMode mode = TextureMode::multiply;
};

using SharedTip = std::shared_ptr<const TipImage>;
using SharedTexture = std::shared_ptr<const BrushTexture>;

enum class TipOrientation : uint8_t { stroke = 0, pen_tilt = 1, fixed = 2 };

struct BrushData {
  std::string name = "Round";
  SharedTip tip;
  float size = 24;
  float spacing = 0.08f;
  float hardness = 0.85f;
  float opacity = 1;
  float flow = 1;
  BrushDynamics size_dynamics{true, PressureCurve{}, 0.1f, 0, 0, 0};
  BrushDynamics flow_dynamics{true, PressureCurve{}, 0, 0, 0, 0};
  BrushDynamics roundness_dynamics{false, PressureCurve{}, 0, 0, 0, 0};
  uint8_t tip_orientation = 0;  // TipOrientation
  float angle = 0;              // radians, (-pi, pi]
  float angle_jitter = 0;
  float stabilizer = 0.35f;
  SharedTexture paper_texture;
  SharedTexture dual_tip;
  float scatter = 0;
  uint32_t scatter_count = 1;
  float paper_grain = 0;
  bool smudge = false;
  std::string folder = "Basic";
  float roundness = 1;
  float taper_start = 0;
  float taper_end = 0;
  float antialias = 0.5f;
  float post_correct = 0;
  bool tip_inverted = false;
  bool tip_flipped_h = false;
  bool tip_flipped_v = false;
  std::array<float, 3> stamp_color_jitter{0, 0, 0};   // hue, saturation, luminosity
  std::array<float, 3> stroke_color_jitter{0, 0, 0};
  uint8_t stabilizer_speed_mode = 1;
  uint8_t post_correct_curve = 0;
  bool post_correct_by_speed = false;
  bool size_on_screen = false;
  float particle_size = 1;
  float scatter_deviation = 0;
  float texture_rotation = 0;  // radians, [0, 2pi)
  bool random_flip_h = false;
  bool random_flip_v = false;
  bool darken_overlap = false;
  std::vector<SharedTip> extra_tips;
  uint8_t blend_mode = 0;
  bool tip_set_cycle = false;
  bool ribbon = false;
  float mix_amount = 0;
  float mix_density = 0;
  float mix_stretch = 0;
  float mix_extra = 0;
  bool perceptual_mixing = false;
  float mix_brightness = 0;
  bool auto_spacing = false;
  float auto_spacing_coefficient = 1;
  float tail_aggressiveness = 0;
  float stabilizer_delay = 0;
  float stabilizer_extra = 0.15f;
  std::string pack;
  bool blur = false;

  // A tip image is present (the main tip or any extra tip).
  bool has_tip_image() const { return tip != nullptr || !extra_tips.empty(); }
};

// The default brush "Round" in the folder "Basic".
BrushData default_brush();

// Value normalisers shared by the parameter commands and the readers of stored
// brushes: each returns what is stored for a given input.
uint32_t store_scatter_count(uint32_t v);        // 0 -> 1, above 16 -> 16
float store_brush_angle(float radians);          // wrapped into (-pi, pi]; non-finite -> 0
float store_texture_rotation(float radians);     // wrapped into [0, 2pi); non-finite -> 0
float store_auto_spacing_coefficient(float v);   // 0.25..2; non-finite -> 1
// Clamp into lo..hi; a non-finite value gives `fallback`.
float store_clamped(float v, float lo, float hi, float fallback);
// Curves of dynamics blocks: a gamma clamped to 0.25..4 (non-finite -> 1); a
// point list cut to 8 points, coordinates clamped to 0..1, sorted by x.
PressureCurve store_dynamics_curve(PressureCurve curve);

// Every field clamped to its range, as a reader of a stored brush does.
void clamp_brush_fields(BrushData& b);

}  // namespace tamsel::paint
