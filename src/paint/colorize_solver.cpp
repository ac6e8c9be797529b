#include "paint/colorize_solver.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "paint/pixel_premultiply.h"

namespace tamsel::paint {

namespace {

constexpr std::size_t kColorizeLevels = 256;

struct ColorizeFloodMaps {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> ink;
  std::vector<std::uint16_t> labels;
  std::vector<std::uint8_t> level;
};

// The neighbours of pixel `i` in the order left, right, up, down; `fn`
// returns false to stop the walk.
template <class Fn>
void for_colorize_neighbours(const ColorizeFloodMaps& m, std::uint32_t i, Fn&& fn) {
  const std::uint32_t x = i % m.width;
  const std::uint32_t y = i / m.width;
  if (x > 0 && !fn(i - 1)) return;
  if (x + 1 < m.width && !fn(i + 1)) return;
  if (y > 0 && !fn(i - m.width)) return;
  if (y + 1 < m.height) (void)fn(i + m.width);
}

void flood_colorize_labels(ColorizeFloodMaps& m, const document::ColorizeSettings& s) {
  const std::size_t n = m.labels.size();
  const auto cost = [&](std::uint32_t i) -> std::uint8_t { return m.ink[i] > s.open_level ? m.ink[i] : 0; };
  std::vector<std::uint8_t> queued(n, 0);
  std::array<std::vector<std::uint32_t>, kColorizeLevels> buckets;

  for (std::uint32_t i = 0; i < n; ++i) {
    if (m.labels[i] == 0) continue;
    for_colorize_neighbours(m, i, [&](std::uint32_t q) {
      if (m.labels[q] == 0 && !queued[q]) {
        queued[q] = 1;
        buckets[cost(q)].push_back(q);
      }
      return true;
    });
  }

  const bool walls = s.walls == 1;
  for (std::size_t b = 0; b < kColorizeLevels; ++b) {
    std::vector<std::uint32_t>& bucket = buckets[b];
    // Pushes to this same level land behind the read position.
    for (std::size_t head = 0; head < bucket.size(); ++head) {
      const std::uint32_t p = bucket[head];
      if (m.labels[p] != 0) continue;
      for_colorize_neighbours(m, p, [&](std::uint32_t q) {
        if (m.labels[q] == 0) return true;
        m.labels[p] = m.labels[q];
        return false;
      });
      m.level[p] = static_cast<std::uint8_t>(b);
      const bool wall = walls && m.ink[p] >= s.wall_level;
      for_colorize_neighbours(m, p, [&](std::uint32_t q) {
        if (m.labels[q] != 0 || queued[q]) return true;
        if (wall && m.ink[q] < s.wall_level) return true;
        queued[q] = 1;
        buckets[std::max<std::size_t>(b, cost(q))].push_back(q);
        return true;
      });
    }
    std::vector<std::uint32_t>().swap(bucket);
  }
}

// Clears the regions that a hint reached only across line ink and that
// border another hint's colour more than lines (by the amount).
void drop_colorize_leaks(ColorizeFloodMaps& m, const document::ColorizeSettings& s, float amount) {
  struct LeakTally {
    std::uint64_t foreign = 0;
    std::uint64_t line = 0;
  };
  const auto key_of = [&](std::uint32_t i) { return (std::uint32_t{m.labels[i]} << 8) | m.level[i]; };
  const auto leaked = [&](std::uint32_t i) {
    return m.labels[i] != 0 && m.level[i] > s.open_level && m.ink[i] <= s.open_level;
  };
  std::unordered_map<std::uint32_t, LeakTally> tallies;
  const std::size_t n = m.labels.size();
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!leaked(i)) continue;
    LeakTally& t = tallies[key_of(i)];
    for_colorize_neighbours(m, i, [&](std::uint32_t q) {
      if (m.ink[q] > s.open_level) {
        ++t.line;
      } else if (m.labels[q] != 0 && m.labels[q] != m.labels[i]) {
        ++t.foreign;
      }
      return true;
    });
  }
  std::vector<std::uint32_t> cleared;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!leaked(i)) continue;
    const LeakTally& t = tallies[key_of(i)];
    const std::uint64_t total = t.foreign + t.line;
    if (total > 0 && static_cast<float>(t.foreign) > static_cast<float>(total) * amount) cleared.push_back(i);
  }
  for (const std::uint32_t i : cleared) m.labels[i] = 0;
}

}  // namespace

void stamp_hint_segment(std::array<float, 2> a, std::array<float, 2> b, float radius, float radius_sq,
                        std::uint32_t width, std::uint32_t height, std::span<std::uint16_t> labels,
                        std::uint16_t label, bool& written) {
  if (width == 0 || height == 0 || labels.size() < std::uint64_t{width} * height) return;
  const double x0 = std::floor(double(std::min(a[0], b[0])) - radius);
  const double x1 = std::ceil(double(std::max(a[0], b[0])) + radius);
  const double y0 = std::floor(double(std::min(a[1], b[1])) - radius);
  const double y1 = std::ceil(double(std::max(a[1], b[1])) + radius);
  if (!(x1 >= 0.0 && y1 >= 0.0 && x0 <= double(width - 1) && y0 <= double(height - 1))) return;
  const auto cx0 = static_cast<std::uint32_t>(std::max(x0, 0.0));
  const auto cx1 = static_cast<std::uint32_t>(std::min(x1, double(width - 1)));
  const auto cy0 = static_cast<std::uint32_t>(std::max(y0, 0.0));
  const auto cy1 = static_cast<std::uint32_t>(std::min(y1, double(height - 1)));
  const float dx = b[0] - a[0];
  const float dy = b[1] - a[1];
  const float len_sq = dx * dx + dy * dy;
  for (std::uint32_t y = cy0; y <= cy1; ++y) {
    const float py = float(y) + 0.5f;
    std::uint16_t* row = labels.data() + std::uint64_t{y} * width;
    for (std::uint32_t x = cx0; x <= cx1; ++x) {
      const float px = float(x) + 0.5f;
      float t = 0.0f;
      if (len_sq > 0.0f) t = std::clamp(((px - a[0]) * dx + (py - a[1]) * dy) / len_sq, 0.0f, 1.0f);
      const float ex = px - (a[0] + t * dx);
      const float ey = py - (a[1] + t * dy);
      if (ex * ex + ey * ey <= radius_sq) {
        row[x] = label;
        written = true;
      }
    }
  }
}

std::vector<std::uint16_t> stamp_colorize_hints(std::span<const document::ColorizeHint> hints,
                                                std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint16_t> labels(std::size_t{width} * height, 0);
  bool written = false;
  const std::size_t count = std::min(hints.size(), kMaxStampedColorizeHints);
  for (std::size_t i = 0; i < count; ++i) {
    const document::ColorizeHint& hint = hints[i];
    if (!std::isfinite(hint.width) || hint.points.empty()) continue;
    const float r = std::max(hint.width * 0.5f, 0.75f);
    const auto label = static_cast<std::uint16_t>(i + 1);
    if (hint.points.size() == 1) {
      stamp_hint_segment(hint.points[0], hint.points[0], r, r * r, width, height, labels, label, written);
      continue;
    }
    for (std::size_t k = 0; k + 1 < hint.points.size(); ++k) {
      stamp_hint_segment(hint.points[k], hint.points[k + 1], r, r * r, width, height, labels, label, written);
    }
  }
  if (!written) labels.clear();
  return labels;
}

std::vector<std::uint8_t> solve_colorize(std::span<std::uint8_t> line_pixels, std::uint32_t width,
                                         std::uint32_t height, const document::ColorizeSettings& settings) {
  const std::size_t n = std::size_t{width} * height;
  std::vector<std::uint8_t> result(n * 4, 0);
  if (settings.hints.empty() || n == 0 || line_pixels.size() / 4 < n) return result;

  ColorizeFloodMaps m{width, height, {}, {}, {}};
  m.labels = stamp_colorize_hints(settings.hints, width, height);
  if (m.labels.empty()) return result;

  par_unpremultiply_pixels(line_pixels.first(n * 4));
  m.ink.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* px = line_pixels.data() + i * 4;
    m.ink[i] = colorize_ink_of(px[0], px[1], px[2], px[3]);
  }

  m.level.assign(n, 0);
  flood_colorize_labels(m, settings);
  if (settings.drop_leaks) drop_colorize_leaks(m, settings, *settings.drop_leaks);

  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t label = m.labels[i];
    if (label == 0) continue;
    const std::array<std::uint8_t, 4>& c = settings.hints[label - 1].color;
    if (c[3] == 0) continue;
    std::uint8_t* out = result.data() + i * 4;
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = 255;
  }
  return result;
}

}  // namespace tamsel::paint
