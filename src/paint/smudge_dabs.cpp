#include "paint/smudge_dabs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/adjustment_color.h"
#include "paint/dab_geometry.h"
#include "paint/pixel_loops.h"
#include "paint/pressure_curve.h"
#include "paint/saturating_cast.h"

namespace tamsel::paint {

namespace {

constexpr std::uint64_t kSmudgeTipSide = 128;
constexpr int kGroundSamplePoints = 64;

float smudge_clamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

float radical_inverse_of(std::uint32_t base, std::uint32_t i) {
  float inv = 1.0f / static_cast<float>(base), f = inv, r = 0.0f;
  while (i > 0) {
    r += static_cast<float>(i % base) * f;
    i /= base;
    f *= inv;
  }
  return r;
}

// The 64 sampling points of a unit disc, fixed once: (u, cos θ, sin θ).
struct GroundPoint {
  float u = 0, c = 0, s = 0;
};
const std::array<GroundPoint, kGroundSamplePoints>& ground_points() {
  static const auto points = [] {
    std::array<GroundPoint, kGroundSamplePoints> out{};
    for (std::uint32_t i = 1; i <= kGroundSamplePoints; ++i) {
      const float u = radical_inverse_of(2, i), v = radical_inverse_of(3, i);
      const float theta = 2.0f * std::numbers::pi_v<float> * v;
      out[i - 1] = {u, std::cos(theta), std::sin(theta)};
    }
    return out;
  }();
  return points;
}

float share_factor(float share) { return share > 0.0f ? smudge_clamp(share, 0.05f, 1.0f) : 0.15f; }

// Lab of an sRGB colour (0..255 per channel).
struct SmudgeLab {
  float l = 0, a = 0, b = 0;
};
float lab_f(float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 0.13793103f; }
float lab_f_inverse(float t) {
  const float t3 = t * t * t;
  return t3 > 0.008856f ? t3 : (t - 0.13793103f) / 7.787f;
}
SmudgeLab lab_of(const Rgb& c) {
  const float r = document::srgb_decode(smudge_clamp(c[0] / 255.0f, 0, 1));
  const float g = document::srgb_decode(smudge_clamp(c[1] / 255.0f, 0, 1));
  const float b = document::srgb_decode(smudge_clamp(c[2] / 255.0f, 0, 1));
  const float x = 0.4124564f * r + 0.3575761f * g + 0.1804375f * b;
  const float y = 0.2126729f * r + 0.7151522f * g + 0.072175f * b;
  const float z = 0.0193339f * r + 0.119192f * g + 0.9503041f * b;
  const float fy = lab_f(y);
  return {116.0f * fy - 16.0f, 500.0f * (lab_f(x / 0.95047f) - fy), 200.0f * (fy - lab_f(z / 1.08883f))};
}
Rgb srgb_of(const SmudgeLab& lab) {
  const float fy = (lab.l + 16.0f) / 116.0f, fx = fy + lab.a / 500.0f, fz = fy - lab.b / 200.0f;
  const float x = 0.95047f * lab_f_inverse(fx), y = lab_f_inverse(fy), z = 1.08883f * lab_f_inverse(fz);
  const float lin[3] = {3.2404542f * x - 1.5371385f * y - 0.4985314f * z,
                        -0.969266f * x + 1.8760108f * y + 0.041556f * z,
                        0.0556434f * x - 0.2040259f * y + 1.0572252f * z};
  Rgb out{};
  for (int k = 0; k < 3; ++k) {
    out[k] = smudge_clamp(document::srgb_encode(smudge_clamp(lin[k], 0, 1)) * 255.0f, 0, 255);
  }
  return out;
}
Rgb mix_lab(const SmudgeLab& c, const SmudgeLab& f, float q, float brightness) {
  const float l = smudge_clamp(c.l + (f.l - c.l) * q + 25.0f * smudge_clamp(brightness, -1, 1), 0, 100);
  return srgb_of({l, c.a + (f.a - c.a) * q, c.b + (f.b - c.b) * q});
}

float smudge_wrap_angle(float a) {
  const float two_pi = 2.0f * std::numbers::pi_v<float>;
  float r = std::fmod(a, two_pi);
  if (r < 0) r += two_pi;
  return r;
}

// The tip's half extents for a dab radius.
std::pair<float, float> tip_half_extents(const TipImage& tip, float r) {
  const float tw = static_cast<float>(tip.width), th = static_cast<float>(tip.height);
  const float m = std::max(tw, th);
  return {r * tw / m, r * th / m};
}

// The tip's value at pixel (px, py), or none outside the dab's rotated and flipped rectangle.
struct TipFrame {
  const TipImage* tip;
  float cx, cy, hx, hy, sin_a, cos_a;
  bool flip_x, flip_y;
  bool at(std::uint64_t px, std::uint64_t py, float& t) const {
    const float dx = static_cast<float>(px) + 0.5f - cx, dy = static_cast<float>(py) + 0.5f - cy;
    float u = dx * cos_a + dy * sin_a, v = -dx * sin_a + dy * cos_a;
    if (!(std::abs(u) <= hx) || !(std::abs(v) <= hy)) return false;
    if (flip_x) u = -u;
    if (flip_y) v = -v;
    const float tx = (u + hx) / (2.0f * hx) * static_cast<float>(tip->width) - 0.5f;
    const float ty = (v + hy) / (2.0f * hy) * static_cast<float>(tip->height) - 0.5f;
    t = sample_tip_bilinear(*tip, tx, ty);
    return true;
  }
};

bool smudge_row_first(const TipFrame& f, const SmudgeDeposit& d, std::uint64_t y, std::uint64_t x0,
                      std::uint64_t x1, float* cov, std::uint8_t* color) {
  bool changed = false;
  for (std::uint64_t x = x0; x <= x1; ++x) {
    float t = 0;
    if (!f.at(x, y, t)) continue;
    const float a = smudge_clamp(d.paint_strength * t, 0, 1);
    if (!(a > 0.0f)) continue;
    float& V = cov[x];
    const float w = V + (1.0f - V) * a;
    if (!(w > 0.00001f)) continue;
    std::uint8_t* p = color + x * 4;
    for (int k = 0; k < 3; ++k) p[k] = round_byte((a * d.paint[k] + (1.0f - a) * V * p[k]) / w);
    p[3] = round_byte(w * 255.0f);
    V = w;
    changed = true;
  }
  return changed;
}

bool smudge_row_second(const TipFrame& f, const SmudgeDeposit& d, std::uint64_t y, std::uint64_t x0,
                       std::uint64_t x1, float* cov, std::uint8_t* color, float* opacity) {
  bool changed = false;
  for (std::uint64_t x = x0; x <= x1; ++x) {
    float t = 0;
    if (!f.at(x, y, t)) continue;
    const float ap = smudge_clamp(d.paint_strength * t, 0, 1), ac = smudge_clamp(d.clear_strength * t, 0, 1);
    const float fc = 1.0f - (1.0f - ap) * (1.0f - ac);
    if (!(fc > 0.0f)) continue;
    float& V = cov[x];
    const float w = V + (1.0f - V) * fc;
    if (!(w > 0.00001f)) continue;
    std::uint8_t* p = color + x * 4;
    const float laid = ap * (1.0f - ac);
    for (int k = 0; k < 3; ++k) p[k] = round_byte(((1.0f - fc) * V * p[k] + laid * d.paint[k]) / w);
    opacity[x] = (laid + V * opacity[x] * (1.0f - fc)) / w;
    p[3] = round_byte(w * 255.0f);
    V = w;
    changed = true;
  }
  return changed;
}

}  // namespace

std::uint64_t smudge_copy_count(const SymmetrySettings& symmetry) { return symmetry_image_count(symmetry); }

SharedTip make_round_dab_tip(float hardness) {
  auto tip = std::make_shared<TipImage>();
  tip->width = tip->height = kSmudgeTipSide;
  tip->pixels.resize(kSmudgeTipSide * kSmudgeTipSide);
  const float n = std::max(std::min(smudge_clamp(hardness, 0, 1) * 64.0f, 63.5f), 0.0f);
  const float falloff = std::max(64.0f - n, 0.001f);
  for (std::uint64_t j = 0; j < kSmudgeTipSide; ++j) {
    for (std::uint64_t k = 0; k < kSmudgeTipSide; ++k) {
      const float dx = static_cast<float>(k) + 0.5f - 64.0f, dy = static_cast<float>(j) + 0.5f - 64.0f;
      const float d = std::sqrt(dx * dx + dy * dy);
      std::uint8_t v = 0;
      if (d <= n) {
        v = 255;
      } else if (d < 64.0f) {
        const float t = (d - n) / falloff;
        v = static_cast<std::uint8_t>(smudge_clamp((1.0f - (3.0f - 2.0f * t) * t * t) * 255.0f + 0.5f, 0, 255));
      }
      tip->pixels[j * kSmudgeTipSide + k] = v;
    }
  }
  return tip;
}

std::vector<DabRun> smudge_dab_factors(std::uint64_t job_count, float v, float a, float b, float D) {
  const float deposit = 1.0f - std::pow(1.0f - smudge_clamp(v, 0, 1), smudge_clamp(a, 0.001f, 4.0f));
  const float fade = 1.0f - std::exp2(-b / std::max(D, 1.0f));
  return {DabRun{job_count, deposit, fade}};
}

float smudge_strength(const BrushData& brush) { return brush.flow; }
float smudge_sample_share(const BrushData& brush) { return brush.mix_extra; }

void queue_smudge_dabs(SmudgeSession& session, const BrushData& brush, const SymmetrySettings& symmetry,
                       float pressure, const std::vector<Dab>& emitted,
                       const std::vector<EllipseSpacingRecord>& spacing) {
  const SharedTip tip = brush.tip ? brush.tip : (brush.extra_tips.empty() ? nullptr : brush.extra_tips.front());
  const std::uint64_t copies = std::min<std::uint64_t>(smudge_copy_count(symmetry), session.copies.size());
  if (!tip || copies == 0 || emitted.empty()) return;
  const float p = smudge_clamp(pressure, 0, 1);
  const float s = smudge_clamp(smudge_strength(brush), 0.05f, 1);
  float v = smudge_clamp((0.6f * p + 0.3f) * s, 0.05f, 0.9f);
  if (brush.mix_density > 0) v = smudge_clamp((std::min(brush.mix_density, 1.0f) + 1.0f) * v, 0.05f, 1);
  const float stretch = smudge_clamp(brush.mix_stretch, 0, 1);
  const float fade_distance = std::max(1.0f, 1.5f * brush.size * (stretch + 1.0f));

  SmudgeBatch batch;
  batch.jobs.reserve(emitted.size() * copies);
  for (const Dab& dab : emitted) {
    for (std::uint64_t j = 0; j < copies; ++j) {
      const SymmetryImage img = map_point_through_symmetry(symmetry, j, dab.x, dab.y, dab.angle);
      SmudgeDabJob job{dab, j};
      job.dab.x = img.x;
      job.dab.y = img.y;
      job.dab.angle = img.angle;
      if (img.mirrored) {
        job.dab.angle = smudge_wrap_angle(img.angle) - std::numbers::pi_v<float>;
        job.dab.flip_x = job.dab.flip_x ? 0 : 1;
      }
      batch.jobs.push_back(job);
    }
  }

  const float size_p = dab_size_for_pressure(brush, p);
  const float m = smudge_clamp(brush.size_dynamics.minimum, 0, 1);
  const float factor =
      brush.size_dynamics.by_pressure ? m + (1.0f - m) * eval_pressure_curve(brush.size_dynamics.curve, p) : 1.0f;
  const float base = std::max(1.0f, std::max(brush.size, 0.0f) * factor);
  bool usable = (brush.auto_spacing || brush.spacing < 1.0f) && !spacing.empty();
  std::uint64_t counted = 0;
  for (const EllipseSpacingRecord& r : spacing) {
    usable = usable && r.stamps > 0 && std::isfinite(r.ratio) && r.ratio > 0 && std::isfinite(r.step) && r.step > 0;
    counted += r.stamps;
  }
  if (usable && counted == emitted.size()) {
    for (const EllipseSpacingRecord& r : spacing) {
      batch.runs.push_back({r.stamps * copies, 1.0f - std::pow(1.0f - v, smudge_clamp(r.ratio, 0.001f, 4.0f)),
                            1.0f - std::exp2(-r.step / std::max(1.0f, fade_distance))});
    }
  } else {
    batch.runs = smudge_dab_factors(batch.jobs.size(), v, size_p / base, size_p, fade_distance);
  }
  batch.tip = tip;
  batch.pickup = (0.28f - 0.18f * p) * (1.0f - stretch);
  batch.paint_amount = smudge_clamp(brush.mix_amount, 0, 1);
  batch.foreground = session.foreground;
  batch.brightness = brush.mix_brightness;
  batch.perceptual = brush.perceptual_mixing;
  session.batches.push_back(std::move(batch));
}

float smudge_sample_radius(float radius, float share) {
  return smudge_clamp(std::max(radius, 0.0f) * share_factor(share), 1.5f, 512.0f);
}

std::vector<std::uint64_t> smudge_tiles_to_capture(const SmudgeSession& session) {
  const TiledImage& img = session.captured;
  const auto w = static_cast<std::int64_t>(img.width()), h = static_cast<std::int64_t>(img.height());
  std::vector<std::uint8_t> marked(img.tile_count(), 0);
  const auto mark = [&](float x, float y, float r) {
    const auto e = static_cast<std::int64_t>(std::ceil(smudge_sample_radius(r, session.sample_share)));
    const std::int64_t ix = saturating_cast<std::int64_t>(x), iy = saturating_cast<std::int64_t>(y);
    if (ix + e < 0 || iy + e < 0 || ix - e >= w || iy - e >= h) return;
    const DirtyRect box{static_cast<std::uint64_t>(std::max<std::int64_t>(ix - e, 0)),
                        static_cast<std::uint64_t>(std::max<std::int64_t>(iy - e, 0)),
                        static_cast<std::uint64_t>(std::min(ix + e, w - 1)),
                        static_cast<std::uint64_t>(std::min(iy + e, h - 1))};
    for (std::uint64_t ty = box.y0 / kScratchTileSide; ty <= box.y1 / kScratchTileSide; ++ty) {
      for (std::uint64_t tx = box.x0 / kScratchTileSide; tx <= box.x1 / kScratchTileSide; ++tx) {
        marked[ty * img.tiles_across() + tx] = 1;
      }
    }
  };
  if (session.start_points) {
    for (const SmudgeStartPoint& sp : *session.start_points) mark(sp.x, sp.y, session.radius);
  }
  for (const SmudgeBatch& b : session.batches) {
    for (const SmudgeDabJob& j : b.jobs) mark(j.dab.x, j.dab.y, j.dab.radius);
  }
  std::vector<std::uint64_t> out;
  for (std::uint64_t i = 0; i < marked.size(); ++i) {
    if (marked[i] && !img.has_tile(i)) out.push_back(i);
  }
  return out;
}

GroundSample sample_smudge_ground(const SmudgeSession& session, const StrokeScratch& scratch, float x, float y,
                                  float radius, const Rgb& fallback) {
  GroundSample none{fallback, 0, fallback, 0};
  if (session.target == SmudgeTarget::idle) return none;
  const float r = smudge_sample_radius(radius, session.sample_share);
  const std::uint64_t w = scratch.buffers.width, h = scratch.buffers.height;
  const bool with_opacity = scratch.opacity_in_use && scratch.opacity.size() == w * h;
  float sum_w = 0, sum_op = 0, sum_ag = 0;
  float sum_col[3] = {0, 0, 0}, sum_ground[3] = {0, 0, 0};
  for (const GroundPoint& gp : ground_points()) {
    const float rho = std::sqrt(gp.u) * r;
    const std::int64_t px = saturating_cast<std::int64_t>(x + gp.c * rho);
    const std::int64_t py = saturating_cast<std::int64_t>(y + gp.s * rho);
    if (px < 0 || py < 0 || static_cast<std::uint64_t>(px) >= w || static_cast<std::uint64_t>(py) >= h) continue;
    const auto ux = static_cast<std::uint64_t>(px), uy = static_cast<std::uint64_t>(py);
    static constexpr std::uint8_t kNoGround[4] = {0, 0, 0, 0};
    const std::uint8_t* g = session.captured.pixel(ux, uy);
    if (!g) g = kNoGround;
    const std::size_t at = uy * w + ux;
    const std::uint8_t* s = scratch.buffers.color.data() + at * 4;
    const float o = with_opacity ? scratch.opacity[at] : 1.0f;
    const float wt = 1.0f - gp.u, as = s[3] / 255.0f, ag = g[3] / 255.0f;
    for (int k = 0; k < 3; ++k) {
      sum_col[k] += wt * ((1.0f - as) * ag * g[k] + as * s[k]);
      sum_ground[k] += wt * ag * g[k];
    }
    sum_op += wt * ((1.0f - as) * ag + o * as);
    sum_w += wt;
    sum_ag += wt * ag;
  }
  if (!(sum_op > 0.0f)) return none;
  GroundSample out;
  for (int k = 0; k < 3; ++k) {
    out.mix_color[k] = sum_col[k] / sum_op;
    out.ground_color[k] = sum_ag > 0.0f ? sum_ground[k] / sum_ag : out.mix_color[k];
  }
  out.mix_opacity = sum_op / sum_w;
  out.ground_opacity = sum_ag / sum_w;
  return out;
}

Rgb perceptual_paint_mix(const Rgb& c, const Rgb& f, float q, float brightness) {
  return mix_lab(lab_of(c), lab_of(f), q, brightness);
}

std::optional<DirtyRect> deposit_smudge_dab(const SmudgeDeposit& d, StrokeScratch& scratch) {
  StrokeBuffers& b = scratch.buffers;
  const std::uint64_t W = b.width, H = b.height;
  const bool second = scratch.opacity_in_use && scratch.opacity.size() == W * H;
  if (!d.tip || d.tip->width == 0 || d.tip->height == 0 || d.tip->pixels.empty() || W == 0 || H == 0) {
    return std::nullopt;
  }
  if (!(d.dab.radius > 0.0f)) return std::nullopt;
  if (second ? !(d.paint_strength > 0.0f) && !(d.clear_strength > 0.0f) : !(d.paint_strength > 0.0f)) {
    return std::nullopt;
  }
  const auto [hx, hy] = tip_half_extents(*d.tip, d.dab.radius);
  const float reach = std::sqrt(hx * hx + hy * hy);
  const auto x0 = saturating_cast<std::uint64_t>(std::floor(d.dab.x - reach));
  const auto y0 = saturating_cast<std::uint64_t>(std::floor(d.dab.y - reach));
  const std::uint64_t x1 = std::min(saturating_cast<std::uint64_t>(std::ceil(d.dab.x + reach)), W - 1);
  const std::uint64_t y1 = std::min(saturating_cast<std::uint64_t>(std::ceil(d.dab.y + reach)), H - 1);
  if (x0 >= W || x1 < x0 || y1 < y0 || y0 >= H) return std::nullopt;
  const TipFrame frame{d.tip, d.dab.x, d.dab.y, hx, hy, std::sin(d.dab.angle), std::cos(d.dab.angle),
                       d.dab.flip_x != 0, d.dab.flip_y != 0};
  const std::uint64_t rows = y1 - y0 + 1;
  const std::span<float> cov(b.coverage.data() + y0 * W, rows * W);
  const std::span<std::uint8_t> color(b.color.data() + y0 * W * 4, rows * W * 4);
  bool changed = false;
  if (second) {
    const std::span<float> op(scratch.opacity.data() + y0 * W, rows * W);
    changed = dab_row_loop(
        y0, rows, x1 - x0 + 1,
        [&](std::uint64_t y, std::span<float> c, std::span<std::uint8_t> px, std::span<float> o) {
          return smudge_row_second(frame, d, y, x0, x1, c.data(), px.data(), o.data());
        },
        chunks(cov, W), chunks(color, W * 4), chunks(op, W));
  } else {
    changed = dab_row_loop(
        y0, rows, x1 - x0 + 1,
        [&](std::uint64_t y, std::span<float> c, std::span<std::uint8_t> px) {
          return smudge_row_first(frame, d, y, x0, x1, c.data(), px.data());
        },
        chunks(cov, W), chunks(color, W * 4));
  }
  if (!changed) return std::nullopt;
  return DirtyRect{x0, y0, x1, y1};
}

std::optional<DirtyRect> apply_smudge_batches(SmudgeSession& session, StrokeScratch& scratch) {
  if (auto starts = std::exchange(session.start_points, std::nullopt)) {
    for (const SmudgeStartPoint& sp : *starts) {
      if (sp.copy >= session.copies.size()) continue;
      SmudgeCopy& copy = session.copies[sp.copy];
      const GroundSample g = sample_smudge_ground(session, scratch, sp.x, sp.y, session.radius, copy.color);
      if (g.mix_opacity > 0.0f) {
        copy.color = g.mix_color;
        copy.alpha = g.ground_opacity;
        copy.loaded = true;
      } else if (session.paint_amount > 0.0f) {
        copy.color = session.foreground;
        copy.alpha = session.paint_amount;
        copy.loaded = true;
      }
    }
  }
  std::optional<DirtyRect> all_changed;
  std::vector<SmudgeBatch> batches = std::exchange(session.batches, {});
  for (const SmudgeBatch& batch : batches) {
    const SmudgeLab fg_lab = batch.perceptual ? lab_of(batch.foreground) : SmudgeLab{};
    std::optional<DirtyRect> changed;
    std::size_t run = 0;
    std::uint64_t left = batch.runs.empty() ? 0 : batch.runs[0].count;
    for (const SmudgeDabJob& job : batch.jobs) {
      while (left == 0 && run + 1 < batch.runs.size()) left = batch.runs[++run].count;
      if (left == 0) break;  // a job after the last run ends the batch
      --left;
      const DabRun& rates = batch.runs[run];
      if (job.copy >= session.copies.size()) continue;
      SmudgeCopy& copy = session.copies[job.copy];
      const GroundSample g = sample_smudge_ground(session, scratch, job.dab.x, job.dab.y, job.dab.radius, copy.color);
      if (!copy.loaded) {
        if (g.ground_opacity > 0.0f) {
          copy.color = g.mix_color;
          copy.alpha = g.ground_opacity;
        }
        copy.loaded = true;
      }
      for (int k = 0; k < 3; ++k) {
        const float t = copy.color[k] + (g.mix_color[k] - copy.color[k]) * batch.pickup;
        copy.color[k] = t + (g.ground_color[k] - t) * rates.fade;
      }
      copy.alpha = smudge_clamp(copy.alpha + (g.ground_opacity - copy.alpha) * rates.fade, 0, 1);
      const float q = batch.paint_amount;
      Rgb paint = copy.color;
      if (q != 0.0f) {
        if (batch.perceptual) {
          paint = mix_lab(lab_of(copy.color), fg_lab, q, batch.brightness);
        } else {
          for (int k = 0; k < 3; ++k) paint[k] = copy.color[k] + (batch.foreground[k] - copy.color[k]) * q;
        }
      }
      SmudgeDeposit d{job.dab, batch.tip.get(), paint, std::max(copy.alpha, q) * rates.deposit,
                      smudge_clamp(g.ground_opacity - copy.alpha, 0, 1) * rates.deposit};
      if (d.clear_strength > 0.0001f && !scratch.opacity_in_use) begin_opacity_plane(scratch);
      const std::optional<DirtyRect> box = deposit_smudge_dab(d, scratch);
      if (!box) continue;
      scratch.stroke_rect = merge_rects(scratch.stroke_rect, box);
      if (scratch.opacity_in_use) scratch.opacity_dirty = merge_rects(scratch.opacity_dirty, box);
      changed = merge_rects(changed, box);
    }
    if (changed) {
      scratch.pending_upload = merge_rects(scratch.pending_upload, changed);
      all_changed = merge_rects(all_changed, changed);
    }
  }
  return all_changed;
}

}  // namespace tamsel::paint
