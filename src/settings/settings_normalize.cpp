// Normalisation of a freshly loaded record: gradient stops, colour history,
// palettes, eyedropper radius and the pen pressure values.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "settings/settings.h"

namespace tamsel::settings {

namespace {

bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// Decodes the code point at `i` (a malformed byte counts as one non-space unit).
std::uint32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + static_cast<std::size_t>(n) > s.size()) {
    len = 1;
    return 0xFFFD;
  }
  std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((cc & 0xC0) != 0x80) {
      len = 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  len = static_cast<std::size_t>(n);
  return cp;
}

}  // namespace

std::string trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = 1;
    if (!is_white_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    std::size_t len = 1;
    const bool space = is_white_space(decode_at(text, i, len));
    i += len;
    if (!space) end = i;
  }
  return std::string(text.substr(begin, end - begin));
}

std::vector<ToolGradientStop> default_gradient_stops() {
  return {ToolGradientStop{0.0f, RgbColor{255, 255, 255}, 255, true},
          ToolGradientStop{1.0f, RgbColor{255, 255, 255}, 0, true}};
}

void normalize_gradient_stops(std::vector<ToolGradientStop>& stops) {
  for (ToolGradientStop& s : stops) s.pos = std::isfinite(s.pos) ? std::clamp(s.pos, 0.0f, 1.0f) : 0.0f;
  std::stable_sort(stops.begin(), stops.end(),
                   [](const ToolGradientStop& a, const ToolGradientStop& b) { return a.pos < b.pos; });
  if (stops.size() < 2) stops = default_gradient_stops();
}

std::optional<PressureCurve> set_pressure_curve(const PressureCurve& curve) {
  if (curve.kind == PressureCurve::Kind::Gamma) {
    if (!std::isfinite(curve.gamma)) return std::nullopt;
    return PressureCurve::make_gamma(std::clamp(curve.gamma, 0.25f, 4.0f));
  }
  const auto& p = curve.points;
  if (p.size() < 2 || p.size() > 8) return std::nullopt;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return std::nullopt;
    if (p[i].x < 0.0f || p[i].x > 1.0f || p[i].y < 0.0f || p[i].y > 1.0f) return std::nullopt;
    if (i > 0) {
      const float dx = p[i].x - p[i - 1].x;
      if (!(dx > 1e-6f)) return std::nullopt;
      if (p[i].y < p[i - 1].y) return std::nullopt;
    }
  }
  if (p.front().y != 0.0f || p.back().y != 1.0f) return std::nullopt;
  return curve;
}

bool check_pen_pressure_profile(std::vector<std::string>& seen, DevicePressureProfile& profile) {
  profile.device = trim_unicode_white_space(profile.device);
  if (profile.device.empty()) return false;
  if (std::find(seen.begin(), seen.end(), profile.device) != seen.end()) return false;
  std::optional<PressureCurve> curve = set_pressure_curve(profile.curve);
  if (!curve) return false;
  profile.curve = std::move(*curve);
  seen.push_back(profile.device);
  return true;
}

void normalize_loaded_settings(Settings& s) {
  if (s.tool_gradient) normalize_gradient_stops(s.tool_gradient->stops);
  for (ToolGradient& g : s.gradient_presets) normalize_gradient_stops(g.stops);

  {
    std::vector<RgbColor> unique;
    for (const RgbColor& c : s.color_history) {
      if (std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(c);
    }
    if (unique.size() > 24) unique.resize(24);
    s.color_history = std::move(unique);
  }
  if (s.swatch_palettes.size() > 64) s.swatch_palettes.resize(64);
  if (s.active_swatch_palette >= s.swatch_palettes.size()) {
    s.active_swatch_palette = s.swatch_palettes.empty() ? 0 : s.swatch_palettes.size() - 1;
  }
  if (s.eyedropper.radius > 300) s.eyedropper.radius = 300;

  if (s.pen_pressure_curve) s.pen_pressure_curve = set_pressure_curve(*s.pen_pressure_curve);
  if (s.pen_pressure_gamma) {
    if (std::isfinite(*s.pen_pressure_gamma)) {
      s.pen_pressure_gamma = std::clamp(*s.pen_pressure_gamma, 0.25f, 4.0f);
    } else {
      s.pen_pressure_gamma.reset();
    }
  }
  std::vector<std::string> kept;
  std::vector<DevicePressureProfile> profiles;
  for (DevicePressureProfile& p : s.pen_pressure_profiles) {
    if (check_pen_pressure_profile(kept, p)) profiles.push_back(std::move(p));
  }
  s.pen_pressure_profiles = std::move(profiles);
}

}  // namespace tamsel::settings
