#include "paint/blur_dabs.h"

#include <algorithm>
#include <cmath>

#include "paint/pixel_box_blur.h"
#include "paint/pixel_loops.h"
#include "paint/saturating_cast.h"

namespace tamsel::paint {

namespace {

std::optional<DirtyRect> blur_dab_rect(const Dab& d, std::uint64_t w, std::uint64_t h) {
  if (!(d.radius > 0.0f) || !(d.flow > 0.0f)) return std::nullopt;
  const DirtyRect r{saturating_cast<std::uint64_t>(std::floor(d.x - d.radius)),
                    saturating_cast<std::uint64_t>(std::floor(d.y - d.radius)),
                    std::min(saturating_cast<std::uint64_t>(std::ceil(d.x + d.radius)), w - 1),
                    std::min(saturating_cast<std::uint64_t>(std::ceil(d.y + d.radius)), h - 1)};
  if (r.x0 > r.x1 || r.y0 > r.y1) return std::nullopt;
  return r;
}

// Blurs `target` of `from` into `into` (which may be `from`): the target's
// neighbourhood is gathered into one region, blurred there, and the target
// written back. Reads stay within r of the target, clamped at the canvas.
void blur_rect_between(BlurStroke& s, const TiledImage& from, TiledImage& into, const DirtyRect& target) {
  const std::uint64_t w = from.width(), h = from.height(), r = s.radius;
  const DirtyRect n = grow_rect_within(target, r, w, h);
  const std::uint64_t nw = n.x1 - n.x0 + 1, nh = n.y1 - n.y0 + 1;
  s.region.resize(nw * nh * 4);
  from.read_rect(n, s.region);
  const DirtyRect local{target.x0 - n.x0, target.y0 - n.y0, target.x1 - n.x0, target.y1 - n.y0};
  const std::uint64_t y_start =
      box_blur_row_pass(s.region, nw, nh, static_cast<std::uint32_t>(r), local, s.band);
  box_blur_column_pass(s.region, nw, static_cast<std::uint32_t>(r), local, s.band, y_start);
  into.write_rect(target, s.region, nw, n.x0, n.y0);
}

bool blur_row(const Dab& d, float inner, float falloff, const TiledImage& blurred, std::uint64_t y, std::uint64_t x0,
              std::uint64_t x1, float* cov, std::uint8_t* color) {
  bool changed = false;
  const float dy = static_cast<float>(y) + 0.5f - d.y;
  for (std::uint64_t x = x0; x <= x1; ++x) {
    const float dx = static_cast<float>(x) + 0.5f - d.x;
    const float dist = std::sqrt(dx * dx + dy * dy);
    float t = 0;
    if (dist <= inner) {
      t = 1;
    } else if (dist < d.radius) {
      const float s = (dist - inner) / falloff;
      t = 1.0f - (3.0f - 2.0f * s) * s * s;
    }
    const std::uint8_t* b = blurred.pixel(x, y);
    if (!b || b[3] == 0) continue;
    const float ab = b[3] / 255.0f;
    const float o = std::clamp(t * d.flow * ab, 0.0f, 1.0f);
    if (!(o > 0.0f)) continue;
    float& V = cov[x];
    const float v2 = V + (1.0f - V) * o;
    if (!(v2 > 0.00001f)) continue;
    std::uint8_t* p = color + x * 4;
    for (int k = 0; k < 3; ++k) p[k] = round_byte((o * std::min(b[k] / ab, 255.0f) + (1.0f - o) * V * p[k]) / v2);
    p[3] = round_byte(v2 * 255.0f);
    V = v2;
    changed = true;
  }
  return changed;
}

}  // namespace

std::uint64_t blur_radius_for(float size, float value) {
  const float v = value > 0.0f ? value : size / 6.0f;
  const std::uint64_t n = saturating_cast<std::uint64_t>(std::round(v));
  return n == 0 ? 1 : std::min(n, kMaxBlurRadius);
}

float blur_radius_value(const BrushData& brush) { return brush.mix_extra; }

void begin_blur_stroke(BlurStroke& stroke, std::uint64_t width, std::uint64_t height, std::uint64_t radius) {
  stroke.radius = radius;
  stroke.queue.clear();
  stroke.previous_batch.reset();
  stroke.source.reset(width, height);
  stroke.blurred.reset(width, height);
  stroke.source_loaded.assign(stroke.source.tile_count(), 0);
  stroke.blurred_done.assign(stroke.blurred.tile_count(), 0);
}

std::optional<DirtyRect> apply_blur_dab(const Dab& dab, const TiledImage& blurred, StrokeScratch& scratch) {
  StrokeBuffers& b = scratch.buffers;
  if (b.width == 0 || b.height == 0) return std::nullopt;
  const std::optional<DirtyRect> r = blur_dab_rect(dab, b.width, b.height);
  if (!r) return std::nullopt;
  const float inner = std::min(std::clamp(dab.hardness, 0.0f, 1.0f) * dab.radius, std::max(dab.radius - 0.5f, 0.0f));
  const float falloff = std::max(dab.radius - inner, 0.001f);
  const std::uint64_t w = b.width, rows = r->y1 - r->y0 + 1;
  const std::span<float> cov(b.coverage.data() + r->y0 * w, rows * w);
  const std::span<std::uint8_t> color(b.color.data() + r->y0 * w * 4, rows * w * 4);
  const bool changed = dab_row_loop(
      r->y0, rows, r->x1 - r->x0 + 1,
      [&](std::uint64_t y, std::span<float> c, std::span<std::uint8_t> px) {
        return blur_row(dab, inner, falloff, blurred, y, r->x0, r->x1, c.data(), px.data());
      },
      chunks(cov, w), chunks(color, w * 4));
  if (!changed) return std::nullopt;
  return r;
}

BlurStep apply_blur_dabs(BlurStroke& s, const SymmetrySettings& symmetry, StrokeScratch& scratch,
                         const BlurSourceLoader& load) {
  BlurStep step;
  if (s.queue.empty()) return step;
  const std::vector<Dab> queued = std::exchange(s.queue, {});
  const std::uint64_t copies = symmetry_image_count(symmetry);
  std::vector<Dab> dabs;
  dabs.reserve(queued.size() * copies);
  for (const Dab& d : queued) {
    for (std::uint64_t k = 0; k < copies; ++k) {
      const SymmetryImage img = map_point_through_symmetry(symmetry, k, d.x, d.y, d.angle);
      Dab c = d;
      c.x = img.x;
      c.y = img.y;
      dabs.push_back(c);
    }
  }
  const std::uint64_t w = s.source.width(), h = s.source.height();
  if (w == 0 || h == 0) return step;
  std::optional<DirtyRect> batch;
  for (const Dab& d : dabs) batch = merge_rects(batch, blur_dab_rect(d, w, h));
  if (!batch) return step;

  // The overlap with the previous batch is blurred once more.
  if (s.previous_batch) {
    const DirtyRect& p = *s.previous_batch;
    const DirtyRect i{std::max(batch->x0, p.x0), std::max(batch->y0, p.y0), std::min(batch->x1, p.x1),
                      std::min(batch->y1, p.y1)};
    if (i.x0 <= i.x1 && i.y0 <= i.y1) blur_rect_between(s, s.blurred, s.blurred, i);
  }
  // Tiles new to the stroke: their neighbourhood loaded, then blurred.
  const std::uint64_t across = s.source.tiles_across();
  const DirtyRect reach = grow_rect_within(*batch, s.radius, w, h);
  for (std::uint64_t ty = reach.y0 / kScratchTileSide; ty <= reach.y1 / kScratchTileSide; ++ty) {
    for (std::uint64_t tx = reach.x0 / kScratchTileSide; tx <= reach.x1 / kScratchTileSide; ++tx) {
      const std::uint64_t index = ty * across + tx;
      if (index >= s.blurred_done.size() || s.blurred_done[index]) continue;
      const DirtyRect t = scratch_tile_rect(index, across, w, h);
      const DirtyRect n = grow_rect_within(t, s.radius, w, h);
      std::vector<std::uint64_t> missing;
      for (std::uint64_t ny = n.y0 / kScratchTileSide; ny <= n.y1 / kScratchTileSide; ++ny) {
        for (std::uint64_t nx = n.x0 / kScratchTileSide; nx <= n.x1 / kScratchTileSide; ++nx) {
          const std::uint64_t k = ny * across + nx;
          if (k < s.source_loaded.size() && !s.source_loaded[k]) missing.push_back(k);
        }
      }
      if (!missing.empty()) {
        if (!load(missing, s.source)) {
          step.failed = true;
          return step;
        }
        for (std::uint64_t k : missing) s.source_loaded[k] = 1;
      }
      blur_rect_between(s, s.source, s.blurred, t);
      s.blurred_done[index] = 1;
    }
  }
  s.previous_batch = batch;

  for (const Dab& d : dabs) {
    const std::optional<DirtyRect> box = apply_blur_dab(d, s.blurred, scratch);
    if (!box) continue;
    scratch.stroke_rect = merge_rects(scratch.stroke_rect, box);
    step.changed = merge_rects(step.changed, box);
  }
  if (step.changed) scratch.pending_upload = merge_rects(scratch.pending_upload, step.changed);
  return step;
}

}  // namespace tamsel::paint
