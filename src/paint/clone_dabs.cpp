#include "paint/clone_dabs.h"

#include <algorithm>
#include <cmath>

#include "paint/pixel_loops.h"
#include "paint/saturating_cast.h"

namespace tamsel::paint {

namespace {

// A byte from a 0..255 float: trunc(clamp(v, 0, 255)).
std::uint8_t clone_truncated_byte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

}  // namespace

DabEdge clone_dab_edge(float radius, float hardness) {
  const float h = std::clamp(std::isnan(hardness) ? 0.0f : hardness, 0.0f, 1.0f);
  const float inner = std::min(h * radius, std::max(radius - 0.5f, 0.0f));
  return {inner, std::max(radius - inner, 0.001f)};
}

std::optional<DirtyRect> clone_dab_rect(const CloneDab& dab, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  const float r = dab.radius;
  const auto x0 = saturating_cast<std::uint64_t>(std::floor(dab.x - r));
  const auto y0 = saturating_cast<std::uint64_t>(std::floor(dab.y - r));
  const std::uint64_t x1 = std::min(saturating_cast<std::uint64_t>(std::ceil(dab.x + r)), width - 1);
  const std::uint64_t y1 = std::min(saturating_cast<std::uint64_t>(std::ceil(dab.y + r)), height - 1);
  if (x0 > x1 || y0 > y1) return std::nullopt;
  return DirtyRect{x0, y0, x1, y1};
}

std::optional<std::array<float, 3>> average_disc_colour(const TiledImage& image, float cx, float cy,
                                                        float radius, std::int32_t ox, std::int32_t oy) {
  const std::int64_t c0 = std::int64_t{saturating_cast<std::int32_t>(std::floor(cx - radius))} + ox;
  const std::int64_t c1 = std::int64_t{saturating_cast<std::int32_t>(std::ceil(cx + radius))} + ox;
  const std::int64_t r0 = std::int64_t{saturating_cast<std::int32_t>(std::floor(cy - radius))} + oy;
  const std::int64_t r1 = std::int64_t{saturating_cast<std::int32_t>(std::ceil(cy + radius))} + oy;
  const auto w = static_cast<std::int64_t>(image.width()), h = static_cast<std::int64_t>(image.height());
  const float centre_x = cx + static_cast<float>(ox), centre_y = cy + static_cast<float>(oy);
  const float r2 = radius * radius;
  // Double sums: a large disc holds more pixels than a float sum can add exactly.
  double sums[3] = {0, 0, 0};
  std::uint64_t count = 0;
  for (std::int64_t y = std::max<std::int64_t>(r0, 0); y <= std::min(r1, h - 1); ++y) {
    const float fy = static_cast<float>(y) + 0.5f - centre_y;
    for (std::int64_t x = std::max<std::int64_t>(c0, 0); x <= std::min(c1, w - 1); ++x) {
      const float fx = static_cast<float>(x) + 0.5f - centre_x;
      if (fx * fx + fy * fy > r2) continue;
      const std::uint8_t* p = image.pixel(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y));
      if (!p || p[3] == 0) continue;
      const float a = p[3];
      for (int c = 0; c < 3; ++c) sums[c] += static_cast<double>(static_cast<float>(p[c]) * 255.0f / a);
      ++count;
    }
  }
  if (count == 0) return std::nullopt;
  const double n = static_cast<double>(count);
  return std::array<float, 3>{static_cast<float>(sums[0] / n), static_cast<float>(sums[1] / n),
                              static_cast<float>(sums[2] / n)};
}

bool dab_row_kernel_clone(const CloneDabJob& job, std::uint64_t y, std::uint64_t x0, std::uint64_t x1,
                          float* coverage, std::uint8_t* color) {
  if (!job.source) return false;
  const CloneDab& d = job.dab;
  const float fy = static_cast<float>(y) + 0.5f - d.y;
  const auto sy = static_cast<std::int64_t>(y) + job.dy;
  bool changed = false;
  for (std::uint64_t x = x0; x <= x1; ++x) {
    const std::int64_t sx = static_cast<std::int64_t>(x) + job.dx;
    const std::uint8_t* src =
        sx < 0 || sy < 0 ? nullptr : job.source->pixel(static_cast<std::uint64_t>(sx), static_cast<std::uint64_t>(sy));
    if (!src || src[3] == 0) continue;  // outside the canvas, not loaded or transparent
    const float fx = static_cast<float>(x) + 0.5f - d.x;
    const float dist = std::sqrt(fx * fx + fy * fy);
    float c = 0.0f;
    if (dist <= job.edge.inner) {
      c = 1.0f;
    } else if (dist < d.radius) {
      const float t = (dist - job.edge.inner) / job.edge.falloff;
      c = 1.0f - t * t * (3.0f - 2.0f * t);
    }
    const float s = static_cast<float>(src[3]) / 255.0f;
    const float a = std::clamp(s * c * d.opacity, 0.0f, 1.0f);
    if (!(a > 0.0f)) continue;
    float* v = coverage + (x - x0);
    std::uint8_t* out = color + (x - x0) * 4;
    const float V = *v;
    const float W = V + (1.0f - V) * a;
    if (W <= 1e-5f) continue;
    for (int ch = 0; ch < 3; ++ch) {
      const float value = std::clamp(static_cast<float>(src[ch]) / s + job.heal_shift[ch], 0.0f, 255.0f);
      out[ch] = clone_truncated_byte(0.5f + (a * value + (1.0f - a) * V * static_cast<float>(out[ch])) / W);
    }
    out[3] = clone_truncated_byte(0.5f + 255.0f * W);
    *v = W;
    changed = true;
  }
  return changed;
}

bool apply_clone_dab(const CloneDabJob& job, const DirtyRect& rect, StrokeScratch& scratch) {
  StrokeBuffers& b = scratch.buffers;
  if (b.width == 0 || b.height == 0 || rect.x1 >= b.width || rect.y1 >= b.height) return false;
  const std::uint64_t w = b.width, rows = rect.y1 - rect.y0 + 1;
  const std::span<float> cov(b.coverage.data() + rect.y0 * w, rows * w);
  const std::span<std::uint8_t> color(b.color.data() + rect.y0 * w * 4, rows * w * 4);
  const bool changed = dab_row_loop(
      rect.y0, rows, rect.x1 - rect.x0 + 1,
      [&](std::uint64_t y, std::span<float> c, std::span<std::uint8_t> px) {
        return dab_row_kernel_clone(job, y, rect.x0, rect.x1, c.data() + rect.x0, px.data() + rect.x0 * 4);
      },
      chunks(cov, w), chunks(color, w * 4));
  if (!changed) return false;
  scratch.stroke_rect = merge_rects(scratch.stroke_rect, rect);
  scratch.pending_upload = merge_rects(scratch.pending_upload, rect);
  return true;
}

}  // namespace tamsel::paint
