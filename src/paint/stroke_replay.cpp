#include "paint/stroke_replay.h"

#include <algorithm>
#include <cmath>

#include "paint/dab_generation.h"
#include "paint/symmetry.h"

namespace tamsel::paint {

namespace {

// The offset from the first point to the first later one that is finite and
// longer than 0.001 px.
std::optional<Vec2> replay_initial_direction(const std::vector<document::VPoint>& points) {
  for (std::size_t i = 1; i < points.size(); ++i) {
    const float dx = points[i].x - points[0].x, dy = points[i].y - points[0].y;
    if (std::isfinite(dx) && std::isfinite(dy) && dx * dx + dy * dy > 1e-6f) return Vec2{dx, dy};
  }
  return std::nullopt;
}

void feed_replay_point(StrokeSmoother& s, const document::VPoint& p) {
  s.current_tilt_x = p.tilt_x;
  s.current_tilt_y = p.tilt_y;
  s.current_time = p.time;
  s.current_size_mul = std::max(p.width, 0.0f);
  s.current_flow_mul = std::clamp(p.opacity, 0.0f, 4.0f);
}

}  // namespace

StrokeSample stroke_sample_of(const document::VPoint& p) { return {p.tilt_x, p.tilt_y, p.time, p.x, p.y, p.pressure}; }

BrushData replay_brush_of(const document::VectorStroke& stroke) {
  BrushData b = stroke.brush ? *stroke.brush : default_brush();
  if (!stroke.start_flag) b.taper_start = 0;
  if (!stroke.end_flag) b.taper_end = 0;
  return b;
}

std::optional<DirtyRect> replay_layer_stroke(const document::VectorStroke& stroke, StrokeBuffers& buffers) {
  const std::vector<document::VPoint>& pts = stroke.points;
  if (pts.empty() || buffers.height == 0) return std::nullopt;
  const BrushData brush = replay_brush_of(stroke);
  StrokeState state;
  const std::uint32_t color =
      seed_stroke_state(brush, stroke_sample_of(pts.front()), stroke.color[0], stroke.color[1], stroke.color[2], state);
  StrokeSmoother smoother;
  smoother.current_time = std::nan("");
  smoother.view_scale = std::clamp(std::isnan(stroke.view_scale) ? 1.0f : stroke.view_scale, 0.05f, 32.0f);
  const SymmetrySettings no_symmetry;
  const RegionSink no_sink;
  std::vector<Dab> dabs;
  const auto stamp = [&] { generate_stroke_dabs(no_sink, brush, color, dabs, no_symmetry, buffers, state); };
  // A closed stroke of more than two points returns to its first point.
  const std::size_t n = pts.size() + (stroke.closed && pts.size() > 2 ? 1 : 0);
  const auto point = [&](std::size_t i) -> const document::VPoint& { return pts[i % pts.size()]; };
  feed_replay_point(smoother, pts.front());
  begin_smoothed_stroke(smoother, brush, pts.front().x, pts.front().y, pts.front().pressure,
                        replay_initial_direction(pts), dabs);
  stamp();
  for (std::size_t i = 1; i + 1 < n; ++i) {
    feed_replay_point(smoother, point(i));
    add_smoothed_stroke_sample(smoother, brush, point(i).x, point(i).y, point(i).pressure, dabs);
    stamp();
  }
  const document::VPoint& last = point(n - 1);
  feed_replay_point(smoother, last);
  finish_smoothed_stroke(smoother, brush, last.x, last.y, last.pressure, dabs);
  stamp();
  return state.dirty;
}

std::array<float, 4> vector_stroke_bounds(std::span<const document::VPoint> points, const BrushData& brush,
                                          float view_scale) {
  if (points.empty()) return {0, 0, 0, 0};
  std::array<float, 4> r{points[0].x, points[0].y, points[0].x, points[0].y};
  float widest = 0.01f;
  for (const document::VPoint& p : points) {
    r[0] = std::min(r[0], p.x), r[1] = std::min(r[1], p.y);
    r[2] = std::max(r[2], p.x), r[3] = std::max(r[3], p.y);
    widest = std::max(widest, p.width);
  }
  const float size = std::max(brush.size, 1.0f);
  // Dabs reach beyond the line by their radius (grown by the size jitter and,
  // for scattering brushes, the particle size), by the scatter offset and by
  // the end shaping's length in screen pixels.
  const float scatter = std::max(brush.scatter, 0.0f);
  const float jitter = std::max(brush.size_dynamics.random, 0.0f);
  const float particle = brush.scatter > 0 ? std::max(brush.particle_size - 1.0f, 0.0f) : 0.0f;
  const float margin = 2.0f + std::max(brush.taper_end, 0.0f) / std::clamp(view_scale, 0.05f, 32.0f) +
                       scatter * size + 0.75f * size * widest * (1.0f + jitter) * (1.0f + particle);
  return {r[0] - margin, r[1] - margin, r[2] + margin, r[3] + margin};
}

std::vector<document::VPoint> shape_outline_stroke_points(std::span<const Vec2> p, bool closed) {
  std::vector<document::VPoint> out;
  const std::size_t n = p.size();
  if (n == 0) return out;
  float s = 0;
  const auto emit = [&](Vec2 at) {
    document::VPoint v;
    v.x = at.x, v.y = at.y;
    v.time = s / 600.0f;
    out.push_back(v);
  };
  const std::size_t segments = closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const Vec2 a = p[i], b = p[(i + 1) % n];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (!(len >= 0.001f)) continue;
    if (closed || i > 0) {
      const Vec2 before = p[(i + n - 1) % n];
      const float ix = a.x - before.x, iy = a.y - before.y;
      const float in_len = std::sqrt(ix * ix + iy * iy);
      if (in_len > 0.001f && (ix * dx + iy * dy) / (in_len * len) < 0.96f) emit(a);
    }
    const std::size_t parts = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(len / 4.0f)));
    const float start = s;
    for (std::size_t k = 0; k < parts; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(parts);
      s = start + len * t;
      emit({a.x + dx * t, a.y + dy * t});
    }
    s = start + len;
  }
  if (!closed) emit(p[n - 1]);
  return out;
}

}  // namespace tamsel::paint
