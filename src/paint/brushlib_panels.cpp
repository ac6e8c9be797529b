#include "paint/brushlib_panels.h"

#include <algorithm>
#include <cmath>

#include "paint/saturating_cast.h"

namespace tamsel::paint {

namespace {

// Vertical samples per pixel row; horizontal coverage is exact per sample row.
constexpr int kPanelSubRows = 4;

struct PanelEdge {
  float x0, y0, x1, y1;
  int winding;  // +1 downward, -1 upward
};

uint64_t panel_clamped_edge(double v, uint32_t limit) {
  return std::min<uint64_t>(saturating_cast<uint64_t>(std::isnan(v) ? 0.0 : std::max(v, 0.0)), limit);
}

}  // namespace

std::array<std::array<float, 2>, 4> panel_corners(const PanelShape& p) {
  const float minx = std::min(p.rect[0], p.rect[2]), maxx = std::max(p.rect[0], p.rect[2]);
  const float miny = std::min(p.rect[1], p.rect[3]), maxy = std::max(p.rect[1], p.rect[3]);
  const float cx = (minx + maxx) / 2, cy = (miny + maxy) / 2, hw = (maxx - minx) / 2, hh = (maxy - miny) / 2;
  const float c = std::cos(p.rotation), s = std::sin(p.rotation);
  const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  std::array<std::array<float, 2>, 4> out{};
  for (int i = 0; i < 4; ++i) {
    out[i] = {cx + local[i][0] * c - local[i][1] * s, cy + local[i][0] * s + local[i][1] * c};
  }
  return out;
}

std::optional<PanelPixelBox> panel_pixel_bounds(const PanelShape& panel, uint32_t image_width,
                                                uint32_t image_height, float scale, float margin) {
  float lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
  for (const auto& [x, y] : panel_corners(panel)) {
    lo_x = std::min(lo_x, x * scale), hi_x = std::max(hi_x, x * scale);
    lo_y = std::min(lo_y, y * scale), hi_y = std::max(hi_y, y * scale);
  }
  const uint64_t left = panel_clamped_edge(std::floor(static_cast<double>(lo_x - margin)), image_width);
  const uint64_t top = panel_clamped_edge(std::floor(static_cast<double>(lo_y - margin)), image_height);
  const uint64_t right = panel_clamped_edge(std::ceil(static_cast<double>(hi_x + margin)), image_width);
  const uint64_t bottom = panel_clamped_edge(std::ceil(static_cast<double>(hi_y + margin)), image_height);
  if (right <= left || bottom <= top) return std::nullopt;
  return PanelPixelBox{left, top, static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top)};
}

std::optional<CoverageMask> panel_coverage_mask(std::span<const PanelShape> panels, uint32_t image_width,
                                                uint32_t image_height, float scale, float offset_x, float offset_y) {
  if (panels.empty()) return std::nullopt;
  std::vector<PanelEdge> edges;
  float min_y = INFINITY, max_y = -INFINITY;
  for (const PanelShape& p : panels) {
    auto corners = panel_corners(p);
    for (auto& [x, y] : corners) {
      x = x * scale - offset_x;
      y = y * scale - offset_y;
      if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
    for (int i = 0; i < 4; ++i) {
      const auto& a = corners[i];
      const auto& b = corners[(i + 1) % 4];
      if (a[1] == b[1]) continue;  // horizontal edges cross no sample row
      edges.push_back(a[1] < b[1] ? PanelEdge{a[0], a[1], b[0], b[1], 1} : PanelEdge{b[0], b[1], a[0], a[1], -1});
    }
  }
  if (image_width == 0 || image_height == 0) return std::nullopt;
  CoverageMask mask{std::vector<uint8_t>(uint64_t{image_width} * image_height, 0), image_width, image_height};
  const auto row0 = static_cast<uint32_t>(std::clamp(std::floor(min_y), 0.0f, static_cast<float>(image_height)));
  const auto row1 = static_cast<uint32_t>(std::clamp(std::ceil(max_y), 0.0f, static_cast<float>(image_height)));
  std::vector<float> cover(image_width);
  std::vector<std::pair<float, int>> crossings;
  for (uint32_t row = row0; row < row1; ++row) {
    std::fill(cover.begin(), cover.end(), 0.0f);
    for (int sub = 0; sub < kPanelSubRows; ++sub) {
      const float sy = static_cast<float>(row) + (static_cast<float>(sub) + 0.5f) / kPanelSubRows;
      crossings.clear();
      for (const PanelEdge& e : edges) {
        if (sy < e.y0 || sy >= e.y1) continue;
        crossings.emplace_back(e.x0 + (sy - e.y0) / (e.y1 - e.y0) * (e.x1 - e.x0), e.winding);
      }
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].second;
        if (winding == 0) continue;
        // Inside from crossings[i] to crossings[i + 1]: add its overlap with each pixel.
        const float a = std::max(crossings[i].first, 0.0f);
        const float b = std::min(crossings[i + 1].first, static_cast<float>(image_width));
        for (auto px = static_cast<uint32_t>(std::max(0.0f, std::floor(a))); px < image_width && static_cast<float>(px) < b;
             ++px) {
          const float lo = std::max(a, static_cast<float>(px)), hi = std::min(b, static_cast<float>(px) + 1);
          if (hi > lo) cover[px] += hi - lo;
        }
      }
    }
    uint8_t* out = &mask.pixels[uint64_t{row} * image_width];
    for (uint32_t x = 0; x < image_width; ++x) {
      out[x] = static_cast<uint8_t>(std::clamp(cover[x] / kPanelSubRows * 255.0f + 0.5f, 0.0f, 255.0f));
    }
  }
  return mask;
}

}  // namespace tamsel::paint
