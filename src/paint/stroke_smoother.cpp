#include "paint/stroke_smoother.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/panic.h"

namespace tamsel::paint {

namespace {

constexpr float kSmootherTiny = 0.000001f;

float smoother_step01(float u) { return u * u * (3.0f - 2.0f * u); }
float clamp01_nan0(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
float lerpf(float a, float b, float t) { return a + (b - a) * t; }
float len2(float x, float y) { return std::sqrt(x * x + y * y); }

void flips_for(const BrushData& b, Dab& d) {
  const uint32_t h = (std::bit_cast<uint32_t>(d.x) * 0x85EBCA6Bu) ^ (std::bit_cast<uint32_t>(d.y) >> 17);
  d.flip_x = b.random_flip_h ? static_cast<uint8_t>((h ^ (h >> 13)) & 1u) : 0;
  d.flip_y = b.random_flip_v ? static_cast<uint8_t>(((h >> 1) ^ (h >> 14)) & 1u) : 0;
}

float flow_carry(const BrushData& b, float exponent) {
  return std::pow(1.0f - clamp01_nan0(b.flow), std::clamp(exponent, 0.001f, 4.0f));
}

// The base angle of a dab before the brush's own `angle` is added.
float base_angle(const BrushData& b, float tilt_x, float tilt_y, float dir_angle) {
  if (b.tip_orientation == 2) return 0.0f;
  if (b.tip_orientation == 1 && tilt_x * tilt_x + tilt_y * tilt_y >= 1.0f) return std::atan2(tilt_y, tilt_x);
  return dir_angle;
}

}  // namespace

void StrokeSmoother::set_recording(bool on) {
  if (on) {
    if (!recording_) recording_.emplace();
  } else {
    recording_.reset();
  }
}

void StrokeSmoother::win_push_raw(const SmoothingWindowSample& s) {
  if (win_len_ == kSmoothingWindowCap) win_drop_oldest();
  window_[(win_head_ + win_len_) % kSmoothingWindowCap] = s;
  ++win_len_;
}

void StrokeSmoother::win_drop_oldest() {
  win_head_ = (win_head_ + 1) % kSmoothingWindowCap;
  --win_len_;
}

void StrokeSmoother::push_control_point(const StrokeControlPoint& p) {
  if (cp_len_ >= 4) {
    std::move(cps_.begin() + 1, cps_.begin() + static_cast<std::ptrdiff_t>(cp_len_), cps_.begin());
    cp_len_ = 3;
  }
  cps_[cp_len_++] = p;
}

float StrokeSmoother::next_random() {
  uint32_t x = random_state_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  random_state_ = x;
  return static_cast<float>(x) * 2.3283064e-10f * 2.0f - 1.0f;
}

void StrokeSmoother::push_window_sample(const BrushData& b, SmoothingWindowSample s, float dt) {
  if (win_len_ == 0) {
    s.arc = 0;
    win_push_raw(s);
    return;
  }
  SmoothingWindowSample n = newest();
  const float dx = s.x - n.x, dy = s.y - n.y;
  const float d = len2(dx, dy);
  speed_ = speed_ + 0.3f * (d / dt - speed_);
  if (d * view_scale >= 2.0f) {
    const Vec2 u{dx / d, dy / d};
    if (last_dir_valid_ && last_dir_.x * u.x + last_dir_.y * u.y < 0.26f) {
      // A sharp turn: restart the window so the corner is not rounded away.
      win_clear();
      win_push_raw(n);
    }
    last_dir_ = u;
    last_dir_valid_ = true;
  }
  if (d <= 0.0001f) {
    SmoothingWindowSample& nn = newest();
    const float arc = nn.arc;
    nn = s;
    nn.arc = arc;
    return;
  }
  s.arc = n.arc + d;
  win_push_raw(s);
  const float k = std::clamp(b.stabilizer, 0.0f, 0.95f);
  const float w = std::max(k * k * 130.0f / view_scale, 4.0f) * (b.stabilizer_speed_mode == 2 ? 2.4f : 1.25f);
  while (win_len_ > kSmoothingWindowCap || (win_len_ >= 3 && newest().arc - win_at(1).arc > w)) {
    win_drop_oldest();
  }
}

SmoothingWindowSample StrokeSmoother::smoothed(const BrushData& b) const {
  if (win_len_ == 0) panic("smoothed() with empty window");
  const SmoothingWindowSample& nw = win_at(win_len_ - 1);
  const float k = std::isnan(b.stabilizer) ? 0.0f : std::clamp(b.stabilizer, 0.0f, 0.95f);
  if (k <= 0) return nw;
  const float v = speed_ * view_scale;
  float f = 1.0f;
  if (b.stabilizer_speed_mode == 1) {
    f = 1.0f - 0.6f * smoother_step01(clamp01_nan0((v - 500.0f) / 2500.0f));
  } else if (b.stabilizer_speed_mode == 2) {
    f = 1.0f + 1.2f * smoother_step01(clamp01_nan0((300.0f - v) / 300.0f));
  }
  const float T = k * k * 130.0f * f / view_scale;
  if (!(T > 0.25f)) return nw;
  const float sigma = T / 3.0f;
  const float two_sigma2 = 2.0f * sigma * sigma;
  const float tail_c = clamp01_nan0(b.tail_aggressiveness);
  float e = 0.0f;
  float sum = 0.0f;
  float acc_f[7] = {0, 0, 0, 0, 0, 0, 0};
  for (std::size_t r = 0; r < win_len_; ++r) {
    const std::size_t i = win_len_ - 1 - r;
    const SmoothingWindowSample& s = win_at(i);
    if (tail_c > 0 && r > 0) {
      const float pi = s.pressure, pn = win_at(i + 1).pressure;
      if (std::isfinite(pi) && std::isfinite(pn) && pi > pn) e += (1.0f - clamp01_nan0(pn)) * (pi - pn) * tail_c * 12.0f * sigma;
    }
    const float dist = (nw.arc - s.arc) + e;
    const float w = std::exp(-(dist * dist) / two_sigma2);
    if (w < 0.01f) break;
    const float older_gap = i > 0 ? s.arc - win_at(i - 1).arc : 0.0f;
    const float newer_gap = r > 0 ? win_at(i + 1).arc - s.arc : 0.0f;
    const float wt = w * 0.5f * (older_gap + newer_gap);
    acc_f[0] += wt * s.tilt_x;
    acc_f[1] += wt * s.tilt_y;
    acc_f[2] += wt * s.x;
    acc_f[3] += wt * s.y;
    acc_f[4] += wt * s.pressure;
    acc_f[5] += wt * s.size_mul;
    acc_f[6] += wt * s.flow_mul;
    sum += wt;
  }
  if (!(sum > 1.1920929e-7f)) return nw;
  SmoothingWindowSample out = nw;
  out.tilt_x = acc_f[0] / sum;
  out.tilt_y = acc_f[1] / sum;
  out.x = acc_f[2] / sum;
  out.y = acc_f[3] / sum;
  out.pressure = acc_f[4] / sum;
  out.size_mul = acc_f[5] / sum;
  out.flow_mul = acc_f[6] / sum;
  return out;
}

void begin_smoothed_stroke(StrokeSmoother& s, const BrushData& b, float x, float y, float pressure,
                           std::optional<Vec2> initial_direction, std::vector<Dab>& out) {
  out.clear();
  s.spacing_records_.clear();
  if (s.stopped()) return;
  s.cp_len_ = 0;
  s.win_clear();
  if (s.recording_) s.recording_->clear();
  s.anchor_ = {x, y};
  s.anchor_valid_ = true;
  s.last_dir_valid_ = false;
  s.pending_ = {};
  s.speed_ = 0;
  s.distance_travelled_ = 0;
  s.previous_time_ = s.current_time;
  s.offset_from_last_dab_ = {0, 0};

  const SmoothingWindowSample ws{s.current_tilt_x, s.current_tilt_y, x, y, pressure,
                                 s.current_size_mul, s.current_flow_mul, 0};
  s.win_push_raw(ws);
  s.push_control_point({ws.tilt_x, ws.tilt_y, x, y, pressure, ws.size_mul, ws.flow_mul});
  if (s.recording_) s.recording_->push_back({ws.tilt_x, ws.tilt_y, s.current_time, x, y, pressure});

  s.distance_to_next_dab_ = dab_size_for_pressure(b, pressure);

  uint32_t h = std::bit_cast<uint32_t>(y) * 0x9E3779B1u;
  h ^= std::bit_cast<uint32_t>(x);
  h ^= 0x9E3779B9u;
  s.random_state_ = h == 0 ? 1u : h;

  if (b.taper_start > 0) return;

  std::optional<float> dir_angle;
  if (initial_direction && std::isfinite(initial_direction->x) && std::isfinite(initial_direction->y) &&
      initial_direction->x * initial_direction->x + initial_direction->y * initial_direction->y > 0.000001f) {
    dir_angle = std::atan2(initial_direction->y, initial_direction->x);
  }
  const float base = base_angle(b, s.current_tilt_x, s.current_tilt_y, dir_angle.value_or(0.0f));
  const float size_factor = dynamics_factor(b.size_dynamics, pressure);
  float c;
  if (!uses_elliptical_spacing(b)) {
    c = flow_carry(b, b.spacing);
  } else {
    const Vec2 dir = dir_angle ? *initial_direction : Vec2{std::cos(base), std::sin(base)};
    const SpacingStep st =
        dab_step_along_segment(b, std::max(b.size, 0.0f) * size_factor, b.roundness, dir, base + b.angle);
    s.spacing_records_.push_back({1, st.step, st.ratio});
    c = flow_carry(b, st.ratio);
  }
  const float k = b.scatter > 0 ? b.particle_size : 1.0f;
  Dab d;
  d.x = x;
  d.y = y;
  d.radius = k * s.current_size_mul * size_factor * std::max(b.size, 0.0f) * 0.5f;
  d.flow = std::min(1.0f, (1.0f - c) * s.current_flow_mul * dynamics_factor(b.flow_dynamics, pressure));
  d.hardness = b.hardness;
  d.angle = base + b.angle;
  d.roundness = b.roundness;
  d.feather = b.antialias;
  flips_for(b, d);
  out.push_back(d);
}

void add_smoothed_stroke_sample(StrokeSmoother& s, const BrushData& b, float x, float y, float pressure,
                                std::vector<Dab>& out) {
  out.clear();
  s.spacing_records_.clear();
  if (s.stopped()) return;

  Vec2 p{x, y};
  const float pull = std::max(b.stabilizer_delay, 0.0f) / std::max(s.view_scale, 0.000001f);
  if (std::isfinite(pull) && pull > 0) {
    if (!s.anchor_valid_) {
      s.anchor_ = p;
      s.anchor_valid_ = true;
    }
    const float dx = x - s.anchor_.x, dy = y - s.anchor_.y;
    const float d = len2(dx, dy);
    if (d > pull) {
      const float t = (d - pull) / d;
      s.anchor_ = {s.anchor_.x + dx * t, s.anchor_.y + dy * t};
    }
    p = s.anchor_;
  }

  const SmoothingWindowSample sample{s.current_tilt_x, s.current_tilt_y, p.x, p.y, pressure,
                                     s.current_size_mul, s.current_flow_mul, 0};
  if (s.win_len_ == 0) {
    s.win_push_raw(sample);
  } else {
    float dt = static_cast<float>(s.current_time - s.previous_time_);
    s.previous_time_ = s.current_time;
    if (!(std::isfinite(dt) && dt > 0.00001f && dt < 0.5f)) dt = 1.0f / 120.0f;
    if (!s.spike_filter) {
      s.push_window_sample(b, sample, dt);
    } else {
      const SmoothingWindowSample& nw = s.newest();
      const float j = len2(p.x - nw.x, p.y - nw.y) * s.view_scale;
      if (j <= 200.0f || j / dt <= 25000.0f) {
        s.pending_.valid = false;
        s.push_window_sample(b, sample, dt);
      } else {
        bool real_jump = false;
        if (s.pending_.valid) {
          const float q = len2(p.x - s.pending_.x, p.y - s.pending_.y) * s.view_scale;
          real_jump = q <= std::max(0.35f * j, 150.0f);
        }
        if (real_jump) {
          const auto pd = s.pending_;
          s.pending_.valid = false;
          s.push_window_sample(
              b, {pd.tilt_x, pd.tilt_y, pd.x, pd.y, pd.pressure, pd.size_mul, pd.flow_mul, 0}, pd.dt);
          s.push_window_sample(b, sample, dt);
        } else {
          s.pending_ = {true, sample.tilt_x, sample.tilt_y, p.x, p.y, pressure, sample.size_mul, sample.flow_mul,
                        dt};
          return;
        }
      }
    }
  }

  const SmoothingWindowSample sm = s.smoothed(b);
  s.push_control_point({sm.tilt_x, sm.tilt_y, sm.x, sm.y, sm.pressure, sm.size_mul, sm.flow_mul});
  if (s.recording_) {
    if (s.recording_->size() > kRecordingCap - 1) {
      s.recording_.reset();
    } else {
      s.recording_->push_back({sm.tilt_x, sm.tilt_y, s.current_time, sm.x, sm.y, sm.pressure});
    }
  }
  s.emit_segment(b, out);
}

void StrokeSmoother::emit_segment(const BrushData& b, std::vector<Dab>& out) {
  if (cp_len_ < 3) return;
  const std::size_t n = cp_len_;
  const StrokeControlPoint& c1 = cps_[n - 3];
  const StrokeControlPoint& c2 = cps_[n - 2];
  const StrokeControlPoint& c0 = n >= 4 ? cps_[n - 4] : c1;
  const StrokeControlPoint& c3 = cps_[n - 1];
  const Vec2 p0{c0.x, c0.y}, p1{c1.x, c1.y}, p2{c2.x, c2.y}, p3{c3.x, c3.y};
  const float t1 = std::max(std::sqrt(len2(p1.x - p0.x, p1.y - p0.y)), 0.0001f);
  const float t2 = t1 + std::max(std::sqrt(len2(p2.x - p1.x, p2.y - p1.y)), 0.0001f);
  const float t3 = t2 + std::max(std::sqrt(len2(p3.x - p2.x, p3.y - p2.y)), 0.0001f);
  const Vec2 start = catmull_rom_point_at(p0, p1, p2, p3, t1, t2, t3, t1);
  const BezierPiece bez = catmull_rom_segment_bezier(p0, p1, p2, p3, t1, t2, t3, start);

  const DynamicsChange change =
      dab_dynamics_changed(b, {c1.tilt_x, c1.tilt_y, c1.pressure, c1.size_mul, c1.flow_mul},
                           {c2.tilt_x, c2.tilt_y, c2.pressure, c2.size_mul, c2.flow_mul});
  CurveFlattener flat;
  flat.reset(bez, change.dynamics_vary, change.shape_varies);

  const float v = speed_ * view_scale;
  const float sv = smoother_step01(clamp01_nan0(v / 2000.0f));
  const float k_size = b.size_dynamics.speed > 0 ? 1.0f - 0.6f * b.size_dynamics.speed * sv : 1.0f;
  const float k_flow = b.flow_dynamics.speed > 0 ? 1.0f - 0.6f * b.flow_dynamics.speed * sv : 1.0f;
  const bool tilt_active = b.size_dynamics.tilt > 0 || b.flow_dynamics.tilt > 0 || b.roundness_dynamics.tilt > 0;
  const uint32_t stamps = b.scatter > 0 ? std::max<uint32_t>(b.scatter_count, 1) : 1;
  const bool elliptical = uses_elliptical_spacing(b);
  const float size = std::max(b.size, 0.0f);

  struct Attr {
    float p, tx, ty, size_mul, flow_mul;
  };
  auto attr_at = [&](float u) {
    return Attr{lerpf(c1.pressure, c2.pressure, u), lerpf(c1.tilt_x, c2.tilt_x, u), lerpf(c1.tilt_y, c2.tilt_y, u),
                lerpf(c1.size_mul, c2.size_mul, u), lerpf(c1.flow_mul, c2.flow_mul, u)};
  };
  auto tau_of = [&](const Attr& a) { return tilt_active ? std::min(1.0f, len2(a.tx, a.ty) / 60.0f) : 0.0f; };
  auto tilt_reduce = [](float amount, float tau) { return amount > 0 ? std::max(0.0f, 1.0f - amount * tau) : 1.0f; };
  auto roundness_at = [&](const Attr& a) {
    const float tau = tau_of(a);
    return std::clamp(tilt_reduce(b.roundness_dynamics.tilt, tau) * dynamics_factor(b.roundness_dynamics, a.p) *
                          b.roundness,
                      0.05f, 1.0f);
  };

  // Places the stamps of one dab position at segment parameter u.
  auto place = [&](Vec2 pos, float u, float chord_angle, float dist_along, float exponent) {
    const Attr a = attr_at(u);
    const float tau = tau_of(a);
    const float base = base_angle(b, a.tx, a.ty, chord_angle);
    const float size_factor = dynamics_factor(b.size_dynamics, a.p);
    const float flow_factor = dynamics_factor(b.flow_dynamics, a.p) * k_flow;
    const float round1 = roundness_at(a);
    const float g = b.taper_start > 0 ? smoother_step01(clamp01_nan0(dist_along / b.taper_start)) * k_size : k_size;
    const float size_tilt = b.size_dynamics.tilt > 0 ? 1.0f + b.size_dynamics.tilt * tau : 1.0f;
    const float size_mul = size_tilt * g * a.size_mul;
    const float flow_mul = tilt_reduce(b.flow_dynamics.tilt, tau) * flow_factor * a.flow_mul;
    const float c = flow_carry(b, exponent);
    for (uint32_t i = 0; i < stamps; ++i) {
      if (i == 0 && stopped()) return false;
      Vec2 off{0, 0};
      if (b.scatter > 0) {
        float ra = next_random();
        float rb = next_random();
        if (b.scatter_deviation > 0) {
          const float e = 1.0f + 3.0f * b.scatter_deviation;
          ra = std::copysign(std::pow(std::fabs(ra), e), ra);
          rb = std::copysign(std::pow(std::fabs(rb), e), rb);
        }
        off = {ra * b.scatter * size_factor * size, rb * b.scatter * size_factor * size};
      }
      const float jitter = next_random() * b.angle_jitter * 3.14159265f;
      float js = 1.0f;
      if (b.size_dynamics.random > 0) js = std::max(0.05f, 1.0f + next_random() * b.size_dynamics.random);
      float round = round1;
      if (b.roundness_dynamics.random > 0) {
        const float r = next_random();
        round = std::max(0.05f, (1.0f - (0.5f * r + 0.5f) * b.roundness_dynamics.random) * round1);
      }
      float jf = 1.0f;
      if (b.flow_dynamics.random > 0) jf = std::max(0.0f, 1.0f + next_random() * b.flow_dynamics.random);
      Dab d;
      d.x = pos.x + off.x;
      d.y = pos.y + off.y;
      d.radius = js * size_mul * (b.scatter > 0 ? b.particle_size : 1.0f) * size_factor * size * 0.5f;
      d.flow = std::min(1.0f, jf * flow_mul * (1.0f - c));
      d.hardness = b.hardness;
      d.angle = jitter + base + b.angle;
      d.roundness = round;
      d.feather = b.antialias;
      flips_for(b, d);
      out.push_back(d);
    }
    return true;
  };

  Vec2 a = bez.start;
  float ta = 0.0f;
  while (auto fp = next_flattened_point(flat)) {
    if (stopped()) return;
    const Vec2 q = fp->point;
    const float tq = fp->t;
    const Vec2 chord{q.x - a.x, q.y - a.y};
    const float len = len2(chord.x, chord.y);
    if (!std::isfinite(len) || len < kSmootherTiny) {
      a = q;
      ta = tq;
      continue;
    }
    const float chord_angle = std::atan2(chord.y, chord.x);
    const Attr a_end = attr_at(tq);
    const float piece_angle = base_angle(b, a_end.tx, a_end.ty, chord_angle) + b.angle;
    if (!elliptical) {
      float r = distance_to_next_dab_;
      while (r <= len) {
        const float f = r / len;
        const float u = lerpf(ta, tq, f);
        if (!place({a.x + chord.x * f, a.y + chord.y * f}, u, chord_angle, distance_travelled_ + r, b.spacing)) {
          return;
        }
        r += dab_size_for_pressure(b, attr_at(u).p);
      }
      distance_to_next_dab_ = r - len;
    } else {
      float f = 0.0f;
      while (f < 1.0f) {
        const Attr aw = attr_at(lerpf(ta, tq, f));
        const Vec2 rest{chord.x * (1 - f), chord.y * (1 - f)};
        const auto lambda = ellipse_exit_fraction(b, size * dynamics_factor(b.size_dynamics, aw.p), roundness_at(aw),
                                                  piece_angle, offset_from_last_dab_, rest);
        if (!lambda) {
          offset_from_last_dab_ = {offset_from_last_dab_.x + rest.x, offset_from_last_dab_.y + rest.y};
          break;
        }
        const float nf = f + (1 - f) * *lambda;
        if (!(nf > f) && *lambda > 0) break;  // no progress left in float precision
        f = nf;
        const float u = lerpf(ta, tq, f);
        const Attr ad = attr_at(u);
        const SpacingStep st = dab_step_along_segment(b, size * dynamics_factor(b.size_dynamics, ad.p),
                                                      roundness_at(ad), chord, piece_angle);
        offset_from_last_dab_ = {0, 0};
        spacing_records_.push_back({stamps, st.step, st.ratio});
        if (!place({a.x + chord.x * f, a.y + chord.y * f}, u, chord_angle, distance_travelled_ + f * len, st.ratio)) {
          return;
        }
      }
    }
    distance_travelled_ += len;
    a = q;
    ta = tq;
  }
}

void StrokeSmoother::emit_tail(const BrushData& b, Vec2 end, float tail_pressure, std::vector<Dab>& out) {
  const float v = speed_ * view_scale;
  const float L = b.taper_end / view_scale * smoother_step01(clamp01_nan0((v - 150.0f) / 1500.0f));
  if (!std::isfinite(L) || L < 0.75f) return;
  if (cp_len_ < 2) return;
  std::optional<Vec2> from;
  for (std::size_t i = cp_len_ - 1; i-- > 0;) {
    const float dx = end.x - cps_[i].x, dy = end.y - cps_[i].y;
    if (dx * dx + dy * dy > 0.0001f) {
      from = Vec2{cps_[i].x, cps_[i].y};
      break;
    }
  }
  if (!from) return;
  const float dl = len2(end.x - from->x, end.y - from->y);
  const Vec2 dir{(end.x - from->x) / dl, (end.y - from->y) / dl};
  const float angle = base_angle(b, current_tilt_x, current_tilt_y, std::atan2(dir.y, dir.x)) + b.angle;
  const float F = current_flow_mul * dynamics_factor(b.flow_dynamics, tail_pressure);
  const float size_factor = dynamics_factor(b.size_dynamics, tail_pressure);
  const float size = std::max(b.size, 0.0f);

  auto emit = [&](float d, float diameter, float exponent) {
    Dab dab;
    dab.x = end.x + d * dir.x;
    dab.y = end.y + d * dir.y;
    dab.radius = diameter / 2;
    dab.flow = std::min(1.0f, (1.0f - flow_carry(b, exponent)) * F);
    dab.hardness = b.hardness;
    dab.angle = angle;
    dab.roundness = b.roundness;
    dab.feather = b.antialias;
    flips_for(b, dab);
    out.push_back(dab);
  };

  if (!uses_elliptical_spacing(b)) {
    float d = std::max(distance_to_next_dab_, 0.0f);
    while (d < L) {
      if (stopped()) return;
      const float k = (1 - d / L) * current_size_mul;
      const float diameter = size_factor * size * k;
      if (!(diameter >= 0.15f)) return;
      emit(d, diameter, b.spacing);
      d += std::max(diameter * b.spacing, 0.5f);
    }
    return;
  }
  float d = 0;
  for (int count = 0; count < 65536 && d < L; ++count) {
    if (stopped()) return;
    float k = std::max(0.0f, 1 - d / L) * current_size_mul;
    float diameter = size_factor * size * k;
    if (!(diameter >= 0.15f)) return;
    const Vec2 move{(L - d) * dir.x, (L - d) * dir.y};
    const auto lambda = ellipse_exit_fraction(b, diameter, b.roundness, angle, offset_from_last_dab_, move);
    if (!lambda) {
      offset_from_last_dab_ = {offset_from_last_dab_.x + move.x, offset_from_last_dab_.y + move.y};
      return;
    }
    d += (L - d) * *lambda;
    k = std::max(0.0f, 1 - d / L) * current_size_mul;
    diameter = size_factor * size * k;
    if (!(diameter >= 0.15f)) return;
    const SpacingStep st = dab_step_along_segment(b, diameter, b.roundness, dir, angle);
    spacing_records_.push_back({1, st.step, st.ratio});
    emit(d, diameter, st.ratio);
    offset_from_last_dab_ = {0, 0};
  }
}

void finish_smoothed_stroke(StrokeSmoother& s, const BrushData& b, float x, float y, float pressure,
                            std::vector<Dab>& out) {
  out.clear();
  s.spacing_records_.clear();
  if (s.stopped()) return;
  Vec2 end{x, y};
  float tail_pressure = pressure;
  if (s.win_len_ > 0) {
    tail_pressure = s.newest().pressure;
    if (s.spike_filter) end = {s.newest().x, s.newest().y};
  }
  s.push_control_point({s.current_tilt_x, s.current_tilt_y, end.x, end.y, pressure, s.current_size_mul,
                        s.current_flow_mul});
  s.emit_segment(b, out);
  const StrokeControlPoint last = s.cps_[s.cp_len_ - 1];
  s.push_control_point(last);
  s.emit_segment(b, out);
  if (b.taper_end > 0 && !s.stopped()) s.emit_tail(b, end, tail_pressure, out);
}

}  // namespace tamsel::paint
