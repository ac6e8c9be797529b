#include "paint/pixel_pattern.h"

#include <algorithm>
#include <cmath>

#include "paint/pixel_loops.h"
#include "paint/saturating_cast.h"

namespace tamsel::paint {
namespace {

bool pattern_settings_usable(const PatternFillSettings& p) {
  if (p.width < 1 || p.width > kPatternMaxSide || p.height < 1 || p.height > kPatternMaxSide) return false;
  if (p.pixels.size() != std::uint64_t(p.width) * p.height * 4) return false;
  if (!std::isfinite(p.scale) || p.scale < kPatternMinScale || p.scale > kPatternMaxScale) return false;
  for (const double o : {p.offset_x, p.offset_y})
    if (!std::isfinite(o) || std::abs(o) > kPatternMaxOffset) return false;
  return true;
}

// The two wrapped pattern indices at position v and the fraction between them.
struct PatternTap {
  std::uint64_t i0, i1;
  double f;
};

PatternTap pattern_tap(double v, std::uint32_t size) {
  const double fl = std::floor(v);
  const std::int64_t n = size;
  const std::int64_t i = saturating_cast<std::int64_t>(fl);
  const std::int64_t i0 = ((i % n) + n) % n;
  return {static_cast<std::uint64_t>(i0), static_cast<std::uint64_t>((i0 + 1) % n), v - fl};
}

}  // namespace

void render_pattern_fill(std::span<std::uint8_t> buffer, std::uint64_t width, std::uint64_t height,
                         const PatternFillSettings& pattern) {
  if (!pattern_settings_usable(pattern)) return;
  if (height < 1 || width == 0 || buffer.size() / 4 / width != height || buffer.size() != width * 4 * height) return;
  const double s = pattern.scale / 100.0;
  const std::uint8_t* pix = pattern.pixels.data();
  const std::uint64_t pw = pattern.width;
  for_each_chunk(
      loop_runs_on_pool(LoopRule::Share, width * height), 0,
      [&](std::uint64_t y, std::span<std::uint8_t> row) {
        const PatternTap ty = pattern_tap((static_cast<double>(y) - pattern.offset_y) / s, pattern.height);
        const std::uint8_t* r0 = pix + ty.i0 * pw * 4;
        const std::uint8_t* r1 = pix + ty.i1 * pw * 4;
        for (std::uint64_t x = 0; x < width; ++x) {
          const PatternTap tx = pattern_tap((static_cast<double>(x) - pattern.offset_x) / s, pattern.width);
          for (std::uint64_t c = 0; c < 4; ++c) {
            const double p00 = r0[tx.i0 * 4 + c], p01 = r0[tx.i1 * 4 + c];
            const double p10 = r1[tx.i0 * 4 + c], p11 = r1[tx.i1 * 4 + c];
            const double top = p00 + tx.f * (p01 - p00);
            const double bottom = p10 + tx.f * (p11 - p10);
            row[x * 4 + c] = static_cast<std::uint8_t>(std::clamp(top + ty.f * (bottom - top) + 0.5, 0.0, 255.0));
          }
        }
      },
      chunks(buffer, width * 4));
}

}  // namespace tamsel::paint
