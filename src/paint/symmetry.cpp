#include "paint/symmetry.h"

#include <cmath>

namespace tamsel::paint {

namespace {
constexpr float kMirrorPi = 3.14159265f;
constexpr float kMirrorTwoPi = 6.2831855f;

SymmetryImage reflect(const SymmetrySettings& s, float dx, float dy, float alpha, float g) {
  const float c = std::cos(2 * g), sn = std::sin(2 * g);
  return {s.center_x + dx * c + dy * sn, s.center_y + dx * sn - dy * c, 2 * g - alpha, 1};
}

SymmetryImage rotate(const SymmetrySettings& s, float dx, float dy, float alpha, float theta) {
  const float c = std::cos(theta), sn = std::sin(theta);
  return {s.center_x + dx * c - dy * sn, s.center_y + dx * sn + dy * c, alpha + theta, 0};
}

// The settings offer at most 24 sectors; a larger count from outside would
// multiply every dab without bound, so it is capped here as well.
constexpr uint32_t kMaxSectors = 24;
uint32_t radial_sectors(const SymmetrySettings& s) {
  if (s.sectors < 3) return 2;
  return s.sectors > kMaxSectors ? kMaxSectors : s.sectors;
}
}  // namespace

SymmetryImage map_point_through_symmetry(const SymmetrySettings& s, uint64_t n, float x, float y, float angle) {
  const SymmetryImage identity{x, y, angle, 0};
  if (n == 0) return identity;
  const float dx = x - s.center_x, dy = y - s.center_y;
  const float a = s.axis_angle;
  switch (s.mode) {
    case SymmetryMode::off:
      return identity;
    case SymmetryMode::vertical:
      return reflect(s, dx, dy, angle, a + kMirrorPi / 2);
    case SymmetryMode::horizontal:
      return reflect(s, dx, dy, angle, a);
    case SymmetryMode::both:
      if (n == 1) return reflect(s, dx, dy, angle, a + kMirrorPi / 2);
      if (n == 2) return reflect(s, dx, dy, angle, a);
      return rotate(s, dx, dy, angle, kMirrorPi);
    case SymmetryMode::radial: {
      const uint32_t L = radial_sectors(s);
      const float lf = static_cast<float>(L);
      if (!s.kaleidoscope) {
        const float theta = static_cast<float>(n) * kMirrorTwoPi / lf;
        return rotate(s, dx, dy, angle, theta);
      }
      const float theta = static_cast<float>(n % L) * kMirrorTwoPi / lf;
      if (n < L) return rotate(s, dx, dy, angle, theta);
      const SymmetryImage r = reflect(s, dx, dy, angle, a);
      SymmetryImage out = rotate(s, r.x - s.center_x, r.y - s.center_y, r.angle, theta);
      out.mirrored = 1;
      return out;
    }
  }
  return identity;
}

uint64_t symmetry_image_count(const SymmetrySettings& s) {
  switch (s.mode) {
    case SymmetryMode::off: return 1;
    case SymmetryMode::vertical:
    case SymmetryMode::horizontal: return 2;
    case SymmetryMode::both: return 4;
    case SymmetryMode::radial: return static_cast<uint64_t>(radial_sectors(s)) * (s.kaleidoscope ? 2 : 1);
  }
  return 1;
}

}  // namespace tamsel::paint
