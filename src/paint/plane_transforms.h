#pragma once
// Whole canvas-sized pixel planes moved between canvas geometries, and planes
// cut into the 256 x 256 tiles of a tile grid. A plane is a row-major buffer
// of width x height pixels without padding: one byte a pixel (masks and
// selection channels) or four (RGBA8, straight or premultiplied as the caller
// decides). Every function returns a new buffer and only reads its inputs.
//
// Orientations and translations are exact byte permutations (translations
// copy whole row spans); only the resampling kernels (pixel_resample.h) use
// the data-parallel pool. A plane shorter than its stated size is a broken
// invariant (panic).
//
// Threads: any thread; no state is kept.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/tile.h"

namespace tamsel::paint {

// The five exact turns and flips, by their fixed codes.
enum class PlaneOrientation : std::uint8_t {
  rotate_cw = 0,
  rotate_ccw = 1,
  rotate_180 = 2,
  flip_horizontal = 3,
  flip_vertical = 4,
};

// Where every old canvas point lands on the new canvas: (x, y) is first
// swapped when `swap_axes` is set, then scaled, then offset.
struct CanvasTransform {
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  bool swap_axes = false;
  friend bool operator==(const CanvasTransform&, const CanvasTransform&) = default;
};

// |scale_x| != 1 or |scale_y| != 1 (exact comparison).
bool has_non_unit_scale(const CanvasTransform& t);
// The exact permutation a unit-scale transform stands for, from the signs of
// its scales and its swap; none for the identity or any other combination.
std::optional<PlaneOrientation> transform_orientation(const CanvasTransform& t);
// sqrt(|scale_x * scale_y|): the factor for lengths.
float transform_area_scale(const CanvasTransform& t);
// A point through the whole transform, and through its linear part only.
std::array<double, 2> transform_point(const CanvasTransform& t, double x, double y);
std::array<double, 2> transform_vector(const CanvasTransform& t, double x, double y);
// An offset as a whole pixel count: toward zero, NaN 0, saturating.
std::int64_t offset_toward_zero(float v);

// The size of a plane of w x h after `o` (the sides swap for quarter turns).
std::array<std::uint32_t, 2> oriented_size(std::uint32_t w, std::uint32_t h, PlaneOrientation o);

std::vector<std::uint8_t> orient_rgba_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                            PlaneOrientation o);
std::vector<std::uint8_t> orient_byte_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                            PlaneOrientation o);

// Source (x, y) goes to (x + dx, y + dy) on a new_w x new_h plane; the rest is
// 0, or with `extend` every pixel takes the source pixel nearest to where it
// came from, so the edges repeat outward (needs a source of at least 1 x 1).
std::vector<std::uint8_t> translate_rgba_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                               std::uint32_t new_w, std::uint32_t new_h, std::int64_t dx,
                                               std::int64_t dy, bool extend);
// The same for one byte a pixel; the rest is 255 with `fill_white`, else 0.
std::vector<std::uint8_t> translate_byte_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                               std::uint32_t new_w, std::uint32_t new_h, std::int64_t dx,
                                               std::int64_t dy, bool fill_white);

// Growing in either axis samples bilinearly between pixel centres; otherwise
// each destination pixel averages the source box it covers. A zero side on
// either end gives the all-zero plane. Layer pixels (straight colour) weigh
// the colour by alpha; the frame form treats the four channels alike.
std::vector<std::uint8_t> resample_rgba_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                              std::uint32_t new_w, std::uint32_t new_h);
std::vector<std::uint8_t> resample_byte_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                              std::uint32_t new_w, std::uint32_t new_h);
std::vector<std::uint8_t> resample_rgba_frame(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                              std::uint32_t new_w, std::uint32_t new_h);

// A mask or folder mask from the old canvas to the new one: resampled when the
// scale is not 1, permuted for an orientation, else moved with white margins.
std::vector<std::uint8_t> transform_byte_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                               std::uint32_t new_w, std::uint32_t new_h, const CanvasTransform& t);

// One packed tile per slot of the canvas grid, row by row: an RGBA slot is
// empty when every alpha byte of its area is 0; a mask slot is empty when
// every byte of its area is 255 (an absent mask tile reveals everything), and
// otherwise holds (v, v, v, 255) with 255 outside the canvas.
std::vector<std::optional<document::PackedTile>> pack_rgba_into_tiles(std::span<const std::uint8_t> rgba,
                                                                      std::uint32_t w, std::uint32_t h);
std::vector<std::optional<document::PackedTile>> pack_mask_plane_into_tiles(std::span<const std::uint8_t> plane,
                                                                            std::uint32_t w, std::uint32_t h);

// Images of at most 2048 on each side are kept; larger ones are scaled so the
// longer side is 2048, with a triangle filter over the four channels alike.
struct RgbaPlane {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
RgbaPlane fit_image_within_2048(RgbaPlane image);

}  // namespace tamsel::paint
