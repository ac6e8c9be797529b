#include "paint/dab_generation.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "paint/color_jitter.h"
#include "paint/saturating_cast.h"
#include "paint/stroke_random.h"
#include "paint/value_noise.h"

namespace tamsel::paint {

namespace {

uint32_t tip_hash(float x, float y) {
  uint32_t h = (std::bit_cast<uint32_t>(x) * 0x85EBCA6Bu) ^ std::rotl(std::bit_cast<uint32_t>(y), 15);
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  return h;
}

const TipImage* tip_at(const BrushData& b, uint64_t index) {
  if (b.tip) {
    if (index == 0) return b.tip.get();
    --index;
  }
  return index < b.extra_tips.size() ? b.extra_tips[index].get() : nullptr;
}

// The deposit's alpha rule (grain and texture) for one ribbon pixel.
uint8_t ribbon_alpha(float now, const StampContext& ctx, uint64_t x, uint64_t y) {
  if (!ctx.paper_texture && !(ctx.paper_grain > 0)) return round_byte(now * 255.0f);
  const auto xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
  float n = 1;
  if (ctx.paper_grain > 0) {
    PaperGrainRow grain(yi);
    n = std::clamp(1 - (1 - grain.sample(xi)) * ctx.paper_grain, 0.0f, 1.0f);
  }
  float w = now;
  if (ctx.paper_texture) {
    float gx = static_cast<float>(xi), gy = static_cast<float>(yi);
    if (ctx.texture_rotation != 0) {
      const float s = std::sin(ctx.texture_rotation), c = std::cos(ctx.texture_rotation);
      const float rx = c * gx + s * gy;
      gy = c * gy - s * gx;
      gx = rx;
    }
    const float g = sample_paper_texture(*ctx.paper_texture, gx, gy);
    w = apply_paper_texture_mode(ctx.paper_texture->mode, w, g);
  }
  return round_byte(n * w * 255.0f);
}

std::optional<DirtyRect> draw_ribbon_segment(const TipImage& T, const StampContext& ctx, StrokeBuffers& buf,
                                             const RibbonState& a, float bx, float by, float cw, float cf,
                                             float len) {
  const float ux = (bx - a.x) / len, uy = (by - a.y) / len;
  const float nx = -uy, ny = ux;
  const float xs[4] = {a.x + nx * a.width / 2, a.x - nx * a.width / 2, bx + nx * cw / 2, bx - nx * cw / 2};
  const float ys[4] = {a.y + ny * a.width / 2, a.y - ny * a.width / 2, by + ny * cw / 2, by - ny * cw / 2};
  const float minx = std::min({xs[0], xs[1], xs[2], xs[3]}), maxx = std::max({xs[0], xs[1], xs[2], xs[3]});
  const float miny = std::min({ys[0], ys[1], ys[2], ys[3]}), maxy = std::max({ys[0], ys[1], ys[2], ys[3]});
  const auto W = static_cast<float>(buf.width), H = static_cast<float>(buf.height);
  if (!(maxx >= 0) || !(maxy >= 0) || !(minx < W) || !(miny < H)) return std::nullopt;
  const auto x0 = saturating_cast<uint64_t>(std::floor(minx));
  const auto y0 = saturating_cast<uint64_t>(std::floor(miny));
  const uint64_t x1 = std::min(saturating_cast<uint64_t>(std::ceil(maxx)), buf.width - 1);
  const uint64_t y1 = std::min(saturating_cast<uint64_t>(std::ceil(maxy)), buf.height - 1);
  if (x1 < x0 || y1 < y0) return std::nullopt;
  const float tw = static_cast<float>(T.width), th = static_cast<float>(T.height);
  bool any = false;
  for (uint64_t y = y0; y <= y1; ++y) {
    for (uint64_t x = x0; x <= x1; ++x) {
      const float xc = static_cast<float>(x) + 0.5f, yc = static_cast<float>(y) + 0.5f;
      const float along = ux * (xc - a.x) + uy * (yc - a.y);
      const float t = along / len;
      if (!(t >= 0 && t <= 1)) continue;
      const float w = a.width + (cw - a.width) * t;
      if (!(w > 0)) continue;
      const float across = ux * (yc - a.y) - uy * (xc - a.x);
      if (std::fabs(across) > w / 2) continue;
      const float v = across / w + 0.5f;
      const float P = std::max(w * tw / th, 0.001f);
      float u = std::fmod((along + a.distance) / P, 1.0f);
      if (u < 0) u += 1.0f;
      const float f = a.flow + (cf - a.flow) * t;
      const float c = sample_tip_bilinear(T, u * tw - 0.5f, v * th - 0.5f) * f;
      if (!(c > 0)) continue;
      float& cov = buf.coverage[y * buf.width + x];
      const float now = c > cov ? c : cov;
      cov = now;
      uint8_t* p = &buf.color[(y * buf.width + x) * 4];
      p[0] = ctx.r;
      p[1] = ctx.g;
      p[2] = ctx.b;
      p[3] = ribbon_alpha(now, ctx, x, y);
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return DirtyRect{x0, y0, x1, y1};
}

}  // namespace

void generate_stroke_dabs(const RegionSink& sink, const BrushData& brush, uint32_t stroke_color,
                          std::vector<Dab>& dabs, const SymmetrySettings& symmetry, StrokeBuffers& buffers,
                          StrokeState& state) {
  if (sink.stopped()) return;
  const auto& jit = brush.stamp_color_jitter;
  const bool per_stamp = jit[0] != 0 || jit[1] != 0 || jit[2] != 0;
  StampContext ctx;
  ctx.width = buffers.width;
  ctx.height = buffers.height;
  ctx.paper_texture = brush.paper_texture;
  ctx.dual_tip = brush.dual_tip;
  ctx.texture_rotation = brush.texture_rotation;
  ctx.paper_grain = brush.paper_grain;
  ctx.r = static_cast<uint8_t>(stroke_color & 0xFF);
  ctx.g = static_cast<uint8_t>((stroke_color >> 8) & 0xFF);
  ctx.b = static_cast<uint8_t>((stroke_color >> 16) & 0xFF);
  ctx.per_stamp_jitter = per_stamp ? 1 : 0;
  ctx.darken_overlap = brush.darken_overlap ? 1 : 0;
  if (dabs.empty()) return;
  StampTarget target = buffers.target();
  std::optional<DirtyRect> changed;
  auto merge = [&](std::optional<DirtyRect> r) {
    if (!r) return;
    changed = merge_rects(changed, r);
    state.dirty = merge_rects(state.dirty, r);
  };

  const TipImage* ribbon_tip = brush.tip ? brush.tip.get()
                               : !brush.extra_tips.empty() ? brush.extra_tips.front().get()
                                                           : nullptr;
  if (brush.ribbon && ribbon_tip) {
    for (const Dab& d : dabs) {
      if (sink.stopped()) return;
      const float cw = std::max(2 * d.radius, 0.0f);
      RibbonState& rs = state.ribbon;
      float distance = 0;
      if (rs.has_previous) {
        const float len = std::hypot(d.x - rs.x, d.y - rs.y);
        distance = rs.distance + len;
        if (ribbon_tip->width > 0 && ribbon_tip->height > 0 && len >= 0.0001f && (rs.width > 0 || cw > 0)) {
          merge(draw_ribbon_segment(*ribbon_tip, ctx, buffers, rs, d.x, d.y, cw, d.flow, len));
        }
      }
      rs = {true, d.x, d.y, cw, d.flow, distance};
    }
  } else {
    const uint64_t total = (brush.tip ? 1 : 0) + brush.extra_tips.size();
    const bool cycle = brush.tip_set_cycle && !brush.extra_tips.empty();
    const uint64_t images = symmetry_image_count(symmetry);
    // The dabs and their copies are coloured and given their tips in order
    // first; then the whole batch is stamped in row bands (stamp_dab_batch),
    // which leaves the same pixels as stamping them one after another.
    std::vector<StampJob>& jobs = state.jobs;
    jobs.clear();
    for (Dab& d : dabs) {
      if (sink.stopped()) return;
      uint32_t color = stroke_color;
      if (per_stamp) {
        const float a = to_signed_unit(xorshift(state.random_state));
        const float b = to_signed_unit(xorshift(state.random_state));
        const float c = to_signed_unit(xorshift(state.random_state));
        color = jitter_brush_color(stroke_color, jit, {a, b, c});
      }
      d.r = static_cast<uint8_t>(color & 0xFF);
      d.g = static_cast<uint8_t>((color >> 8) & 0xFF);
      d.b = static_cast<uint8_t>((color >> 16) & 0xFF);
      const TipImage* tip = brush.tip.get();
      if (cycle) {
        tip = tip_at(brush, state.tip_cycle % total);
        ++state.tip_cycle;
      } else if (!brush.extra_tips.empty()) {
        tip = tip_at(brush, tip_hash(d.x, d.y) % total);
      }
      jobs.push_back({d, tip});
      for (uint64_t n = 1; n < images; ++n) {
        const SymmetryImage img = map_point_through_symmetry(symmetry, n, d.x, d.y, d.angle);
        Dab copy = d;
        copy.x = img.x;
        copy.y = img.y;
        copy.angle = img.angle;
        if (img.mirrored && symmetry.mirror_tips) {
          constexpr float kTwoPi = 6.2831855f;
          float a = std::fmod(img.angle, kTwoPi);
          if (a < 0) a += kTwoPi;
          copy.angle = a - 3.14159265f;
          copy.flip_x = d.flip_x ? 0 : 1;
        }
        const TipImage* copy_tip = tip;
        if (!cycle && !brush.extra_tips.empty()) copy_tip = tip_at(brush, tip_hash(copy.x, copy.y) % total);
        jobs.push_back({copy, copy_tip});
      }
    }
    if (sink.stopped()) return;
    merge(stamp_dab_batch(jobs, ctx, target, sink.stop));
    if (sink.stopped()) return;
  }
  if (changed && sink.sender) send_stroke_region(*sink.sender, sink.stop, buffers, *changed);
}

uint32_t seed_stroke_state(const BrushData& brush, const StrokeSample& first, uint8_t r, uint8_t g, uint8_t b,
                           StrokeState& state) {
  uint32_t color = pack_rgb(r, g, b);
  const uint32_t xb = std::bit_cast<uint32_t>(first.x), yb = std::bit_cast<uint32_t>(first.y);
  const auto& sj = brush.stroke_color_jitter;
  if (!(sj[0] == 0 && sj[1] == 0 && sj[2] == 0)) {
    uint32_t s = std::rotl(yb, 7) ^ xb ^ 0xB5297A4Du;
    if (s == 0) s = 1;
    const float ja = to_signed_unit(xorshift(s));
    const float jb = to_signed_unit(xorshift(s));
    const float jc = to_signed_unit(xorshift(s));
    color = jitter_brush_color(color, sj, {ja, jb, jc});
  }
  const uint32_t rs = std::rotl(xb, 16) ^ yb ^ 0x68E31DA4u;
  state.random_state = rs == 0 ? 1 : rs;
  state.tip_cycle = 0;
  state.ribbon.has_previous = false;
  return color;
}

std::optional<DirtyRect> stamp_stroke_samples(const BrushData& brush, uint8_t r, uint8_t g, uint8_t b,
                                              std::span<const StrokeSample> samples, float view_scale,
                                              StrokeBuffers& buffers) {
  if (samples.empty()) return std::nullopt;
  StrokeState state;
  const uint32_t color = seed_stroke_state(brush, samples.front(), r, g, b, state);
  StrokeSmoother smoother;
  smoother.current_time = std::nan("");
  smoother.view_scale = std::clamp(std::isnan(view_scale) ? 1.0f : view_scale, 0.05f, 32.0f);
  const SymmetrySettings symmetry;
  std::vector<Dab> dabs;
  const RegionSink sink;
  const auto feed = [&](const StrokeSample& s) {
    smoother.current_tilt_x = s.tilt_x;
    smoother.current_tilt_y = s.tilt_y;
    smoother.current_time = s.time;
  };
  feed(samples.front());
  begin_smoothed_stroke(smoother, brush, samples.front().x, samples.front().y, samples.front().pressure,
                        std::nullopt, dabs);
  generate_stroke_dabs(sink, brush, color, dabs, symmetry, buffers, state);
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
    feed(samples[i]);
    add_smoothed_stroke_sample(smoother, brush, samples[i].x, samples[i].y, samples[i].pressure, dabs);
    generate_stroke_dabs(sink, brush, color, dabs, symmetry, buffers, state);
  }
  const StrokeSample& last = samples.back();
  feed(last);
  finish_smoothed_stroke(smoother, brush, last.x, last.y, last.pressure, dabs);
  generate_stroke_dabs(sink, brush, color, dabs, symmetry, buffers, state);
  return state.dirty;
}

}  // namespace tamsel::paint
