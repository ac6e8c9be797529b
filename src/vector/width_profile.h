#pragma once
// Stroke width profile presets: the five built-in profiles of the stroke
// panel ("Taper end", "Taper start", "Taper both", "Bulge", "Wave") and
// Uniform (no profile), which preset a profile is and with what taper
// strength, applying a preset to a stroke's profile, and changing the
// strength of the preset a profile already is. A custom (hand-edited)
// profile is never rewritten by a strength change.
//
// A width point is a position along the path (0 start, 1 end) and a width
// factor (1 = the nominal width). A tapered point of a preset has width
// max(1 - strength, 0.02), the others width 1.
//
// Pure functions on values; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tamsel::vector {

struct WidthPoint {
  float position = 0;
  float width = 1;
  friend bool operator==(const WidthPoint&, const WidthPoint&) = default;
};

using WidthProfile = std::optional<std::vector<WidthPoint>>;  // none: uniform width

inline constexpr std::uint8_t kWidthPresetCount = 5;
inline constexpr std::uint8_t kNoWidthPreset = 255;  // Uniform as an argument, custom as a result
inline constexpr float kNarrowestWidth = 0.02f;

// The labels of presets 0..4 in the stroke panel.
inline constexpr std::array<std::string_view, kWidthPresetCount> kWidthPresetLabels{
    "Taper end", "Taper start", "Taper both", "Bulge", "Wave"};

struct WidthPresetMatch {
  std::uint8_t preset = kNoWidthPreset;  // 0..4, or kNoWidthPreset for a custom profile
  float strength = 0;                    // 0..1
};

// Which preset the points are (values equal within 0.001) and its strength.
WidthPresetMatch match_width_profile_preset(const std::vector<WidthPoint>& points);

// The points of `preset` (0..4) at `strength` (clamped to 0..1; non-finite counts as 1).
std::vector<WidthPoint> width_preset_points(std::uint8_t preset, float strength);

// kNoWidthPreset removes the profile; 0..4 sets the preset, keeping the
// strength of the preset the profile already is (strength 1 otherwise).
// Other indexes change nothing.
void apply_width_profile_preset(std::uint8_t preset, WidthProfile& profile);

// Rebuilds the preset the profile is with a new strength; a uniform or
// custom profile stays as it is.
void set_width_profile_taper(float strength, WidthProfile& profile);

}  // namespace tamsel::vector
