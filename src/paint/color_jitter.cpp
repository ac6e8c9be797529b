#include "paint/color_jitter.h"

#include <algorithm>
#include <cmath>

#include "paint/saturating_cast.h"

namespace tamsel::paint {

uint32_t jitter_brush_color(uint32_t packed, const std::array<float, 3>& amounts,
                            const std::array<float, 3>& randoms) {
  if (amounts[0] == 0.0f && amounts[1] == 0.0f && amounts[2] == 0.0f) return packed;
  auto amount = [&](int i) { return std::isnan(amounts[i]) ? 0.0f : std::clamp(amounts[i], 0.0f, 1.0f); };
  const float r = static_cast<float>(packed & 0xFF) / 255.0f;
  const float g = static_cast<float>((packed >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>((packed >> 16) & 0xFF) / 255.0f;
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  const float delta = mx - mn;
  float hue = 0.0f;
  if (delta > 0.0f) {
    if (mx == r) {
      hue = std::fmod((g - b) / delta, 6.0f);
      if (hue < 0) hue += 6.0f;
      hue *= 60.0f;
    } else if (mx == g) {
      hue = ((b - r) / delta + 2.0f) * 60.0f;
    } else {
      hue = ((r - g) / delta + 4.0f) * 60.0f;
    }
  }
  const float sat = mx > 0.0f ? delta / mx : 0.0f;
  const float val = mx;

  float h2 = std::fmod(hue + amount(0) * randoms[0] * 180.0f, 360.0f);
  if (h2 < 0) h2 += 360.0f;
  if (std::isnan(h2)) h2 = hue;
  auto clamp01 = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
  const float s2 = clamp01(sat + amount(1) * randoms[1]);
  const float v2 = clamp01(val + amount(2) * randoms[2]);

  const float c = s2 * v2;
  const float h6 = h2 / 60.0f;
  float rem = std::fmod(h6, 2.0f);
  if (rem < 0) rem += 2.0f;
  const float x = c * (1.0f - std::fabs(rem - 1.0f));
  const int sector = static_cast<int>(std::clamp(h6, 0.0f, 6.0f));
  float cr, cg, cb;
  switch (sector) {
    case 0: cr = c; cg = x; cb = 0; break;
    case 1: cr = x; cg = c; cb = 0; break;
    case 2: cr = 0; cg = c; cb = x; break;
    case 3: cr = 0; cg = x; cb = c; break;
    case 4: cr = x; cg = 0; cb = c; break;
    default: cr = c; cg = 0; cb = x; break;
  }
  const float m = v2 - c;
  return pack_rgb(unit_to_byte(cr + m), unit_to_byte(cg + m), unit_to_byte(cb + m));
}

}  // namespace tamsel::paint
