#include "document/colorize_hints.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tamsel::document {

namespace {

using HintPoint = std::array<float, 2>;

bool hint_points_all_finite(const ColorizeHint& hint) {
  return std::all_of(hint.points.begin(), hint.points.end(),
                     [](const HintPoint& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); });
}

// The parameter interval of p + t (q - p), t in 0..1, inside [lo, hi] on
// both axes; false when it is empty.
bool clip_hint_segment(const HintPoint& p, const HintPoint& q, double lo_x, double hi_x, double lo_y,
                       double hi_y, double& t0, double& t1) {
  t0 = 0.0;
  t1 = 1.0;
  const double dx = double(q[0]) - p[0];
  const double dy = double(q[1]) - p[1];
  const std::array<std::pair<double, double>, 4> edges{{
      {-dx, double(p[0]) - lo_x},
      {dx, hi_x - double(p[0])},
      {-dy, double(p[1]) - lo_y},
      {dy, hi_y - double(p[1])},
  }};
  for (const auto& [pe, qe] : edges) {
    if (pe == 0.0) {
      if (qe < 0.0) return false;
      continue;
    }
    const double r = qe / pe;
    if (pe < 0.0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
  }
  return t0 <= t1;
}

HintPoint hint_point_at(const HintPoint& p, const HintPoint& q, double t) {
  return {static_cast<float>(p[0] + t * (double(q[0]) - p[0])), static_cast<float>(p[1] + t * (double(q[1]) - p[1]))};
}

// Appends the acceptable pieces of `hint` that lie within the clipping
// rectangle of its width.
void cut_hint_to_canvas(const ColorizeHint& hint, uint32_t w, uint32_t h, std::vector<ColorizeHint>& out) {
  const double m = std::max(double(hint.width) / 2.0, 0.75) + 1.0;
  const double lo_x = -m, hi_x = double(w) + m, lo_y = -m, hi_y = double(h) + m;
  std::vector<HintPoint> piece;
  const auto end_piece = [&] {
    if (piece.empty()) return;
    ColorizeHint cut{std::move(piece), hint.color, hint.width};
    piece.clear();
    if (cut.points.size() > kMaxColorizeHintPoints) cut.points.resize(kMaxColorizeHintPoints);
    if (colorize_hint_is_acceptable(cut, w, h)) out.push_back(std::move(cut));
  };
  const std::size_t n = hint.points.size();
  const std::size_t segments = n == 1 ? 1 : (n == 0 ? 0 : n - 1);
  for (std::size_t i = 0; i < segments; ++i) {
    const HintPoint& p = hint.points[i];
    const HintPoint& q = n == 1 ? hint.points[0] : hint.points[i + 1];
    double t0 = 0.0, t1 = 1.0;
    if (!clip_hint_segment(p, q, lo_x, hi_x, lo_y, hi_y, t0, t1)) {
      end_piece();
      continue;
    }
    if (t0 > 0.0) {
      end_piece();
      piece.push_back(hint_point_at(p, q, t0));
    } else if (piece.empty()) {
      piece.push_back(p);
    }
    if (p != q) piece.push_back(hint_point_at(p, q, t1));
    if (t1 < 1.0) end_piece();
  }
  end_piece();
}

}  // namespace

double colorize_hint_coordinate_limit(uint32_t canvas_width, uint32_t canvas_height) {
  return 4.0 * double(std::max({canvas_width, canvas_height, 1u})) + 4096.0;
}

bool colorize_hint_is_acceptable(const ColorizeHint& hint, uint32_t canvas_width, uint32_t canvas_height) {
  if (hint.points.empty() || hint.points.size() > kMaxColorizeHintPoints) return false;
  if (!(hint.width >= kMinColorizeHintWidth && hint.width <= kMaxColorizeHintWidth)) return false;
  const double limit = colorize_hint_coordinate_limit(canvas_width, canvas_height);
  return std::all_of(hint.points.begin(), hint.points.end(), [limit](const HintPoint& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::fabs(double(p[0])) <= limit &&
           std::fabs(double(p[1])) <= limit;
  });
}

std::vector<ColorizeHint> clip_colorize_hints_to_canvas(std::vector<ColorizeHint> hints, uint32_t canvas_width,
                                                        uint32_t canvas_height) {
  std::vector<ColorizeHint> out;
  out.reserve(std::min(hints.size(), kMaxColorizeHints));
  for (ColorizeHint& hint : hints) {
    if (colorize_hint_is_acceptable(hint, canvas_width, canvas_height)) {
      out.push_back(std::move(hint));
    } else if (hint_points_all_finite(hint)) {
      cut_hint_to_canvas(hint, canvas_width, canvas_height, out);
    }
  }
  if (out.size() > kMaxColorizeHints) out.resize(kMaxColorizeHints);
  return out;
}

}  // namespace tamsel::document
