#include "vector/width_profile.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace tamsel::vector {

namespace {

struct PresetPoint {
  float position;
  bool tapered;
};

constexpr PresetPoint kTaperEnd[] = {{0, false}, {1, true}};
constexpr PresetPoint kTaperStart[] = {{0, true}, {1, false}};
constexpr PresetPoint kTaperBoth[] = {{0, true}, {0.5f, false}, {1, true}};
constexpr PresetPoint kBulge[] = {{0, true}, {0.3f, false}, {0.5f, false}, {0.7f, false}, {1, true}};
constexpr PresetPoint kWave[] = {{0, false}, {0.25f, true}, {0.5f, false}, {0.75f, true}, {1, false}};

constexpr std::array<std::span<const PresetPoint>, kWidthPresetCount> kWidthPresets{
    kTaperEnd, kTaperStart, kTaperBoth, kBulge, kWave};

bool near_equal(float a, float b) { return std::fabs(a - b) <= 0.001f; }

float clamped_strength(float s) { return std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 1.0f; }

WidthPresetMatch matched(std::uint8_t preset, float strength) {
  return {preset, std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f};
}

bool positions_are(const std::vector<WidthPoint>& p, std::span<const float> positions) {
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (!near_equal(p[i].position, positions[i])) return false;
  }
  return true;
}

}  // namespace

WidthPresetMatch match_width_profile_preset(const std::vector<WidthPoint>& p) {
  switch (p.size()) {
    case 2:
      if (near_equal(p[0].position, 0) && near_equal(p[0].width, 1) && near_equal(p[1].position, 1)) {
        return matched(0, 1 - p[1].width);
      }
      if (near_equal(p[0].position, 0) && near_equal(p[1].position, 1) && near_equal(p[1].width, 1)) {
        return matched(1, 1 - p[0].width);
      }
      return {};
    case 3: {
      constexpr float kAt[] = {0, 0.5f, 1};
      if (positions_are(p, kAt) && near_equal(p[1].width, 1) && near_equal(p[0].width, p[2].width)) {
        return matched(2, 1 - p[0].width);
      }
      return {};
    }
    case 5: {
      constexpr float kBulgeAt[] = {0, 0.3f, 0.5f, 0.7f, 1};
      if (positions_are(p, kBulgeAt) && near_equal(p[1].width, 1) && near_equal(p[2].width, 1) &&
          near_equal(p[3].width, 1) && near_equal(p[0].width, p[4].width)) {
        return matched(3, 1 - p[0].width);
      }
      constexpr float kWaveAt[] = {0, 0.25f, 0.5f, 0.75f, 1};
      if (positions_are(p, kWaveAt) && near_equal(p[0].width, 1) && near_equal(p[2].width, 1) &&
          near_equal(p[4].width, 1) && near_equal(p[1].width, p[3].width)) {
        return matched(4, 1 - p[1].width);
      }
      return {};
    }
    default:
      return {};
  }
}

std::vector<WidthPoint> width_preset_points(std::uint8_t preset, float strength) {
  if (preset >= kWidthPresetCount) return {};
  const float narrow = std::max(1 - clamped_strength(strength), kNarrowestWidth);
  std::vector<WidthPoint> out;
  for (const PresetPoint& p : kWidthPresets[preset]) out.push_back({p.position, p.tapered ? narrow : 1.0f});
  return out;
}

void apply_width_profile_preset(std::uint8_t preset, WidthProfile& profile) {
  if (preset == kNoWidthPreset) {
    profile.reset();
    return;
  }
  if (preset >= kWidthPresetCount) return;
  float strength = 1;
  if (profile) {
    const WidthPresetMatch m = match_width_profile_preset(*profile);
    if (m.preset != kNoWidthPreset) strength = m.strength;
  }
  profile = width_preset_points(preset, strength);
}

void set_width_profile_taper(float strength, WidthProfile& profile) {
  if (!profile) return;
  const WidthPresetMatch m = match_width_profile_preset(*profile);
  if (m.preset == kNoWidthPreset) return;
  profile = width_preset_points(m.preset, strength);
}

}  // namespace tamsel::vector
