#pragma once
// Comic panels as pixels: the pixel box a rotated panel touches and the
// anti-aliased coverage of one or several panels.
// Threads: plain functions of their arguments.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tamsel::paint {

// The two fields of a stored panel that its geometry needs: two opposite
// corners (x0, y0, x1, y1) in canvas units, in any order, and the rotation in
// radians about the rectangle's centre.
struct PanelShape {
  std::array<float, 4> rect{};
  float rotation = 0;
};

struct PanelPixelBox {
  uint64_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  friend bool operator==(const PanelPixelBox&, const PanelPixelBox&) = default;
};

struct CoverageMask {
  std::vector<uint8_t> pixels;  // width*height, 0 uncovered .. 255 covered
  uint32_t width = 0, height = 0;
};

// The four corners of the rotated panel, in the order (-hw,-hh), (hw,-hh), (hw,hh), (-hw,hh).
std::array<std::array<float, 2>, 4> panel_corners(const PanelShape& panel);

// The box (clipped to the image) the scaled panel touches, widened by
// `margin`; none when nothing of it lies on the image.
std::optional<PanelPixelBox> panel_pixel_bounds(const PanelShape& panel, uint32_t image_width,
                                                uint32_t image_height, float scale, float margin);

// The panels' coverage (non-zero winding, so overlaps stay covered) on an
// image whose origin lies at (offset x, offset y) of the scaled canvas; none
// for no panels, a non-finite corner or an empty image.
std::optional<CoverageMask> panel_coverage_mask(std::span<const PanelShape> panels, uint32_t image_width,
                                                uint32_t image_height, float scale, float offset_x, float offset_y);

}  // namespace tamsel::paint
