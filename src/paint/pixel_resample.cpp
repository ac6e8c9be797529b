#include "paint/pixel_resample.h"

#include <algorithm>
#include <cmath>

#include "common/panic.h"
#include "paint/pixel_loops.h"
#include "paint/saturating_cast.h"

namespace tamsel::paint {
namespace {

enum class ResampleKind : std::uint8_t { Mask, Plain, AlphaWeighted, Nearest };

struct ResampleSpan {
  std::uint64_t first, end;  // source columns (or rows) first <= i < end
};

// The source box of destination index x: floor(x s / d) up to the next box's
// start rounded up (overlapping neighbours) or down (disjoint).
ResampleSpan resample_box(std::uint64_t x, std::uint64_t s, std::uint64_t d, bool round_up) {
  const std::uint64_t first = x * s / d;
  const std::uint64_t num = (x + 1) * s;
  const std::uint64_t last = round_up ? (num + d - 1) / d : num / d;
  return {first, std::min(s, std::max(first + 1, last))};
}

struct BilinearTap {
  std::uint64_t i0, i1;
  float f;
};

BilinearTap bilinear_tap(std::uint64_t x, float scale, std::uint64_t s) {
  const float pos = std::clamp((static_cast<float>(x) + 0.5f) * scale - 0.5f, 0.0f, static_cast<float>(s - 1));
  const auto i0 = static_cast<std::uint64_t>(pos);
  return {i0, std::min(i0 + 1, s - 1), pos - static_cast<float>(i0)};
}

std::uint8_t resample_clamped_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

void resample_box_pixel(const std::uint8_t* src, std::uint64_t sw, std::uint64_t bpp, ResampleKind kind,
                        ResampleSpan bx, ResampleSpan by, std::uint8_t* out) {
  // Exact 64-bit sums: a single box may hold the whole source.
  std::uint64_t sum[4] = {0, 0, 0, 0}, weighted[3] = {0, 0, 0};
  for (std::uint64_t y = by.first; y < by.end; ++y) {
    const std::uint8_t* row = src + y * sw * bpp;
    for (std::uint64_t x = bx.first; x < bx.end; ++x) {
      const std::uint8_t* p = row + x * bpp;
      for (std::uint64_t c = 0; c < bpp; ++c) sum[c] += p[c];
      if (kind == ResampleKind::AlphaWeighted)
        for (int c = 0; c < 3; ++c) weighted[c] += std::uint64_t(p[c]) * p[3];
    }
  }
  const std::uint64_t n = (bx.end - bx.first) * (by.end - by.first);
  if (n == 0) return;
  if (kind != ResampleKind::AlphaWeighted) {
    // Rounded, halves up: a truncated mean would darken every channel a little each time.
    for (std::uint64_t c = 0; c < bpp; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    return;
  }
  const std::uint64_t alpha_sum = sum[3];
  out[3] = round_half_away_to_byte(static_cast<double>(alpha_sum) / static_cast<double>(n));
  if (alpha_sum == 0) return;
  for (int c = 0; c < 3; ++c)
    out[c] = round_half_away_to_byte(static_cast<double>(weighted[c]) / static_cast<double>(alpha_sum));
}

void resample_bilinear_pixel(const std::uint8_t* src, std::uint64_t sw, std::uint64_t bpp, ResampleKind kind,
                             BilinearTap tx, BilinearTap ty, std::uint8_t* out) {
  const std::uint8_t* p00 = src + (ty.i0 * sw + tx.i0) * bpp;
  const std::uint8_t* p10 = src + (ty.i0 * sw + tx.i1) * bpp;
  const std::uint8_t* p01 = src + (ty.i1 * sw + tx.i0) * bpp;
  const std::uint8_t* p11 = src + (ty.i1 * sw + tx.i1) * bpp;
  const float fx = tx.f, fy = ty.f;
  if (kind != ResampleKind::AlphaWeighted) {
    for (std::uint64_t c = 0; c < bpp; ++c) {
      const float top = p00[c] + fx * (static_cast<float>(p10[c]) - p00[c]);
      const float bottom = p01[c] + fx * (static_cast<float>(p11[c]) - p01[c]);
      out[c] = resample_clamped_byte(top + fy * (bottom - top) + 0.5f);
    }
    return;
  }
  const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
  const float a00 = w00 * p00[3], a10 = w10 * p10[3], a01 = w01 * p01[3], a11 = w11 * p11[3];
  const float A = a00 + a10 + a01 + a11;
  out[3] = round_half_away_to_byte(A);
  if (!(A > 0)) return;
  for (int c = 0; c < 3; ++c)
    out[c] = round_half_away_to_byte((a00 * p00[c] + a10 * p10[c] + a01 * p01[c] + a11 * p11[c]) / A);
}

std::vector<std::uint8_t> resample_image(std::span<const std::uint8_t> src, std::uint32_t sw, std::uint32_t sh,
                                         std::uint32_t dw, std::uint32_t dh, ResampleKind kind) {
  const std::uint64_t bpp = kind == ResampleKind::Mask ? 1 : 4;
  std::vector<std::uint8_t> out(std::uint64_t(dw) * dh * bpp, 0);
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return out;
  if (src.size() / bpp / sw < sh) panic("resampling source shorter than its size");
  const bool shrink = dw <= sw && dh <= sh;
  const float scale_x = static_cast<float>(sw) / static_cast<float>(dw);
  const float scale_y = static_cast<float>(sh) / static_cast<float>(dh);
  const bool round_up = kind != ResampleKind::Plain;
  for_each_chunk(
      true, 0,
      [&](std::uint64_t y, std::span<std::uint8_t> row) {
        for (std::uint64_t x = 0; x < dw; ++x) {
          std::uint8_t* o = row.data() + x * bpp;
          if (kind == ResampleKind::Nearest) {
            const std::uint64_t sy = std::min<std::uint64_t>(sh - 1, (2 * y + 1) * sh / (2 * std::uint64_t(dh)));
            const std::uint64_t sx = std::min<std::uint64_t>(sw - 1, (2 * x + 1) * sw / (2 * std::uint64_t(dw)));
            std::copy_n(src.data() + (sy * sw + sx) * 4, 4, o);
          } else if (shrink) {
            resample_box_pixel(src.data(), sw, bpp, kind, resample_box(x, sw, dw, round_up),
                               resample_box(y, sh, dh, round_up), o);
          } else {
            resample_bilinear_pixel(src.data(), sw, bpp, kind, bilinear_tap(x, scale_x, sw),
                                    bilinear_tap(y, scale_y, sh), o);
          }
        }
      },
      chunks(std::span(out), std::uint64_t(dw) * bpp));
  return out;
}

}  // namespace

std::vector<std::uint8_t> resample_mask(std::span<const std::uint8_t> src, std::uint32_t sw, std::uint32_t sh,
                                        std::uint32_t dw, std::uint32_t dh) {
  return resample_image(src, sw, sh, dw, dh, ResampleKind::Mask);
}

std::vector<std::uint8_t> resample_rgba(std::span<const std::uint8_t> src, std::uint32_t sw, std::uint32_t sh,
                                        std::uint32_t dw, std::uint32_t dh) {
  return resample_image(src, sw, sh, dw, dh, ResampleKind::Plain);
}

std::vector<std::uint8_t> resample_rgba_alpha_weighted(std::span<const std::uint8_t> src, std::uint32_t sw,
                                                       std::uint32_t sh, std::uint32_t dw, std::uint32_t dh) {
  return resample_image(src, sw, sh, dw, dh, ResampleKind::AlphaWeighted);
}

std::vector<std::uint8_t> resample_rgba_nearest_or_smooth(std::span<const std::uint8_t> src, std::uint32_t sw,
                                                          std::uint32_t sh, std::uint32_t dw, std::uint32_t dh,
                                                          bool nearest) {
  return resample_image(src, sw, sh, dw, dh, nearest ? ResampleKind::Nearest : ResampleKind::AlphaWeighted);
}

}  // namespace tamsel::paint
