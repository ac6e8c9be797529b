#include "paint/polyline_simplify.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tamsel::paint {

std::vector<uint64_t> simplify_polyline_indices(std::span<const Vec2> pts, float epsilon) {
  std::vector<uint64_t> out;
  const std::size_t n = pts.size();
  if (n == 0) return out;
  out.push_back(0);
  if (n == 1) return out;
  std::vector<std::pair<std::size_t, std::size_t>> stack;
  stack.emplace_back(0, n - 1);
  while (!stack.empty()) {
    const auto [i, j] = stack.back();
    stack.pop_back();
    if (j <= i + 1) continue;
    const Vec2 a = pts[i], b = pts[j];
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    float best = -1.0f;
    std::size_t k = i;
    for (std::size_t m = i + 1; m < j; ++m) {
      const Vec2 p = pts[m];
      const float d = len >= 0.000001f
                          ? std::fabs((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / len
                          : std::hypot(p.x - a.x, p.y - a.y);
      if (d > best) {
        best = d;
        k = m;
      }
    }
    if (best > epsilon) {
      out.push_back(k);
      stack.emplace_back(k, j);
      stack.emplace_back(i, k);
    }
  }
  out.push_back(n - 1);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tamsel::paint
