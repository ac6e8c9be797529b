#pragma once
// The placement of the floating pixels of a Transform: the box they came
// from, how it maps onto the canvas (scale, rotation about a pivot and an
// offset, or a free quad reached by a projective mapping), the destination
// bounds of that mapping, the pointer drags that change it and the lift of
// selected pixels out of a layer.
//
// Pure functions; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/geometry_ops.h"

namespace tamsel::document {

enum class TransformShape : std::uint32_t { affine = 0, quad = 1 };

// The transform modes of the tool ("tool.free", "tool.distort",
// "tool.perspective", "tool.skew"); all but Free start with a quad.
inline constexpr std::uint8_t kTransformFree = 0;
inline constexpr std::uint8_t kTransformDistort = 1;
inline constexpr std::uint8_t kTransformPerspective = 2;
inline constexpr std::uint8_t kTransformSkew = 3;

// Scale magnitudes the pointer and the numeric fields keep to: below the
// lower one the box collapses, above the upper one the retained record could
// not be re-opened.
inline constexpr float kMinTransformScale = 0.05f;
inline constexpr float kMaxTransformScale = 1024.0f;

struct TransformGeometry {
  std::array<float, 4> source_rect{};             // x, y, width, height (canvas pixels)
  std::array<std::uint64_t, 4> content_bounds{};  // min x, min y, max x, max y (inclusive)
  std::array<float, 2> pivot{};
  std::array<float, 2> offset{};
  std::array<float, 2> scale{1.0f, 1.0f};  // a negative component mirrors
  TransformShape shape = TransformShape::affine;
  Quad corners{};  // the destination quad under `TransformShape::quad`: TL, TR, BR, BL
  float rotation = 0.0f;  // radians
  std::uint8_t mode = kTransformFree;
};

// Inclusive pixel rectangle of a placement (always present, unlike the
// selection's optional `PixelBounds`).
struct PixelRect {
  std::uint64_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The content box as a quad: (min x, min y) to (max x + 1, max y + 1).
Quad content_box_quad(const TransformGeometry& g);
// The four destination corners: the quad itself, or the box through the affine mapping.
Quad transform_session_quad(const TransformGeometry& g);
// The affine mapping of a canvas point: scale, rotation about the pivot, offset.
std::array<float, 2> affine_transform_point(const TransformGeometry& g, std::array<float, 2> p);
// The projective mapping from the destination quad back to the content box,
// when the quad shape is in use and the mapping exists both ways.
std::optional<Projective> destination_to_box_projective(const TransformGeometry& g);

// Where the mapped pixels land, as an inclusive rectangle clamped to the
// canvas: none when they are all off it (or the canvas is empty), the whole
// canvas when a projective mapping folds the box through infinity.
std::optional<PixelRect> transform_destination_bounds(std::uint32_t width, std::uint32_t height,
                                                        const TransformGeometry& g);
// The 256-pixel tiles under a rectangle (x0, y0, x1, y1, exclusive high
// edges), row by row; empty for an empty or inverted rectangle.
std::vector<std::uint64_t> tiles_under_float_rect(std::uint32_t width, std::uint32_t height, float x0, float y0,
                                                  float x1, float y1);

// The rectangle read from the layers: the selection bounds grown by one
// pixel, clipped to the canvas (x, y, width, height).
std::array<std::uint64_t, 4> transform_source_rect(std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t min_x, std::uint32_t min_y, std::uint32_t max_x,
                                                   std::uint32_t max_y);

// The selected pixels of one layer's source rectangle: each pixel scaled by
// its mask byte in linear light (dropped when alpha x mask is below 128).
struct LiftedPixels {
  std::vector<std::uint8_t> rgba;  // rect width x height x 4
  std::optional<PixelRect> bounds;  // canvas pixels of the stored pixels
};
// `rgba`: the rectangle's pixels; `mask`: the canvas mask, `mask_width` bytes a row.
LiftedPixels lift_selected_pixels(std::span<const std::uint8_t> rgba, std::span<const std::uint8_t> mask,
                                  std::uint32_t mask_width, const std::array<std::uint64_t, 4>& rect);

// A pointer drag of the Transform tool.
inline constexpr std::int64_t kHandleNone = -1;
inline constexpr std::int64_t kHandleInside = 0;
inline constexpr std::int64_t kHandleCorner = 1;
inline constexpr std::int64_t kHandleRotation = 2;
struct TransformDrag {
  std::int64_t handle = kHandleNone;
  std::uint64_t handle_index = 0;
  std::array<float, 2> press_point{};
  std::array<float, 2> start_offset{};
  std::array<float, 2> start_scale{1.0f, 1.0f};
  Quad start_corners{};
  float start_rotation = 0.0f;
};
struct DragModifiers {
  bool shift = false;             // uniform scaling, rotation snapped to 15 degrees
  bool keep_proportions = false;  // uniform scaling
  bool alt = false;               // scale about the pivot
};
// The drag of a press at `press` on `hit`, from the geometry as it is now.
TransformDrag begin_transform_drag(const TransformGeometry& g, std::int64_t hit, std::uint64_t index,
                                   std::array<float, 2> press);
// The geometry after the pointer moved to `pointer` (canvas pixels).
void apply_transform_drag(TransformGeometry& g, const TransformDrag& drag, std::array<float, 2> pointer,
                          DragModifiers modifiers);

// A scale component kept within [0.05, 1024] in magnitude, with its sign (0
// counts as positive); a non-finite value gives `fallback`.
float clamp_transform_scale(float v, float fallback);
// The numeric fields of the tool options: 0, 1 width and height in percent,
// 2 the angle in degrees, 3, 4 the offset. False when nothing changed (a
// quad shape, a non-finite value or an unknown field).
bool set_transform_numeric_value(TransformGeometry& g, std::uint32_t field, float value);

}  // namespace tamsel::document
