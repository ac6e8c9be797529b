#include "document/selection_shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/saturating_cast.h"
#include "document/selection_polygon.h"

namespace tamsel::document {
namespace {

inline std::uint8_t shape_coverage_byte(double cov) {
  return static_cast<std::uint8_t>(std::min(255.0, cov * 255.0 + 0.5));
}

// Index range [first, end) of floor(lo) .. ceil(hi) within 0..limit.
std::pair<std::uint64_t, std::uint64_t> shape_index_range(double lo, double hi, std::uint64_t limit) {
  const double first = std::max(0.0, std::floor(lo));
  const double end = std::min(static_cast<double>(limit), std::ceil(hi));
  if (!(first < end)) return {0, 0};
  return {saturating_cast<std::uint64_t>(first), saturating_cast<std::uint64_t>(end)};
}

bool shape_canvas_usable(const SelectionMask& sel) {
  return sel.width != 0 && sel.height != 0 && sel.mask.size() == std::size_t{sel.width} * sel.height &&
         sel.coverage.size() == sel.mask.size();
}

void write_ellipse(SelectionMask& sel, double ax, double ay, double bx, double by) {
  const double rx = std::abs(ax - bx) / 2, ry = std::abs(ay - by) / 2;
  if (!(rx >= 0.5 && ry >= 0.5) || !std::isfinite(rx) || !std::isfinite(ry)) return;
  const double cx = (ax + bx) / 2, cy = (ay + by) / 2;
  const auto [r0, r1] = shape_index_range(cy - ry - 1, cy + ry + 1, sel.height);
  const auto [c0, c1] = shape_index_range(cx - rx - 1, cx + rx + 1, sel.width);
  if (r0 >= r1 || c0 >= c1) return;
  for (std::uint64_t y = r0; y < r1; ++y) {
    const double ny = (static_cast<double>(y) + 0.5 - cy) / ry;
    std::uint8_t* row = sel.coverage.data() + y * sel.width;
    for (std::uint64_t x = c0; x < c1; ++x) {
      const double nx = (static_cast<double>(x) + 0.5 - cx) / rx;
      const double d = 1 - (nx * nx + ny * ny);
      const double g = std::abs(nx / rx) + std::abs(ny / ry);
      // d / 2g is about the distance from the pixel centre to the edge, in pixels.
      const double cov = std::clamp(d / (2 * std::max(g, 0.001)) + 0.5, 0.0, 1.0);
      if (cov > 0) row[x] = shape_coverage_byte(cov);
    }
  }
  sel.coverage_bounds = {true, c0, r0, c1 - 1, r1 - 1};
}

void write_polygon(SelectionMask& sel, std::span<const std::array<float, 2>> p) {
  if (p.size() < 3) return;
  double min_x = p[0][0], max_x = p[0][0], min_y = p[0][1], max_y = p[0][1];
  for (const auto& q : p) {
    if (!std::isfinite(q[0]) || !std::isfinite(q[1])) return;
    min_x = std::min<double>(min_x, q[0]), max_x = std::max<double>(max_x, q[0]);
    min_y = std::min<double>(min_y, q[1]), max_y = std::max<double>(max_y, q[1]);
  }
  const auto clamp_index = [](double v, std::uint64_t limit) {
    return static_cast<std::int64_t>(std::clamp(v, 0.0, static_cast<double>(limit - 1)));
  };
  const std::int64_t c0 = clamp_index(std::floor(min_x) - 1, sel.width);
  const std::int64_t c1 = clamp_index(std::ceil(max_x) + 1, sel.width);
  const std::int64_t r0 = clamp_index(std::floor(min_y) - 1, sel.height);
  const std::int64_t r1 = clamp_index(std::ceil(max_y) + 1, sel.height);
  // Each edge listed under the rows it reaches, so that a row tests only its own.
  std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(r1 - r0 + 1));
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (const auto span = polygon_edge_row_span(p, r0, r1, i))
      for (std::int64_t y = span->first; y <= span->last; ++y)
        rows[static_cast<std::size_t>(y - r0)].push_back(static_cast<std::uint32_t>(i));
  }
  std::vector<double> acc(static_cast<std::size_t>(c1 - c0 + 1));
  std::vector<double> crossings;
  const double lo = static_cast<double>(c0), hi = static_cast<double>(c1 + 1);
  for (std::int64_t y = r0; y <= r1; ++y) {
    const auto& edges = rows[static_cast<std::size_t>(y - r0)];
    if (edges.empty()) continue;
    std::fill(acc.begin(), acc.end(), 0.0);
    for (int k = 0; k < 4; ++k) {
      const double s = static_cast<double>(y) + (k + 0.5) * 0.25;
      crossings.clear();
      for (const std::uint32_t i : edges) {
        const double x0 = p[i][0], y0 = p[i][1];
        const double x1 = p[(i + 1) % p.size()][0], y1 = p[(i + 1) % p.size()][1];
        if ((y0 <= s && s < y1) || (y1 <= s && s < y0)) crossings.push_back(x0 + (x1 - x0) * (s - y0) / (y1 - y0));
      }
      std::sort(crossings.begin(), crossings.end());
      for (std::size_t j = 0; j + 1 < crossings.size(); j += 2) {
        const double xa = std::clamp(crossings[j], lo, hi), xb = std::clamp(crossings[j + 1], lo, hi);
        if (!(xa < xb)) continue;
        const std::int64_t first = static_cast<std::int64_t>(std::floor(xa));
        const std::int64_t last = std::min<std::int64_t>(c1, static_cast<std::int64_t>(std::ceil(xb)) - 1);
        for (std::int64_t x = first; x <= last; ++x) {
          const double xx = static_cast<double>(x);
          acc[static_cast<std::size_t>(x - c0)] += 0.25 * std::clamp(std::min(xb, xx + 1) - std::max(xa, xx), 0.0, 1.0);
        }
      }
    }
    std::uint8_t* row = sel.coverage.data() + static_cast<std::uint64_t>(y) * sel.width;
    for (std::int64_t x = c0; x <= c1; ++x) {
      const double a = acc[static_cast<std::size_t>(x - c0)];
      if (a > 0) row[x] = shape_coverage_byte(std::min(a, 1.0));
    }
  }
  sel.coverage_bounds = {true, static_cast<std::uint64_t>(c0), static_cast<std::uint64_t>(r0),
                         static_cast<std::uint64_t>(c1), static_cast<std::uint64_t>(r1)};
}

}  // namespace

void set_coverage_ellipse(SelectionMask& sel, float ax, float ay, float bx, float by, SelectionMode mode,
                          std::span<const std::uint8_t> base) {
  clear_coverage(sel);
  if (shape_canvas_usable(sel)) write_ellipse(sel, ax, ay, bx, by);
  compose_selection(sel, mode, base);
}

void set_coverage_polygon(SelectionMask& sel, std::span<const std::array<float, 2>> points, SelectionMode mode,
                          std::span<const std::uint8_t> base) {
  clear_coverage(sel);
  if (shape_canvas_usable(sel)) write_polygon(sel, points);
  compose_selection(sel, mode, base);
}

void render_marquee_coverage(SelectionMask& sel, std::uint8_t tool, std::array<float, 2> start,
                             std::array<float, 2> end, SelectionMode mode, std::span<const std::uint8_t> base) {
  if (tool == kRectSelectTool) {
    set_coverage_rect(sel, start[0], start[1], end[0], end[1], mode, base);
  } else if (tool == kEllipseSelectTool) {
    set_coverage_ellipse(sel, start[0], start[1], end[0], end[1], mode, base);
  }
}

}  // namespace tamsel::document
