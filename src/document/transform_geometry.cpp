#include "document/transform_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsel::document {

namespace {

using Point = std::array<float, 2>;

Point rotate_by(Point v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c * v[0] - s * v[1], s * v[0] + c * v[1]};
}

float box_edge(std::uint64_t v) { return static_cast<float>(v); }

// A value raised in magnitude to at least `floor`, keeping its sign (0 counts as positive).
float at_least_magnitude(float v, float floor) {
  if (std::fabs(v) >= floor) return v;
  return std::signbit(v) ? -floor : floor;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

Quad content_box_quad(const TransformGeometry& g) {
  const float x0 = box_edge(g.content_bounds[0]), y0 = box_edge(g.content_bounds[1]);
  const float x1 = box_edge(saturating_add(g.content_bounds[2], 1)), y1 = box_edge(saturating_add(g.content_bounds[3], 1));
  return {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}};
}

std::array<float, 2> affine_transform_point(const TransformGeometry& g, std::array<float, 2> p) {
  const Point scaled{(p[0] - g.pivot[0]) * g.scale[0], (p[1] - g.pivot[1]) * g.scale[1]};
  const Point r = rotate_by(scaled, g.rotation);
  return {r[0] + g.pivot[0] + g.offset[0], r[1] + g.pivot[1] + g.offset[1]};
}

Quad transform_session_quad(const TransformGeometry& g) {
  if (g.shape == TransformShape::quad) return g.corners;
  Quad q = content_box_quad(g);
  for (Point& p : q) p = affine_transform_point(g, p);
  return q;
}

std::optional<Projective> destination_to_box_projective(const TransformGeometry& g) {
  if (g.shape != TransformShape::quad) return std::nullopt;
  const Quad box = content_box_quad(g);
  if (!quad_to_quad_projective(box, g.corners)) return std::nullopt;
  return quad_to_quad_projective(g.corners, box);
}

std::optional<PixelRect> transform_destination_bounds(std::uint32_t width, std::uint32_t height,
                                                        const TransformGeometry& g) {
  if (width == 0 || height == 0) return std::nullopt;
  std::optional<Projective> forward;
  if (g.shape == TransformShape::quad && destination_to_box_projective(g)) {
    forward = quad_to_quad_projective(content_box_quad(g), g.corners);
  }
  const float left = std::max(box_edge(g.content_bounds[0]) - 1.0f, g.source_rect[0]);
  const float top = std::max(box_edge(g.content_bounds[1]) - 1.0f, g.source_rect[1]);
  const float right = std::min(box_edge(saturating_add(g.content_bounds[2], 2)), g.source_rect[0] + g.source_rect[2]);
  const float bottom = std::min(box_edge(saturating_add(g.content_bounds[3], 2)), g.source_rect[1] + g.source_rect[3]);
  const PixelRect whole{0, 0, width - 1u, height - 1u};
  float lo_x = std::numeric_limits<float>::infinity(), lo_y = lo_x;
  float hi_x = -lo_x, hi_y = -lo_x;
  int positive = 0, negative = 0;
  for (const Point& p : {Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}}) {
    Point q;
    if (forward) {
      const Projective& m = *forward;
      const float x = m[0] * p[0] + m[1] * p[1] + m[2];
      const float y = m[3] * p[0] + m[4] * p[1] + m[5];
      const float w = m[6] * p[0] + m[7] * p[1] + m[8];
      if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w)) return whole;
      if (w > 1e-6f) ++positive;
      if (w < -1e-6f) ++negative;
      q = {x / w, y / w};
    } else {
      q = affine_transform_point(g, p);
      ++positive;
    }
    if (!std::isfinite(q[0]) || !std::isfinite(q[1])) return whole;
    lo_x = std::min(lo_x, q[0]);
    lo_y = std::min(lo_y, q[1]);
    hi_x = std::max(hi_x, q[0]);
    hi_y = std::max(hi_y, q[1]);
  }
  if (positive != 4 && negative != 4) return whole;
  if (hi_x < 0.0f || hi_y < 0.0f || lo_x > static_cast<float>(width) || lo_y > static_cast<float>(height)) {
    return std::nullopt;
  }
  const auto clamp_to = [](float v, std::uint32_t size) {
    const double c = std::clamp(static_cast<double>(v), 0.0, static_cast<double>(size - 1u));
    return static_cast<std::uint64_t>(c);
  };
  return PixelRect{clamp_to(std::floor(lo_x), width), clamp_to(std::floor(lo_y), height),
                     clamp_to(std::ceil(hi_x), width), clamp_to(std::ceil(hi_y), height)};
}

std::vector<std::uint64_t> tiles_under_float_rect(std::uint32_t width, std::uint32_t height, float x0, float y0,
                                                  float x1, float y1) {
  std::vector<std::uint64_t> out;
  if (!(x0 < x1) || !(y0 < y1) || width == 0 || height == 0) return out;
  const auto clamp_to = [](float v, std::uint32_t size) {
    return static_cast<std::uint64_t>(std::clamp(static_cast<double>(v), 0.0, static_cast<double>(size - 1u)));
  };
  const std::uint64_t lx = clamp_to(std::floor(x0), width), ly = clamp_to(std::floor(y0), height);
  const std::uint64_t hx = clamp_to(std::ceil(x1), width), hy = clamp_to(std::ceil(y1), height);
  const std::uint64_t tiles_x = (std::uint64_t{width} + kTileSide - 1) / kTileSide;
  for (std::uint64_t row = ly / kTileSide; row <= hy / kTileSide; ++row) {
    for (std::uint64_t col = lx / kTileSide; col <= hx / kTileSide; ++col) out.push_back(row * tiles_x + col);
  }
  return out;
}

std::array<std::uint64_t, 4> transform_source_rect(std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t min_x, std::uint32_t min_y, std::uint32_t max_x,
                                                   std::uint32_t max_y) {
  const std::uint64_t left = min_x > 0 ? min_x - 1u : 0u, top = min_y > 0 ? min_y - 1u : 0u;
  const std::uint64_t right = std::min<std::uint64_t>(std::uint64_t{max_x} + 2u, width);
  const std::uint64_t bottom = std::min<std::uint64_t>(std::uint64_t{max_y} + 2u, height);
  return {left, top, right > left ? right - left : 0u, bottom > top ? bottom - top : 0u};
}

LiftedPixels lift_selected_pixels(std::span<const std::uint8_t> rgba, std::span<const std::uint8_t> mask,
                                  std::uint32_t mask_width, const std::array<std::uint64_t, 4>& rect) {
  LiftedPixels out;
  const std::uint64_t rx = rect[0], ry = rect[1], rw = rect[2], rh = rect[3];
  out.rgba.assign(static_cast<std::size_t>(rw * rh * 4), 0);
  if (rgba.size() < out.rgba.size()) return out;
  for (std::uint64_t y = 0; y < rh; ++y) {
    for (std::uint64_t x = 0; x < rw; ++x) {
      const std::uint64_t mask_at = (ry + y) * mask_width + rx + x;
      if (mask_at >= mask.size()) continue;
      const std::size_t at = static_cast<std::size_t>((y * rw + x) * 4);
      const auto lifted = scale_pixel_by_opacity({rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]}, mask[mask_at]);
      if (!lifted) continue;
      std::copy(lifted->begin(), lifted->end(), out.rgba.begin() + static_cast<std::ptrdiff_t>(at));
      const std::uint64_t cx = rx + x, cy = ry + y;
      if (!out.bounds) {
        out.bounds = PixelRect{cx, cy, cx, cy};
      } else {
        out.bounds->min_x = std::min(out.bounds->min_x, cx);
        out.bounds->min_y = std::min(out.bounds->min_y, cy);
        out.bounds->max_x = std::max(out.bounds->max_x, cx);
        out.bounds->max_y = std::max(out.bounds->max_y, cy);
      }
    }
  }
  return out;
}

TransformDrag begin_transform_drag(const TransformGeometry& g, std::int64_t hit, std::uint64_t index,
                                   std::array<float, 2> press) {
  TransformDrag d;
  d.handle = hit;
  d.handle_index = index;
  d.press_point = press;
  d.start_offset = g.offset;
  d.start_scale = g.scale;
  d.start_corners = transform_session_quad(g);
  d.start_rotation = g.rotation;
  return d;
}

namespace {

void drag_quad(TransformGeometry& g, const TransformDrag& d, Point pointer) {
  Quad c = d.start_corners;
  const Point delta{pointer[0] - d.press_point[0], pointer[1] - d.press_point[1]};
  const auto move = [&](std::size_t i, float dx, float dy) {
    c[i][0] += dx;
    c[i][1] += dy;
  };
  if (d.handle == kHandleRotation) {
    Point centre{0.0f, 0.0f};
    for (const Point& p : c) centre = {centre[0] + 0.25f * p[0], centre[1] + 0.25f * p[1]};
    const float angle = std::atan2(pointer[1] - centre[1], pointer[0] - centre[0]) -
                        std::atan2(d.press_point[1] - centre[1], d.press_point[0] - centre[0]);
    for (Point& p : c) {
      const Point r = rotate_by({p[0] - centre[0], p[1] - centre[1]}, angle);
      p = {centre[0] + r[0], centre[1] + r[1]};
    }
  } else if (d.handle == kHandleInside) {
    for (std::size_t i = 0; i < 4; ++i) move(i, delta[0], delta[1]);
  } else if (d.handle == kHandleCorner && d.handle_index < 4) {
    const std::size_t i = static_cast<std::size_t>(d.handle_index);
    switch (g.mode) {
      case kTransformPerspective:
        move(i, delta[0], delta[1]);
        move(i ^ 2u, -delta[0], -delta[1]);
        break;
      case kTransformSkew: {
        constexpr std::size_t kHorizontalPartner[4] = {1, 0, 3, 2};
        constexpr std::size_t kVerticalPartner[4] = {3, 2, 1, 0};
        if (std::fabs(delta[0]) >= std::fabs(delta[1])) {
          move(i, delta[0], 0.0f);
          move(kHorizontalPartner[i], delta[0], 0.0f);
        } else {
          move(i, 0.0f, delta[1]);
          move(kVerticalPartner[i], 0.0f, delta[1]);
        }
        break;
      }
      default:
        move(i, delta[0], delta[1]);
        break;
    }
  } else {
    return;
  }
  // The new quad must be reachable from the box and back (three corners on
  // one line give a singular mapping).
  if (!quad_to_quad_projective(content_box_quad(g), c) || !quad_to_quad_projective(c, content_box_quad(g))) return;
  g.shape = TransformShape::quad;
  g.corners = c;
}

void drag_affine_corner(TransformGeometry& g, const TransformDrag& d, Point pointer, DragModifiers mods) {
  const Quad box = content_box_quad(g);
  const std::size_t i = static_cast<std::size_t>(d.handle_index);
  const Point anchor = mods.alt ? g.pivot : box[i ^ 2u];
  const Point rel = rotate_by({d.start_scale[0] * (anchor[0] - g.pivot[0]), d.start_scale[1] * (anchor[1] - g.pivot[1])},
                              d.start_rotation);
  const Point a{g.pivot[0] + d.start_offset[0] + rel[0], g.pivot[1] + d.start_offset[1] + rel[1]};
  const Point v{box[i][0] - anchor[0], box[i][1] - anchor[1]};
  const Point p = rotate_by({pointer[0] - a[0], pointer[1] - a[1]}, -d.start_rotation);
  Point scale = d.start_scale;
  if (mods.shift || mods.keep_proportions) {
    const Point u{v[0] * d.start_scale[0], v[1] * d.start_scale[1]};
    const float uu = u[0] * u[0] + u[1] * u[1];
    float k = uu > 1e-6f ? (p[0] * u[0] + p[1] * u[1]) / uu : 1.0f;
    const float m = std::max(kMinTransformScale / std::max(std::fabs(d.start_scale[0]), 1e-6f),
                             kMinTransformScale / std::max(std::fabs(d.start_scale[1]), 1e-6f));
    if (std::fabs(k) < m) k = std::signbit(k) ? -m : m;
    scale = {d.start_scale[0] * k, d.start_scale[1] * k};
  } else {
    for (std::size_t axis = 0; axis < 2; ++axis) {
      if (std::fabs(v[axis]) > 0.5f) scale[axis] = at_least_magnitude(p[axis] / v[axis], kMinTransformScale);
    }
  }
  for (std::size_t axis = 0; axis < 2; ++axis) scale[axis] = clamp_transform_scale(scale[axis], d.start_scale[axis]);
  const Point back = rotate_by({scale[0] * (anchor[0] - g.pivot[0]), scale[1] * (anchor[1] - g.pivot[1])},
                               d.start_rotation);
  g.scale = scale;
  g.offset = {a[0] - g.pivot[0] - back[0], a[1] - g.pivot[1] - back[1]};
  g.rotation = d.start_rotation;
}

}  // namespace

void apply_transform_drag(TransformGeometry& g, const TransformDrag& d, std::array<float, 2> pointer,
                          DragModifiers mods) {
  if (g.shape != TransformShape::affine) return drag_quad(g, d, pointer);
  if (d.handle == kHandleInside) {
    g.offset = {d.start_offset[0] + pointer[0] - d.press_point[0], d.start_offset[1] + pointer[1] - d.press_point[1]};
  } else if (d.handle == kHandleRotation) {
    const Point c{g.pivot[0] + d.start_offset[0], g.pivot[1] + d.start_offset[1]};
    float r = d.start_rotation + std::atan2(pointer[1] - c[1], pointer[0] - c[0]) -
              std::atan2(d.press_point[1] - c[1], d.press_point[0] - c[0]);
    constexpr float kSnap = 0.2617994f;  // 15 degrees
    if (std::isfinite(r) && mods.shift) r = std::round(r / kSnap) * kSnap;
    g.rotation = r;
  } else if (d.handle == kHandleCorner && d.handle_index < 4) {
    drag_affine_corner(g, d, pointer, mods);
  }
}

float clamp_transform_scale(float v, float fallback) {
  if (!std::isfinite(v)) return fallback;
  const float m = std::clamp(std::fabs(v), kMinTransformScale, kMaxTransformScale);
  return std::signbit(v) ? -m : m;
}

bool set_transform_numeric_value(TransformGeometry& g, std::uint32_t field, float value) {
  if (g.shape != TransformShape::affine || !std::isfinite(value)) return false;
  switch (field) {
    case 0:
    case 1: {
      const float s = value / 100.0f;
      g.scale[field] = s == 0.0f ? kMinTransformScale : clamp_transform_scale(s, g.scale[field]);
      return true;
    }
    case 2: g.rotation = value * 0.01745329f; return true;
    case 3: g.offset[0] = value; return true;
    case 4: g.offset[1] = value; return true;
    default: return false;
  }
}

}  // namespace tamsel::document
