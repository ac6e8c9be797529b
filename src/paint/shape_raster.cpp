#include "paint/shape_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "document/gradient.h"
#include "paint/color_jitter.h"
#include "paint/stamp_kernels.h"
#include "paint/stroke_random.h"

namespace tamsel::paint {

namespace {

void put_shape_pixel(std::span<std::uint8_t> rgba, std::uint64_t width, std::uint64_t x, std::uint64_t y,
                     settings::RgbColor c) {
  std::uint8_t* p = &rgba[(y * width + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = 255;
}

// The pixels of `clip` whose centres lie in [lo, hi] along one axis.
bool shape_centre_span(float lo, float hi, std::uint64_t clip0, std::uint64_t clip1, std::uint64_t& first,
                       std::uint64_t& last) {
  if (!(lo <= hi)) return false;
  const float f = std::ceil(lo - 0.5f), l = std::floor(hi - 0.5f);
  if (!(l >= 0.0f) || !(f <= l)) return false;
  first = std::max<std::uint64_t>(clip0, f > 0.0f ? static_cast<std::uint64_t>(f) : 0);
  last = std::min<std::uint64_t>(clip1, l < 1.8e19f ? static_cast<std::uint64_t>(l) : clip1);
  return first <= last;
}

}  // namespace

std::optional<PixelRect> shape_preview_region(Vec2 a, Vec2 b, float line_width, std::uint64_t width,
                                              std::uint64_t height) {
  return grown_canvas_rect(a, b, std::max(line_width, 8.0f) + 8.0f, width, height);
}

std::optional<PixelRect> grown_canvas_rect(Vec2 a, Vec2 b, float t, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  const float x0 = std::min(a.x, b.x) - t, y0 = std::min(a.y, b.y) - t;
  const float x1 = std::max(a.x, b.x) + t, y1 = std::max(a.y, b.y) + t;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
  if (x1 < 0.0f || y1 < 0.0f || x0 >= static_cast<float>(width) || y0 >= static_cast<float>(height)) {
    return std::nullopt;
  }
  const auto clamp_to = [](float v, std::uint64_t limit) {
    return static_cast<std::uint64_t>(std::clamp(std::floor(v), 0.0f, static_cast<float>(limit - 1)));
  };
  return PixelRect{clamp_to(x0, width), clamp_to(y0, height), clamp_to(x1, width), clamp_to(y1, height)};
}

void raster_rectangle(std::span<std::uint8_t> rgba, std::uint64_t width, PixelRect clip, Vec2 a, Vec2 b,
                      float line_width, bool filled, settings::RgbColor color) {
  const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  const float w = std::max(line_width, 1.0f);
  std::uint64_t px0, px1, py0, py1;
  if (!shape_centre_span(x0, x1, clip.x0, clip.x1, px0, px1) || !shape_centre_span(y0, y1, clip.y0, clip.y1, py0, py1)) {
    return;
  }
  for (std::uint64_t py = py0; py <= py1; ++py) {
    const float yc = static_cast<float>(py) + 0.5f;
    const bool whole = filled || yc - y0 < w || y1 - yc < w;
    for (std::uint64_t px = px0; px <= px1; ++px) {
      const float xc = static_cast<float>(px) + 0.5f;
      if (whole || xc - x0 < w || x1 - xc < w) put_shape_pixel(rgba, width, px, py, color);
    }
  }
}

void raster_ellipse(std::span<std::uint8_t> rgba, std::uint64_t width, PixelRect clip, Vec2 a, Vec2 b,
                    float line_width, bool filled, settings::RgbColor color) {
  const float rx = std::abs(b.x - a.x) / 2.0f, ry = std::abs(b.y - a.y) / 2.0f;
  if (!(rx >= 0.5f) || !(ry >= 0.5f)) return;
  const float cx = (a.x + b.x) / 2.0f, cy = (a.y + b.y) / 2.0f;
  const float w = std::max(line_width, 1.0f);
  const float irx = std::max(rx - w, 0.0f), iry = std::max(ry - w, 0.0f);
  const bool solid = filled || irx == 0.0f || iry == 0.0f;
  std::uint64_t px0, px1, py0, py1;
  if (!shape_centre_span(cx - rx, cx + rx, clip.x0, clip.x1, px0, px1) ||
      !shape_centre_span(cy - ry, cy + ry, clip.y0, clip.y1, py0, py1)) {
    return;
  }
  for (std::uint64_t py = py0; py <= py1; ++py) {
    const float dy = static_cast<float>(py) + 0.5f - cy;
    for (std::uint64_t px = px0; px <= px1; ++px) {
      const float dx = static_cast<float>(px) + 0.5f - cx;
      const float u = dx / rx, v = dy / ry;
      if (u * u + v * v > 1.0f) continue;
      if (!solid) {
        const float iu = dx / irx, iv = dy / iry;
        if (!(iu * iu + iv * iv > 1.0f)) continue;
      }
      put_shape_pixel(rgba, width, px, py, color);
    }
  }
}

std::array<Vec2, 4> straight_cubic_points(Vec2 start, Vec2 end) {
  const Vec2 d{end.x - start.x, end.y - start.y};
  return {start, Vec2{start.x + d.x / 3.0f, start.y + d.y / 3.0f},
          Vec2{start.x + 2.0f * d.x / 3.0f, start.y + 2.0f * d.y / 3.0f}, end};
}

std::vector<Vec2> closed_shape_points(bool ellipse, Vec2 a, Vec2 b) {
  const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  if (!(x1 - x0 >= 2.0f) && !(y1 - y0 >= 2.0f)) return {};
  if (!ellipse) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const float rx = (x1 - x0) / 2.0f, ry = (y1 - y0) / 2.0f;
  const float cx = x0 + rx, cy = y0 + ry;
  const double tau = 2.0 * std::numbers::pi;
  const double count = std::ceil(static_cast<double>(std::max({rx, ry, 1.0f})) * tau / 6.0);
  const auto n = static_cast<std::size_t>(std::clamp(count, 16.0, 256.0));
  std::vector<Vec2> points;
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = static_cast<double>(i) / static_cast<double>(n) * tau;
    points.push_back({cx + rx * static_cast<float>(std::cos(angle)), cy + ry * static_cast<float>(std::sin(angle))});
  }
  return points;
}

GradientRamp gradient_tool_ramp(const settings::ToolGradient& gradient, settings::RgbColor main) {
  std::vector<document::GradientStop> stops;
  stops.reserve(gradient.stops.size());
  for (const settings::ToolGradientStop& s : gradient.stops) {
    stops.push_back({s.pos, {s.color.r, s.color.g, s.color.b, s.alpha}, static_cast<std::uint8_t>(s.use_main ? 1 : 0)});
  }
  GradientRamp ramp{};
  const document::Rgb8 m{main.r, main.g, main.b};
  for (std::size_t i = 0; i < 256; ++i) {
    const float f = static_cast<float>(i) / 255.0f;
    const document::Rgba8 c = document::sample_gradient_stops(stops, gradient.reverse ? 1.0f - f : f, m);
    ramp[i * 4] = c.r;
    ramp[i * 4 + 1] = c.g;
    ramp[i * 4 + 2] = c.b;
    ramp[i * 4 + 3] = c.a;
  }
  return ramp;
}

std::uint32_t polyline_jitter_seed(std::span<const Vec2> points) {
  if (points.empty()) return 1;
  const std::uint32_t s = std::bit_cast<std::uint32_t>(points.back().y) * 0x9e3779b1u ^
                          std::bit_cast<std::uint32_t>(points.front().x);
  const std::uint32_t seed = s ^ 0x9e3779b9u;
  return seed == 0 ? 1 : seed;
}

std::optional<DirtyRect> stroke_polyline(const PolylineTarget& target, std::span<const Vec2> points, bool closed,
                                         float line_width, const BrushData& brush, settings::RgbColor color) {
  if (points.size() < 2) return std::nullopt;
  const PixelRect& r = target.region;
  const std::uint64_t rw = r.x1 - r.x0 + 1, rh = r.y1 - r.y0 + 1;
  if (target.color.size() < rw * rh * 4 || target.coverage.size() < rw * rh) return std::nullopt;
  const float diameter = std::max(line_width, 1.0f);
  std::uint32_t random = polyline_jitter_seed(points);
  const float ox = static_cast<float>(r.x0), oy = static_cast<float>(r.y0);

  std::vector<StampJob> jobs;
  const auto add_dab = [&](Vec2 at, float angle) {
    std::uint32_t packed = pack_rgb(color.r, color.g, color.b);
    const std::array<float, 3> randoms{to_signed_unit(xorshift(random)), to_signed_unit(xorshift(random)),
                                       to_signed_unit(xorshift(random))};
    packed = jitter_brush_color(packed, brush.stroke_color_jitter, randoms);
    Dab d;
    // The target is the region's own buffers: dabs move into its coordinates.
    d.x = at.x - ox;
    d.y = at.y - oy;
    d.radius = diameter / 2.0f;
    d.flow = std::clamp(brush.flow, 0.0f, 1.0f);
    d.hardness = brush.hardness;
    d.angle = angle;
    d.roundness = brush.roundness;
    d.r = static_cast<std::uint8_t>(packed);
    d.g = static_cast<std::uint8_t>(packed >> 8);
    d.b = static_cast<std::uint8_t>(packed >> 16);
    jobs.push_back({d, brush.tip ? brush.tip.get() : nullptr});
  };
  const std::size_t segments = closed ? points.size() : points.size() - 1;
  float last_angle = brush.angle;
  for (std::size_t i = 0; i < segments; ++i) {
    const Vec2 a = points[i], b = points[(i + 1) % points.size()];
    const Vec2 v{b.x - a.x, b.y - a.y};
    const float len = std::hypot(v.x, v.y);
    if (!(len >= 0.001f) || !std::isfinite(len)) continue;
    const float angle = std::atan2(v.y, v.x) + brush.angle;
    last_angle = angle;
    const SpacingStep step = dab_step_along_segment(brush, diameter, brush.roundness, v, angle);
    // A step below half a pixel adds nothing visible and could run for ever.
    const float spacing = std::max(std::isfinite(step.step) ? step.step : diameter, 0.5f);
    for (float t = 0.0f; t < len; t += spacing) add_dab({a.x + v.x * t / len, a.y + v.y * t / len}, angle);
  }
  if (!closed) add_dab(points.back(), last_angle);

  StampContext ctx;
  ctx.width = rw;
  ctx.height = rh;
  ctx.paper_texture = brush.paper_texture;
  ctx.dual_tip = brush.dual_tip;
  ctx.texture_rotation = brush.texture_rotation;
  ctx.paper_grain = brush.paper_grain;
  ctx.r = color.r;
  ctx.g = color.g;
  ctx.b = color.b;
  ctx.per_stamp_jitter = 1;
  ctx.darken_overlap = brush.darken_overlap ? 1 : 0;
  const StampTarget st{target.coverage.data(), target.color.data(), rw, rh, rw, rw * 4};
  std::optional<DirtyRect> local = stamp_dab_batch(jobs, ctx, st);
  if (!local) return std::nullopt;
  return DirtyRect{local->x0 + r.x0, local->y0 + r.y0, local->x1 + r.x0, local->y1 + r.y0};
}

}  // namespace tamsel::paint
