#include "paint/gap_fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "paint/saturating_cast.h"

namespace tamsel::paint {

namespace {

constexpr float kEps = 0.000001f;

struct Pt {
  int64_t x, y;
};

bool inside(const GapMaps& g, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && static_cast<uint64_t>(x) < g.width && static_cast<uint64_t>(y) < g.height;
}
uint64_t index_of(const GapMaps& g, int64_t x, int64_t y) {
  return static_cast<uint64_t>(y) * g.width + static_cast<uint64_t>(x);
}
Pt point_of(const GapMaps& g, uint64_t k) {
  return {static_cast<int64_t>(k % g.width), static_cast<int64_t>(k / g.width)};
}
bool is_line(const GapMaps& g, uint64_t k) { return g.open[k] == 0; }
bool is_border_wall(const GapMaps& g, uint64_t k) { return g.walls[k] && g.open[k]; }
int64_t snap(float v) { return saturating_cast<int32_t>(std::floor(v + 0.5f)); }

uint16_t sat_add(uint16_t d, uint16_t k) { return d >= 65535 - k ? 65535 : static_cast<uint16_t>(d + k); }

// 4-connected scanline fill from `start` over pixels where fillable(k) holds;
// marks out[k] = 1. Nothing when the start is not fillable.
template <class F>
void scan_fill(uint64_t w, uint64_t h, uint64_t start, std::vector<uint8_t>& out, F&& fillable) {
  auto ok = [&](uint64_t k) { return out[k] == 0 && fillable(k); };
  if (!ok(start)) return;
  std::vector<uint64_t> stack{start};
  while (!stack.empty()) {
    const uint64_t k = stack.back();
    stack.pop_back();
    if (!ok(k)) continue;
    const uint64_t y = k / w, row = y * w;
    uint64_t L = k % w, R = L;
    while (L > 0 && ok(row + L - 1)) --L;
    while (R + 1 < w && ok(row + R + 1)) ++R;
    for (uint64_t x = L; x <= R; ++x) out[row + x] = 1;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0 && y == 0) || (side == 1 && y + 1 == h)) continue;
      const uint64_t nrow = side == 0 ? row - w : row + w;
      bool in_run = false;
      for (uint64_t x = L; x <= R; ++x) {
        const bool f = ok(nrow + x);
        if (f && !in_run) stack.push_back(nrow + x);
        in_run = f;
      }
    }
  }
}

// Distance from the source pixels to every open pixel of the window, walking
// through open pixels only (3-4 chamfer steps); UINT32_MAX where unreachable.
template <typename IsSource>
std::vector<uint32_t> gap_walk_distance(const GapMaps& g, IsSource&& is_source) {
  const uint64_t W = g.width, H = g.height, N = W * H;
  std::vector<uint32_t> dist(N, UINT32_MAX);
  // Steps add 3 or 4, so a ring of 5 buckets holds every distance in flight.
  std::array<std::vector<uint32_t>, 5> buckets;
  auto passable = [&](uint64_t k) { return g.open[k] && !g.walls[k]; };
  uint64_t pending = 0;
  for (uint64_t k = 0; k < N; ++k) {
    if (!passable(k) || !is_source(k)) continue;
    dist[k] = 0;
    buckets[0].push_back(static_cast<uint32_t>(k));
    ++pending;
  }
  for (uint32_t at = 0; pending > 0; ++at) {
    std::vector<uint32_t>& bucket = buckets[at % 5];
    for (std::size_t i = 0; i < bucket.size(); ++i) {
      const uint32_t k = bucket[i];
      --pending;
      if (dist[k] != at) continue;
      const int64_t x = static_cast<int64_t>(k % W), y = static_cast<int64_t>(k / W);
      for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || !inside(g, x + dx, y + dy)) continue;
          const uint64_t n = index_of(g, x + dx, y + dy);
          const uint32_t next = at + ((dx != 0 && dy != 0) ? 4 : 3);
          if (!passable(n) || next >= dist[n]) continue;
          dist[n] = next;
          buckets[next % 5].push_back(static_cast<uint32_t>(n));
          ++pending;
        }
      }
    }
    bucket.clear();
  }
  return dist;
}

// Run count of line pixels from (x, y) along (dx, dy), capped as described for
// seals (`cap`) and line ends (`cap` = 2g).
uint64_t run_count(const GapMaps& g, int64_t x, int64_t y, int64_t dx, int64_t dy, uint64_t cap) {
  uint64_t n = 0;
  while (n < cap) {
    const int64_t px = x + dx * static_cast<int64_t>(n + 1), py = y + dy * static_cast<int64_t>(n + 1);
    if (!inside(g, px, py) || g.open[index_of(g, px, py)]) return n;
    ++n;
  }
  const int64_t px = x + dx * static_cast<int64_t>(cap + 1), py = y + dy * static_cast<int64_t>(cap + 1);
  if (inside(g, px, py) && is_line(g, index_of(g, px, py))) return cap + 1;
  return cap;
}

}  // namespace

void gap_distance_maps(GapMaps& g) {
  const uint64_t W = g.width, H = g.height;
  g.distance.assign(W * H, 65535);
  g.nearest_wall.assign(W * H, kNoWall);
  for (uint64_t k = 0; k < W * H; ++k) {
    if (g.walls[k]) {
      g.distance[k] = 0;
      g.nearest_wall[k] = static_cast<uint32_t>(k);
    }
  }
  auto take = [&](uint64_t k, uint64_t from, uint16_t step) {
    const uint16_t c = sat_add(g.distance[from], step);
    if (c < g.distance[k]) {
      g.distance[k] = c;
      g.nearest_wall[k] = g.nearest_wall[from];
    }
  };
  for (uint64_t y = 0; y < H; ++y) {
    for (uint64_t x = 0; x < W; ++x) {
      const uint64_t k = y * W + x;
      if (y == 0) {
        if (x > 0) take(k, k - 1, 3);
        continue;
      }
      if (x == 0) {
        take(k, k - W, 3);
        if (W >= 2) take(k, k - W + 1, 4);
        continue;
      }
      take(k, k - 1, 3);
      take(k, k - W, 3);
      take(k, k - W - 1, 4);
      if (x + 1 < W) take(k, k - W + 1, 4);
    }
  }
  for (uint64_t y = H; y-- > 0;) {
    for (uint64_t x = W; x-- > 0;) {
      const uint64_t k = y * W + x;
      if (y + 1 == H) {
        if (x + 1 < W) take(k, k + 1, 3);
        continue;
      }
      if (x + 1 < W) take(k, k + 1, 3);
      take(k, k + W, 3);
      if (x + 1 < W) take(k, k + W + 1, 4);
      if (x > 0) take(k, k + W - 1, 4);
    }
  }
}

bool gap_pixel_is_safe(const GapMaps& g, uint64_t k) {
  const uint32_t wk = g.nearest_wall[k];
  if (wk == kNoWall) return true;
  const Pt p = point_of(g, k);
  const auto gap = static_cast<int64_t>(g.gap);
  if (wk == k) {
    // A canvas-border wall: safe when, for each canvas edge it lies on, every
    // pixel up to the gap inward is open.
    const uint64_t cw = g.canvas_width ? g.canvas_width : g.width;
    const uint64_t ch = g.canvas_height ? g.canvas_height : g.height;
    const uint64_t cx = g.origin_x + static_cast<uint64_t>(p.x), cy = g.origin_y + static_cast<uint64_t>(p.y);
    const bool on_edge[4] = {cx == 0, cx == cw - 1, cy == 0, cy == ch - 1};
    const Pt dirs[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int e = 0; e < 4; ++e) {
      if (!on_edge[e]) continue;
      const Pt d = dirs[e];
      for (int64_t s = 1; s <= gap; ++s) {
        const int64_t qx = p.x + d.x * s, qy = p.y + d.y * s;
        if (inside(g, qx, qy) && !g.open[index_of(g, qx, qy)]) return false;
      }
    }
    return true;
  }
  const Pt w = point_of(g, wk);
  const float vx = static_cast<float>(p.x - w.x), vy = static_cast<float>(p.y - w.y);
  const float len = std::sqrt(vx * vx + vy * vy);
  const float ux = vx / len, uy = vy / len;
  const float m = std::max(std::fabs(ux), std::fabs(uy));
  const float ell = 1 / m + static_cast<float>(g.gap) - len;
  if (ell < 1) return true;
  const bool w_border = g.open[wk] != 0;
  const auto steps = saturating_cast<int64_t>(std::floor(2 * ell));
  int64_t prev_x = INT64_MIN, prev_y = INT64_MIN;
  for (int64_t s = 1; s <= steps; ++s) {
    const int64_t qx = snap(static_cast<float>(p.x) + ux * static_cast<float>(s) / 2);
    const int64_t qy = snap(static_cast<float>(p.y) + uy * static_cast<float>(s) / 2);
    if (!inside(g, qx, qy)) return true;
    if (qx == prev_x && qy == prev_y) continue;
    prev_x = qx;
    prev_y = qy;
    const uint64_t q = index_of(g, qx, qy);
    if (g.walls[q]) {
      const float dqx = static_cast<float>(qx - w.x), dqy = static_cast<float>(qy - w.y);
      const float dq = std::sqrt(dqx * dqx + dqy * dqy);
      if (dq <= kEps) return false;
      float limit;
      const bool q_border = is_border_wall(g, q);
      if (w_border) {
        if (q_border) return true;
        limit = static_cast<float>(g.gap) + kEps;
      } else if (q_border) {
        limit = static_cast<float>(g.gap) + kEps;
      } else {
        limit = static_cast<float>(g.gap) + 1 / std::max(std::fabs(dqx) / dq, std::fabs(dqy) / dq) + kEps;
      }
      return dq > limit;
    }
    const bool horizontal = std::fabs(ux) > std::fabs(uy);
    const Pt sides[2] = {horizontal ? Pt{qx, qy - 1} : Pt{qx - 1, qy}, horizontal ? Pt{qx, qy + 1} : Pt{qx + 1, qy}};
    for (const Pt& sp : sides) {
      if (!inside(g, sp.x, sp.y)) continue;
      const uint64_t si = index_of(g, sp.x, sp.y);
      if (!g.walls[si]) continue;
      if (w_border && is_border_wall(g, si)) continue;
      const float dx = static_cast<float>(sp.x - w.x), dy = static_cast<float>(sp.y - w.y);
      if (std::sqrt(dx * dx + dy * dy) <= static_cast<float>(g.gap) + kEps) return false;
    }
  }
  return true;
}

std::optional<std::pair<float, float>> line_run_extent(const GapMaps& g, uint64_t k, int a, int b) {
  if (g.open[k]) return std::nullopt;
  const Pt p = point_of(g, k);
  const auto pos = static_cast<float>(a * p.x + b * p.y);
  float lo = pos, hi = pos;
  for (int64_t i = 1; i <= static_cast<int64_t>(g.gap); ++i) {
    const int64_t x = p.x - a * i, y = p.y - b * i;
    if (!inside(g, x, y) || g.open[index_of(g, x, y)]) break;
    lo = pos - static_cast<float>(i);
  }
  for (int64_t i = 1; i <= static_cast<int64_t>(g.gap); ++i) {
    const int64_t x = p.x + a * i, y = p.y + b * i;
    if (!inside(g, x, y) || g.open[index_of(g, x, y)]) break;
    hi = pos + static_cast<float>(i);
  }
  return std::make_pair(lo, hi);
}

BridgeResult gap_bridge_band(const GapMaps& g, uint64_t e, uint64_t w1, uint64_t w2, int tx, int ty) {
  auto sigma = [&](uint64_t k) {
    const Pt p = point_of(g, k);
    return static_cast<float>(tx * p.y - ty * p.x);
  };
  const float s1 = sigma(w1), s2 = sigma(w2);
  if (std::fabs(s2 - s1) < kEps) return {};
  const float f = (sigma(e) - s1) / (s2 - s1);
  if (!(f >= 0 && f <= 1)) return {};
  const auto e1 = line_run_extent(g, w1, tx, ty);
  const auto e2 = line_run_extent(g, w2, tx, ty);
  float lo, hi;
  if (e1 && e2) {
    const auto [lo1, hi1] = *e1;
    const auto [lo2, hi2] = *e2;
    if (lo2 >= lo1 && hi2 <= hi1) {
      lo = lo2;
      hi = hi2;
    } else if (lo1 >= lo2 && hi1 <= hi2) {
      lo = lo1;
      hi = hi1;
    } else {
      const float c1 = (lo1 + hi1) / 2, c2 = (lo2 + hi2) / 2;
      const float centre = c1 + f * (c2 - c1);
      float half = std::min(hi1 - lo1, hi2 - lo2) / 2;
      if (std::isnan(half)) half = (hi1 - lo1) / 2;
      lo = centre - half;
      hi = centre + half;
    }
  } else if (e1 || e2) {
    const uint64_t w = e1 ? w1 : w2;
    const auto ex = e1 ? *e1 : *e2;
    const auto e3 = line_run_extent(g, w, -ty, tx);
    if (!(e3 && e3->second - e3->first >= ex.second - ex.first)) return {};
    lo = ex.first;
    hi = ex.second;
  } else {
    return {};
  }
  const Pt pe = point_of(g, e);
  const auto pi = static_cast<float>(tx * pe.x + ty * pe.y);
  if (pi > hi + 0.4999f) return {};
  const float raw = std::floor(hi - pi + 1);
  const uint64_t count = std::min<uint64_t>(std::max<uint64_t>(saturating_cast<uint64_t>(raw), 1), g.gap);
  return {count, lo - 0.4999f > pi};
}

BridgeResult gap_bridge_reach(const GapMaps& g, uint64_t e, uint64_t from) {
  const Pt pe = point_of(g, e), pf = point_of(g, from);
  const int tx = static_cast<int>(pe.x - pf.x), ty = static_cast<int>(pe.y - pf.y);
  const uint32_t wk = g.nearest_wall[e];
  if (wk == kNoWall || wk >= g.width * g.height) return {};
  const auto gap = static_cast<int64_t>(g.gap);
  if (wk == e) {
    const Pt sides[2] = {{ty, -tx}, {-ty, tx}};
    for (const Pt& d : sides) {
      for (int64_t i = 1; i <= gap + 1; ++i) {
        const int64_t x = pe.x + d.x * i, y = pe.y + d.y * i;
        if (!inside(g, x, y)) break;
        const uint64_t q = index_of(g, x, y);
        if (!g.open[q]) return gap_bridge_band(g, e, e, q, tx, ty);
      }
    }
    return {};
  }
  const Pt w = point_of(g, wk);
  const float vx = static_cast<float>(pe.x - w.x), vy = static_cast<float>(pe.y - w.y);
  const float len = std::sqrt(vx * vx + vy * vy);
  const float ux = vx / len, uy = vy / len;
  const float m = std::max(std::fabs(ux), std::fabs(uy));
  const auto steps = saturating_cast<int64_t>(std::ceil(2 * std::max(static_cast<float>(g.gap) + 1 / m - len, 0.0f)));
  const bool w_border = g.open[wk] != 0;
  const bool horizontal = std::fabs(ux) > std::fabs(uy);
  const Pt n = horizontal ? Pt{0, 1} : Pt{1, 0};
  int64_t prev_x = INT64_MIN, prev_y = INT64_MIN;
  for (int64_t s = 1; s <= steps; ++s) {
    const int64_t px = snap(static_cast<float>(pe.x) + ux * static_cast<float>(s) / 2);
    const int64_t py = snap(static_cast<float>(pe.y) + uy * static_cast<float>(s) / 2);
    if (px == prev_x && py == prev_y) continue;
    prev_x = px;
    prev_y = py;
    const Pt cands[3] = {{px, py}, {px + n.x, py + n.y}, {px - n.x, py - n.y}};
    for (int c = 0; c < 3; ++c) {
      const Pt q = cands[c];
      if (!inside(g, q.x, q.y)) continue;
      const uint64_t qi = index_of(g, q.x, q.y);
      if (qi == wk || !g.walls[qi]) continue;
      if (static_cast<float>(q.x - pe.x) * ux + static_cast<float>(q.y - pe.y) * uy < 0) continue;
      const float dqx = static_cast<float>(q.x - w.x), dqy = static_cast<float>(q.y - w.y);
      const float dq = std::sqrt(dqx * dqx + dqy * dqy);
      float limit = static_cast<float>(g.gap) + kEps;
      if (c == 0 && !w_border && !is_border_wall(g, qi)) {
        limit = static_cast<float>(g.gap) + 1 / std::max(std::fabs(dqx) / dq, std::fabs(dqy) / dq) + kEps;
      }
      if (!(dq <= limit)) continue;
      const BridgeResult r = gap_bridge_band(g, e, wk, qi, tx, ty);
      if (r.count > 0) return r;
    }
  }
  return {};
}

std::pair<std::vector<uint8_t>, std::vector<uint64_t>> spread_gap_bridges(const GapMaps& g) {
  const uint64_t W = g.width, H = g.height;
  std::vector<uint8_t> cover(W * H, 0);
  std::unordered_set<uint64_t> before;
  std::unordered_map<uint64_t, uint64_t> state;  // key: k * 4 + direction
  struct Item {
    uint64_t k;
    int dir;
    uint64_t n;
  };
  std::deque<Item> queue;
  const Pt dirs[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  auto candidate = [&](uint64_t k) { return g.open[k] && g.distance[k] <= g.cap && !g.safe[k] && !g.region[k]; };
  for (uint64_t k = 0; k < W * H; ++k) {
    if (!candidate(k)) continue;
    const Pt p = point_of(g, k);
    for (int i = 0; i < 4; ++i) {
      const int64_t bx = p.x - dirs[i].x, by = p.y - dirs[i].y;
      if (!inside(g, bx, by)) continue;
      const uint64_t b = index_of(g, bx, by);
      if (!g.region[b]) continue;
      if (is_border_wall(g, b) && !g.walls[k]) continue;
      const BridgeResult r = gap_bridge_reach(g, k, b);
      if (r.count > 0) {
        state[k * 4 + static_cast<uint64_t>(i)] = r.count;
        queue.push_back({k, i, r.count});
      }
    }
  }
  while (!queue.empty()) {
    const Item it = queue.front();
    queue.pop_front();
    const auto found = state.find(it.k * 4 + static_cast<uint64_t>(it.dir));
    if (found == state.end() || found->second != it.n) continue;
    cover[it.k] = 1;
    const Pt p = point_of(g, it.k);
    const Pt t = dirs[it.dir];
    if (inside(g, p.x - t.x, p.y - t.y) && gap_bridge_reach(g, it.k, index_of(g, p.x - t.x, p.y - t.y)).before) {
      before.insert(it.k);
    }
    const Pt neigh[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const Pt& d : neigh) {
      const int64_t qx = p.x + d.x, qy = p.y + d.y;
      if (!inside(g, qx, qy)) continue;
      const uint64_t q = index_of(g, qx, qy);
      if (!candidate(q)) continue;
      const int64_t dd = d.x * t.x + d.y * t.y;
      if (dd < 0 || (it.n == 1 && dd != 0)) continue;
      if (!inside(g, qx - t.x, qy - t.y)) continue;
      const uint64_t reach = gap_bridge_reach(g, q, index_of(g, qx - t.x, qy - t.y)).count;
      const uint64_t n2 = std::min(reach, it.n - static_cast<uint64_t>(dd));
      if (n2 == 0) continue;
      uint64_t& s = state[q * 4 + static_cast<uint64_t>(it.dir)];
      if (s >= n2) continue;
      s = n2;
      queue.push_back({q, it.dir, n2});
    }
  }
  std::vector<uint64_t> before_list(before.begin(), before.end());
  std::sort(before_list.begin(), before_list.end());
  return {std::move(cover), std::move(before_list)};
}

std::vector<uint64_t> line_end_segments(const GapMaps& g, uint64_t bx0, uint64_t by0, uint64_t bx1, uint64_t by1) {
  std::vector<uint64_t> out;
  const Pt dirs[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  const uint64_t cap = 2 * g.gap;
  for (uint64_t y = by0; y <= by1 && y < g.height; ++y) {
    for (uint64_t x = bx0; x <= bx1 && x < g.width; ++x) {
      const uint64_t k = y * g.width + x;
      if (!is_line(g, k)) continue;
      const auto px = static_cast<int64_t>(x), py = static_cast<int64_t>(y);
      uint64_t best = 0;
      uint64_t cand_behind[8];
      bool cand[8] = {false, false, false, false, false, false, false, false};
      for (int i = 0; i < 8; ++i) {
        const Pt d = dirs[i];
        if (!inside(g, px + d.x, py + d.y)) continue;
        const uint64_t behind = run_count(g, px, py, -d.x, -d.y, cap);
        const uint64_t side1 = run_count(g, px, py, -d.y, d.x, cap);
        const uint64_t side2 = run_count(g, px, py, d.y, -d.x, cap);
        const int64_t s1x = px + static_cast<int64_t>(side1 + 1) * -d.y, s1y = py + static_cast<int64_t>(side1 + 1) * d.x;
        const int64_t s2x = px + static_cast<int64_t>(side2 + 1) * d.y, s2y = py + static_cast<int64_t>(side2 + 1) * -d.x;
        if (!inside(g, s1x, s1y) || !g.open[index_of(g, s1x, s1y)]) continue;
        if (!inside(g, s2x, s2y) || !g.open[index_of(g, s2x, s2y)]) continue;
        if (behind < side1 + side2 + 1) continue;
        best = std::max(best, behind);
        if (g.open[index_of(g, px + d.x, py + d.y)]) {
          cand[i] = true;
          cand_behind[i] = behind;
        }
      }
      for (int i = 0; i < 8; ++i) {
        if (!cand[i] || cand_behind[i] < best) continue;
        const Pt d = dirs[i];
        const float unit = i < 4 ? 1.0f : 1.41421356f;
        for (int64_t s = 1; s <= static_cast<int64_t>(g.gap) + 1; ++s) {
          const int64_t qx = px + d.x * s, qy = py + d.y * s;
          if (!inside(g, qx, qy)) break;
          const uint64_t q = index_of(g, qx, qy);
          if (!g.walls[q]) continue;
          const int64_t L = is_line(g, q) ? s - 1 : s;
          if (L > 0 && unit * static_cast<float>(L) <= static_cast<float>(g.gap) + kEps) {
            for (int64_t j = 1; j <= L; ++j) out.push_back(index_of(g, px + d.x * j, py + d.y * j));
          }
          break;
        }
      }
    }
  }
  return out;
}

Status flood_fill_region(FillBounds& bounds, std::span<uint8_t> mask, std::span<const uint8_t> pixels,
                         uint64_t width, uint64_t height, uint64_t seed_x, uint64_t seed_y, uint8_t tolerance,
                         std::span<const uint8_t> selection, FillRegionOptions options, bool premultiplied,
                         uint64_t budget_bytes) {
  bounds = {};
  if (seed_x >= width || seed_y >= height) return ok_status();
  const auto matcher = prepare_fill_matcher(pixels, seed_y * width + seed_x, tolerance, selection, premultiplied,
                                            width, height, options.sample);
  if (!matcher || mask.size() < width * height) return ok_status();
  FillMatchCache cache(*matcher, width, height);
  if (auto st = fill_contiguous_region(bounds, mask, cache, width, height, seed_x, seed_y, budget_bytes); !st) {
    return st;
  }
  if (!bounds.found) return ok_status();

  const uint64_t gap = std::clamp<uint32_t>(options.close_gap, 1, kMaxCloseGap);
  const uint64_t half = gap - gap / 2;
  const auto cap = static_cast<uint16_t>(std::min<uint64_t>(3 * half, 65534));
  const uint64_t margin = 2 * half + 2;
  const uint64_t x0 = bounds.min_x < margin ? 0 : bounds.min_x - margin;
  const uint64_t y0 = bounds.min_y < margin ? 0 : bounds.min_y - margin;
  const uint64_t x1 = std::min(bounds.max_x + margin, width - 1);
  const uint64_t y1 = std::min(bounds.max_y + margin, height - 1);
  const uint64_t W = x1 - x0 + 1, H = y1 - y0 + 1, N = W * H;
  if (N > budget_bytes / kGapFillBytesPerWindowPixel) {
    const uint64_t mib = uint64_t{1} << 20;
    return make_error(ErrorCode::limit, "This fill would need about " +
                                            std::to_string((N * kGapFillBytesPerWindowPixel + mib - 1) / mib) +
                                            " MiB of working memory for gap closing, above its limit. Fill a "
                                            "smaller area or lower the gap closing.");
  }
  auto canvas_index = [&](uint64_t k) { return (y0 + k / W) * width + x0 + k % W; };

  GapMaps g;
  g.width = W;
  g.height = H;
  g.gap = gap;
  g.cap = cap;
  g.origin_x = x0;
  g.origin_y = y0;
  g.canvas_width = width;
  g.canvas_height = height;
  g.open.assign(N, 0);
  bool all_open = true;
  for (uint64_t k = 0; k < N; ++k) {
    g.open[k] = cache.matches(canvas_index(k)) ? 1 : 0;
    all_open = all_open && g.open[k];
  }
  if (all_open) return ok_status();
  const bool edge = options.wall_canvas_edge;
  g.walls.assign(N, 0);
  for (uint64_t y = 0; y < H; ++y) {
    const uint64_t cy = y0 + y;
    for (uint64_t x = 0; x < W; ++x) {
      const uint64_t cx = x0 + x, k = y * W + x;
      const bool border = cy == 0 || cy == height - 1 || cx == 0 || cx == width - 1;
      g.walls[k] = (!g.open[k] || (edge && border)) ? 1 : 0;
    }
  }
  gap_distance_maps(g);
  std::vector<uint8_t> plain(N);
  for (uint64_t k = 0; k < N; ++k) plain[k] = mask[canvas_index(k)];

  // Border seals.
  std::unordered_map<uint64_t, uint32_t> seals;
  if (edge) {
    struct Edge {
      bool touches;
      Pt n;
    };
    const Edge edges[4] = {{y0 == 0, {0, 1}}, {y1 == height - 1, {0, -1}}, {x0 == 0, {1, 0}}, {x1 == width - 1, {-1, 0}}};
    for (const Edge& ed : edges) {
      if (!ed.touches) continue;
      const bool horizontal_edge = ed.n.x == 0;
      const uint64_t count = horizontal_edge ? W : H;
      for (uint64_t pos = 0; pos < count; ++pos) {
        Pt start;
        if (horizontal_edge) {
          start = {static_cast<int64_t>(pos), ed.n.y > 0 ? 0 : static_cast<int64_t>(H) - 1};
        } else {
          start = {ed.n.x > 0 ? 0 : static_cast<int64_t>(W) - 1, static_cast<int64_t>(pos)};
        }
        std::optional<int64_t> depth;
        for (int64_t d = 0; d <= static_cast<int64_t>(gap); ++d) {
          const int64_t px = start.x + ed.n.x * d, py = start.y + ed.n.y * d;
          if (!inside(g, px, py)) break;
          if (is_line(g, index_of(g, px, py))) {
            depth = d;
            break;
          }
        }
        if (!depth) continue;
        const Pt L{start.x + ed.n.x * *depth, start.y + ed.n.y * *depth};
        const Pt e{-ed.n.y, ed.n.x};
        const uint64_t lat1 = run_count(g, L.x, L.y, e.x, e.y, gap);
        const uint64_t lat2 = run_count(g, L.x, L.y, -e.x, -e.y, gap);
        const uint64_t inward = run_count(g, L.x, L.y, ed.n.x, ed.n.y, gap);
        const int64_t a1x = L.x + e.x * static_cast<int64_t>(lat1 + 1), a1y = L.y + e.y * static_cast<int64_t>(lat1 + 1);
        const int64_t a2x = L.x - e.x * static_cast<int64_t>(lat2 + 1), a2y = L.y - e.y * static_cast<int64_t>(lat2 + 1);
        if (!inside(g, a1x, a1y) || !g.open[index_of(g, a1x, a1y)]) continue;
        if (!inside(g, a2x, a2y) || !g.open[index_of(g, a2x, a2y)]) continue;
        if (inward < lat1 + lat2) continue;
        const auto li = static_cast<uint32_t>(index_of(g, L.x, L.y));
        for (int64_t d = 0; d < *depth; ++d) {
          const uint64_t k = index_of(g, start.x + ed.n.x * d, start.y + ed.n.y * d);
          if (g.open[k]) seals[k] = li;
        }
      }
    }
  }

  auto core = [&](uint64_t k) { return g.open[k] && g.distance[k] > cap; };
  auto write_window = [&](const std::vector<uint8_t>& src) {
    for (uint64_t k = 0; k < N; ++k) mask[canvas_index(k)] = src[k];
  };

  auto core_path = [&](uint64_t p) {
    std::vector<uint8_t> core_map(N, 0);
    scan_fill(W, H, p, core_map, core);
    const std::vector<uint16_t> to_core = chamfer_distance_map(core_map, W, H);
    // The core cannot cross a gap no wider than the setting, but the safe and
    // bridge fills below can, on curved lines: their rays and bands follow one
    // line end and may miss the other. So when the core holds, a pixel nearer
    // (walking around the lines) to another core than to the seed's lies
    // beyond a gap and no fill may take it. With an odd setting the core also
    // holds gaps one pixel wider than the setting; a core of half the setting,
    // rounded down, tells whether the two cores meet through such a gap, and
    // then the gap is left to the fills.
    std::vector<uint8_t> beyond;
    {
      std::vector<uint8_t> joined(N, 0);
      const uint64_t narrow = 3 * (gap / 2);
      scan_fill(W, H, p, joined, [&](uint64_t k) { return g.open[k] && g.distance[k] > narrow; });
      bool cores_meet = false;
      for (uint64_t k = 0; k < N && !cores_meet; ++k) cores_meet = joined[k] && core(k) && !core_map[k];
      if (!cores_meet) {
        const std::vector<uint32_t> to_seed = gap_walk_distance(g, [&](uint64_t k) { return core_map[k] != 0; });
        const std::vector<uint32_t> to_other =
            gap_walk_distance(g, [&](uint64_t k) { return core_map[k] == 0 && core(k); });
        beyond.assign(N, 0);
        for (uint64_t k = 0; k < N; ++k) beyond[k] = to_seed[k] > to_other[k];
      }
    }
    auto ours = [&](uint64_t k) { return beyond.empty() || beyond[k] == 0; };
    core_map = {};
    const uint64_t topb = std::min<uint64_t>(height - 1, half + 1);
    const uint64_t botb = std::max<uint64_t>(height - 1 >= half + 1 ? height - 1 - (half + 1) : 0, topb);
    const uint64_t leftb = std::min<uint64_t>(width - 1, half + 1);
    const uint64_t rightb = std::max<uint64_t>(width - 1 >= half + 1 ? width - 1 - (half + 1) : 0, leftb);
    for (uint64_t k = 0; k < N; ++k) {
      const uint64_t ci = canvas_index(k);
      if (!g.open[k] || !mask[ci]) continue;
      uint64_t limit = cap;
      if (edge) {
        const uint64_t cx = x0 + k % W, cy = y0 + k / W;
        const uint64_t dy = cy < topb ? topb - cy : (cy >= botb ? cy - botb : 0);
        const uint64_t dx = cx < leftb ? leftb - cx : (cx > rightb ? cx - rightb : 0);
        limit = std::max<uint64_t>(cap, 3 * std::max(dx, dy) + std::min(dx, dy));
      }
      if (to_core[k] > limit) mask[ci] = 0;
    }
    g.safe.assign(N, 0);
    bool safe_flag = false;
    for (uint64_t k = 0; k < N; ++k) {
      if (g.open[k] && plain[k] && g.distance[k] <= cap && gap_pixel_is_safe(g, k)) {
        g.safe[k] = 1;
        safe_flag = true;
      }
    }
    for (const auto& [k, L] : seals) {
      g.safe[k] = 0;
      if (g.nearest_wall[k] != k) g.nearest_wall[k] = L;
    }
    std::vector<uint8_t> safe_fill(N, 0);
    if (safe_flag) scan_fill(W, H, p, safe_fill, [&](uint64_t k) { return plain[k] && ours(k) && (core(k) || g.safe[k]); });
    g.region.assign(N, 0);
    for (uint64_t k = 0; k < N; ++k) g.region[k] = (mask[canvas_index(k)] || safe_fill[k]) ? 1 : 0;
    safe_fill = {};
    std::vector<uint8_t> reach;
    if (!seals.empty()) {
      reach.assign(N, 0);
      scan_fill(W, H, p, reach, [&](uint64_t k) { return plain[k] && (core(k) || !seals.contains(k)); });
      for (uint64_t k = 0; k < N; ++k) g.region[k] &= reach[k];
    }
    auto [cover, before] = spread_gap_bridges(g);
    if (!before.empty() && safe_flag) {
      std::vector<uint8_t> bridge_fill(N, 0);
      scan_fill(W, H, p, bridge_fill, [&](uint64_t k) {
        return plain[k] && ours(k) &&
               (core(k) || g.safe[k] || std::binary_search(before.begin(), before.end(), k)) &&
               (reach.empty() || reach[k]);
      });
      for (uint64_t k = 0; k < N; ++k) g.region[k] |= bridge_fill[k];
    }
    for (uint64_t k = 0; k < N; ++k) mask[canvas_index(k)] = g.region[k] ? 1 : cover[k];
  };

  const uint64_t s = (seed_y - y0) * W + (seed_x - x0);
  if (g.distance[s] > cap) {
    core_path(s);
  } else {
    const uint64_t sx = s % W, sy = s / W;
    const uint64_t R = gap + half + 3;
    const auto near = line_end_segments(g, sx >= R ? sx - R : 0, sy >= R ? sy - R : 0, std::min(sx + R, W - 1),
                                        std::min(sy + R, H - 1));
    const std::unordered_set<uint64_t> near_set(near.begin(), near.end());
    std::optional<uint64_t> found_core;
    {
      std::vector<uint8_t> visited(N, 0);
      std::deque<uint64_t> q{s};
      visited[s] = 1;
      const auto lim = static_cast<int64_t>(half + 2);
      while (!q.empty() && !found_core) {
        const uint64_t k = q.front();
        q.pop_front();
        const Pt p = point_of(g, k);
        const Pt neigh[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const Pt& n : neigh) {
          if (!inside(g, n.x, n.y)) continue;
          if (std::llabs(n.x - static_cast<int64_t>(sx)) > lim || std::llabs(n.y - static_cast<int64_t>(sy)) > lim) {
            continue;
          }
          const uint64_t ni = index_of(g, n.x, n.y);
          if (visited[ni] || !g.open[ni] || seals.contains(ni) || near_set.contains(ni)) continue;
          visited[ni] = 1;
          if (g.distance[ni] > cap) {
            found_core = ni;
            break;
          }
          q.push_back(ni);
        }
      }
    }
    if (found_core) {
      core_path(*found_core);
    } else {
      std::vector<uint8_t> seg(N, 0);
      for (uint64_t k : line_end_segments(g, 0, 0, W - 1, H - 1)) seg[k] = plain[k];
      uint64_t start = s;
      if (seg[s]) {
        std::vector<uint8_t> visited(N, 0);
        std::deque<uint64_t> q{s};
        visited[s] = 1;
        while (!q.empty()) {
          const uint64_t k = q.front();
          q.pop_front();
          if (!seg[k]) {
            start = k;
            break;
          }
          const Pt p = point_of(g, k);
          const Pt neigh[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
          for (const Pt& n : neigh) {
            if (!inside(g, n.x, n.y)) continue;
            const uint64_t ni = index_of(g, n.x, n.y);
            if (visited[ni] || !plain[ni]) continue;
            visited[ni] = 1;
            q.push_back(ni);
          }
        }
      }
      std::vector<uint8_t> cut(N, 0);
      scan_fill(W, H, start, cut, [&](uint64_t k) { return plain[k] && !seg[k]; });
      // Segment pixels touching the cut, and the segment pixels connected to them.
      std::vector<uint64_t> grow;
      for (uint64_t k = 0; k < N; ++k) {
        if (!seg[k] || cut[k]) continue;
        const Pt p = point_of(g, k);
        const Pt neigh[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const Pt& n : neigh) {
          if (inside(g, n.x, n.y) && cut[index_of(g, n.x, n.y)] && !seg[index_of(g, n.x, n.y)]) {
            grow.push_back(k);
            break;
          }
        }
      }
      for (uint64_t k : grow) cut[k] = 1;
      while (!grow.empty()) {
        const uint64_t k = grow.back();
        grow.pop_back();
        const Pt p = point_of(g, k);
        const Pt neigh[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const Pt& n : neigh) {
          if (!inside(g, n.x, n.y)) continue;
          const uint64_t ni = index_of(g, n.x, n.y);
          if (seg[ni] && !cut[ni]) {
            cut[ni] = 1;
            grow.push_back(ni);
          }
        }
      }
      write_window(cut);
    }
  }
  bounds = {};
  for (uint64_t k = 0; k < N; ++k) {
    if (mask[canvas_index(k)]) bounds.add(x0 + k % W, y0 + k / W);
  }
  return ok_status();
}

}  // namespace tamsel::paint
