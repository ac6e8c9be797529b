#include "paint/brushlib_enclose.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tamsel::paint {

namespace {

// The matcher's seed colour, to tell spreads that test alike.
struct EncloseSeedKey {
  uint32_t rgba = 0;
  float lab[6] = {};
  bool operator==(const EncloseSeedKey& o) const {
    return rgba == o.rgba && std::memcmp(lab, o.lab, sizeof(lab)) == 0;
  }
};

EncloseSeedKey enclose_seed_key(const FillMatcher& m) {
  EncloseSeedKey k;
  k.rgba = m.seed_rgba;
  const float v[6] = {m.seed_on_grey.l, m.seed_on_grey.a, m.seed_on_grey.b,
                      m.seed_on_white.l, m.seed_on_white.a, m.seed_on_white.b};
  std::memcpy(k.lab, v, sizeof(v));
  return k;
}

}  // namespace

WorkBudget start_work_budget(const EnclosureLimits& limits) {
  WorkBudget b;
  b.limits = limits;
  if (limits.time) b.deadline = std::chrono::steady_clock::now() + *limits.time;
  return b;
}

std::optional<EnclosureError> charge_work(WorkBudget& b, uint64_t n) {
  uint64_t sum = 0;
  if (__builtin_add_overflow(b.work_units, n, &sum) || sum > b.limits.work_units) return EnclosureError::processing;
  b.work_units = sum;
  if (sum < b.next_clock_check) return std::nullopt;
  if (b.deadline && std::chrono::steady_clock::now() > *b.deadline) return EnclosureError::deadline;
  b.next_clock_check = sum > std::numeric_limits<uint64_t>::max() - 1024 ? std::numeric_limits<uint64_t>::max()
                                                                          : sum + 1024;
  return std::nullopt;
}

std::optional<EnclosureError> charge_step(WorkBudget& b) {
  if (b.steps >= b.limits.steps) return EnclosureError::processing;
  ++b.steps;
  return charge_work(b, 1);
}

std::optional<EnclosureError> charge_bytes(WorkBudget& b, uint64_t bytes) {
  uint64_t sum = 0;
  if (__builtin_add_overflow(b.bytes_in_use, bytes, &sum) || sum > b.limits.working_bytes) {
    return EnclosureError::working_memory;
  }
  b.bytes_in_use = sum;
  b.peak_bytes = std::max(b.peak_bytes, sum);
  return std::nullopt;
}

std::variant<EnclosureError, EnclosedRegions> find_enclosed_regions(std::span<const uint8_t> pixels, uint64_t width,
                                                                     uint64_t height, bool premultiplied,
                                                                     std::span<const uint8_t> selection,
                                                                     PixelRect rect, uint8_t tolerance,
                                                                     uint8_t sample, WorkBudget& budget) {
  constexpr uint64_t kMaxSide = 2147483647;
  const auto area = checked_area(width, height, 4);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || !area || pixels.size() != *area ||
      selection.size() != width * height || rect.x0 > rect.x1 || rect.y0 > rect.y1 || rect.x1 >= width ||
      rect.y1 >= height) {
    return EnclosureError::sizes;
  }
  const uint64_t rw = rect.x1 - rect.x0 + 1, rh = rect.y1 - rect.y0 + 1;
  if (rw * rh >= (uint64_t{1} << 32)) return EnclosureError::sizes;
  const uint64_t n = rw * rh;
  // Reached map, the spread that first reached each pixel, the last spread
  // that visited each pixel, the result.
  if (auto e = charge_bytes(budget, n * (1 + 4 + 4 + 1))) return *e;
  std::vector<uint8_t> reached;
  std::vector<uint32_t> reached_by, visited_by;
  EnclosedRegions out;
  try {
    reached.assign(n, 0);
    reached_by.assign(n, UINT32_MAX);
    visited_by.assign(n, UINT32_MAX);
    out.mask.assign(n, 0);
  } catch (const std::bad_alloc&) {
    return EnclosureError::working_memory;
  }
  auto selected = [&](uint64_t x, uint64_t y) { return selection[y * width + x] != 0; };
  auto local = [&](uint64_t x, uint64_t y) { return (y - rect.y0) * rw + (x - rect.x0); };

  // Contour pixels: selected, with an unselected (or off-canvas) neighbour among the eight.
  std::vector<uint64_t> contour;
  for (uint64_t y = rect.y0; y <= rect.y1; ++y) {
    for (uint64_t x = rect.x0; x <= rect.x1; ++x) {
      if (!selected(x, y)) continue;
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy) {
        for (int dx = -1; dx <= 1 && !edge; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const int64_t nx = static_cast<int64_t>(x) + dx, ny = static_cast<int64_t>(y) + dy;
          edge = nx < 0 || ny < 0 || nx >= static_cast<int64_t>(width) || ny >= static_cast<int64_t>(height) ||
                 !selected(static_cast<uint64_t>(nx), static_cast<uint64_t>(ny));
        }
      }
      if (!edge) continue;
      if (contour.size() >= budget.limits.contour_pixels) return EnclosureError::contour_pixels;
      contour.push_back(y * width + x);
    }
  }
  if (auto e = charge_bytes(budget, contour.size() * sizeof(uint64_t))) return *e;

  const uint64_t seed_cost = uint64_t{static_cast<uint8_t>(sample | 1)} * static_cast<uint8_t>(sample | 1);
  const uint64_t stack_cap = budget.limits.list_size / 4;
  std::vector<EncloseSeedKey> keys;
  std::vector<uint64_t> stack;
  for (const uint64_t seed : contour) {
    if (auto e = charge_work(budget, seed_cost)) return *e;
    const auto matcher =
        prepare_fill_matcher(pixels, seed, tolerance, selection, premultiplied, width, height, sample);
    if (!matcher) continue;
    const EncloseSeedKey key = enclose_seed_key(*matcher);
    const uint64_t sx = seed % width, sy = seed / width;
    const uint32_t by = reached_by[local(sx, sy)];
    // A seed that an alike spread already reached spreads over that same region.
    if (by != UINT32_MAX && keys[by] == key) continue;
    if (!fill_pixel_matches(*matcher, seed)) continue;
    const auto id = static_cast<uint32_t>(keys.size());
    keys.push_back(key);
    stack.assign(1, seed);
    visited_by[local(sx, sy)] = id;
    while (!stack.empty()) {
      if (auto e = charge_step(budget)) return *e;
      const uint64_t k = stack.back();
      stack.pop_back();
      const uint64_t x = k % width, y = k / width, l = local(x, y);
      reached[l] = 1;
      if (reached_by[l] == UINT32_MAX) reached_by[l] = id;
      const int64_t nb[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      for (const auto& d : nb) {
        const int64_t nx = static_cast<int64_t>(x) + d[0], ny = static_cast<int64_t>(y) + d[1];
        if (nx < static_cast<int64_t>(rect.x0) || ny < static_cast<int64_t>(rect.y0) ||
            nx > static_cast<int64_t>(rect.x1) || ny > static_cast<int64_t>(rect.y1)) {
          continue;
        }
        const uint64_t q = static_cast<uint64_t>(ny) * width + static_cast<uint64_t>(nx);
        const uint64_t ql = local(static_cast<uint64_t>(nx), static_cast<uint64_t>(ny));
        if (visited_by[ql] == id || !fill_pixel_matches(*matcher, q)) continue;
        visited_by[ql] = id;
        if (stack.size() >= stack_cap) return EnclosureError::working_memory;
        stack.push_back(q);
      }
    }
  }
  for (uint64_t y = rect.y0; y <= rect.y1; ++y) {
    for (uint64_t x = rect.x0; x <= rect.x1; ++x) {
      const uint64_t l = local(x, y);
      if (selected(x, y) && !reached[l]) {
        out.mask[l] = 1;
        ++out.count;
      }
    }
  }
  return out;
}

std::string_view enclosure_error_body(EnclosureError error) {
  switch (error) {
    case EnclosureError::sizes:
      return "The selection or reference image could not be read safely. No fill was applied.";
    case EnclosureError::working_memory:
      return "This enclosure needs too much working memory. No fill was applied. Use a smaller or tighter "
             "selection.";
    case EnclosureError::contour_pixels:
      return "This selection has too many contour pixels. No fill was applied. Use a smaller or simpler "
             "enclosure.";
    case EnclosureError::processing:
    case EnclosureError::deadline:
      break;
  }
  return "This enclosure needs too much processing. No fill was applied. Use a smaller or tighter selection, or "
         "choose Point sampling in the Fill tool options.";
}

}  // namespace tamsel::paint
