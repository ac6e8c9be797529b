#pragma once
// What the Fill tool does with a region after the fill mask found it: the
// seeds of one click under painting symmetry, growing or shrinking the region
// (Even, To darkest, Under line), its anti-aliased edge, and the image it
// paints (flat colour or the tool gradient across the region's box).
//
// Masks are one byte per canvas pixel (1 inside, 0 outside), row-major;
// rectangles are inclusive. Distances are 3-4 chamfer units (3 per straight
// step, 4 per diagonal step).
// Threads: pure; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "paint/fill_match.h"
#include "paint/symmetry.h"
#include "settings/settings.h"

namespace tamsel::paint {

// The largest growth or shrink of a fill, in pixels.
inline constexpr std::int32_t kFillExpandLimit = 20;

// The canvas pixels one click fills from: the click alone without symmetry;
// with it, each symmetric image of the pixel's centre, truncated, in image
// order, leaving out images with a negative coordinate, outside the canvas or
// already listed.
std::vector<std::pair<std::uint64_t, std::uint64_t>> fill_seed_pixels(const SymmetrySettings& symmetry,
                                                                      std::uint64_t x, std::uint64_t y,
                                                                      std::uint64_t width, std::uint64_t height);

// Lightness of an RGBA8 pixel seen over white: 1 - a(1 - L) for straight
// alpha, min(1, L + 1 - a) for premultiplied pixels (L the luminance of the
// decoded sRGB colour).
float pixel_lightness_over_white(const std::uint8_t* rgba, bool premultiplied);

enum class FillExpandMode : std::uint8_t { even = 0, to_darkest = 1, under_line = 2 };

// Grows (expand > 0) or shrinks (expand < 0) the region in `mask` by at most
// kFillExpandLimit pixels, working only on `rect` grown by n + 2 (clamped to
// the canvas). `source` (width*height*4 bytes) gives the lightness that To
// darkest and Under line compare with `seed_lightness`; a mode above 2 counts
// as Even. Answers the bounding box of the new region, none when it is empty.
std::optional<PixelRect> expand_fill_region(std::span<std::uint8_t> mask, std::uint64_t width,
                                            std::uint64_t height, PixelRect rect, std::int32_t expand,
                                            std::uint8_t mode, std::span<const std::uint8_t> source,
                                            bool premultiplied, float seed_lightness);

// The fill's alpha over `rect` (row-major, rect-sized): 255 inside and 0
// outside for aa 0 (and above 3); for aa 1, 2, 3 (radius r = aa) a region
// pixel at chamfer distance d from the nearest pixel outside the region gets
// floor(clamp((d/3 - 0.5) / r, 0, 1) * 255 + 0.5). The canvas border does not
// count as outside.
std::vector<std::uint8_t> fill_edge_alpha(std::span<const std::uint8_t> mask, std::uint64_t width,
                                          std::uint64_t height, PixelRect rect, std::uint8_t aa);

// The paint image of a fill: rect-sized RGBA8 (straight), zero outside the
// region. Region pixels take `color` with their alpha; with `stops` (the
// gradient on) the colour runs across the box's columns, t = column /
// (max(W, 2) - 1), stops flagged `use_main` taking `color`, and the alpha is
// alpha x stop alpha / 255. An empty stop list paints the flat colour.
std::vector<std::uint8_t> fill_paint_image(std::span<const std::uint8_t> mask, std::uint64_t width, PixelRect rect,
                                           std::span<const std::uint8_t> alpha, settings::RgbColor color,
                                           const std::vector<settings::ToolGradientStop>* stops);

// The colour of a gradient's stops at t (see fill_paint_image).
std::array<std::uint8_t, 4> fill_gradient_color(const std::vector<settings::ToolGradientStop>& stops, float t,
                                                settings::RgbColor color);

}  // namespace tamsel::paint
