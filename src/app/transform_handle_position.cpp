#include "app/transform_handle_position.h"

#include <algorithm>
#include <cmath>

namespace tamsel::app {

paint::Vec2 pick_position_inside_canvas_margin(std::span<const paint::Vec2> candidates, float width, float height,
                                               float margin) {
  const float x0 = margin, y0 = margin, x1 = width - margin, y1 = height - margin;
  for (const paint::Vec2& c : candidates) {
    if (c.x >= x0 && c.x <= x1 && c.y >= y0 && c.y <= y1) return c;
  }
  if (candidates.empty() || x0 > x1 || y0 > y1) return {width / 2, height / 2};
  const paint::Vec2 last = candidates.back();
  return {std::clamp(last.x, x0, x1), std::clamp(last.y, y0, y1)};
}

paint::Vec2 transform_outside_handle_position(const std::array<paint::Vec2, 4>& q, std::uint32_t canvas_width,
                                              std::uint32_t canvas_height, float zoom) {
  const paint::Vec2 c{(q[0].x + q[1].x + q[2].x + q[3].x) / 4, (q[0].y + q[1].y + q[2].y + q[3].y) / 4};
  // Top, bottom, right, left.
  const std::array<std::array<int, 2>, 4> edges{{{0, 1}, {2, 3}, {1, 2}, {3, 0}}};
  std::array<paint::Vec2, 4> candidates;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const paint::Vec2 a = q[edges[i][0]], b = q[edges[i][1]];
    const paint::Vec2 m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const float len = std::max(std::hypot(m.x - c.x, m.y - c.y), 0.001f);
    candidates[i] = {m.x + kOutsideHandleReach * (m.x - c.x) / len, m.y + kOutsideHandleReach * (m.y - c.y) / len};
  }
  const float margin = kOutsideHandleHitRadius / std::max(std::isfinite(zoom) ? zoom : 1.0f, 0.05f);
  return pick_position_inside_canvas_margin(candidates, static_cast<float>(canvas_width),
                                            static_cast<float>(canvas_height), margin);
}

}  // namespace tamsel::app
