#pragma once
// The pending shape: a clean line, ellipse, rectangle, polygon, rotated
// ellipse, arc or curve that was drawn but not applied yet. It shows on the
// canvas as the current brush stamped along its outline in the live overlay;
// the user drags its handles, resizes or rotates it, and a press elsewhere
// (or any step that commits pending edits) paints it into the layer, its
// mask or the selection as one history entry. Cancelling leaves the document
// as it was.
//
// Hold-to-shape and the raster shape tools place it; while it exists the tool
// press dispatcher hands it every canvas pointer event.
//
// Threads: UI thread only. The preview is stamped on the calling thread into
// the session's own canvas-sized stroke buffers (released with the shape).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "paint/brush_messages.h"
#include "paint/shape_geometry.h"

namespace tamsel::app {

struct AppState;

// Where a commit writes.
enum class ShapeTarget : std::uint8_t { pixels = 0, mask = 1, selection = 2 };

// What a drag on the shape is doing.
enum class ShapeDrag : std::int32_t {
  idle = -1,
  line_end = 0,        // `drag_index` is the end
  box_corner = 1,      // `fixed_corner` stays
  rotated_corner = 2,  // `fixed_corner` stays, in the ellipse's `drag_rotation`
  control_point = 3,   // `drag_index` moves
  rotate = 4,
};

struct PendingShape {
  ShapeDrag state = ShapeDrag::idle;
  std::uint64_t drag_index = 0;
  paint::Vec2 fixed_corner;
  float drag_rotation = 0;
  paint::ShapeGeometry shape;
  // Taken when a rotation starts; every rotation step starts from it.
  std::optional<paint::ShapeGeometry> shape_at_drag_start;
  paint::Vec2 pivot;
  float start_angle = 0;
  float start_rotation = 0;
  float width = 1;     // canvas pixels, at least 1
  float rotation = 0;  // what rotation drags added, radians
  ShapeTarget target = ShapeTarget::pixels;
};

// The application's pending shape and its preview.
struct PendingShapeSession {
  std::optional<PendingShape> shape;
  // Redraw the preview at the next frame.
  bool preview_changed = false;
  // The overlay shows the preview.
  bool preview_visible = false;
  // What the last preview drew (canvas pixels, inclusive).
  std::optional<paint::DirtyRect> preview_rect;
  // The stamped preview: the pixels a commit writes.
  paint::StrokeBuffers buffers;
};

// The handle radius in logical pixels, and the rotation knob's distance
// above the frame's top edge in window pixels.
inline constexpr float kShapeHandleRadius = 12.0f;
inline constexpr float kShapeRotationKnobOffset = 28.0f;

// What the canvas draws over a pending shape, in window pixels.
struct PendingShapeOverlay {
  std::vector<std::array<float, 2>> control_points;
  std::array<std::array<float, 2>, 4> frame{};
  std::array<float, 2> knob{};
};

// Makes the shape the pending shape (dropping an older one unapplied) and
// draws its preview. `width` is floored at 1.
void place_pending_shape(AppState& app, paint::ShapeGeometry shape, float width, ShapeTarget target);

// The brush a shape of this width is stroked with: the active raster brush
// (the Brush tool's for other tools) at that size, without its smoothing.
paint::BrushData pending_shape_brush(const AppState& app, float width);

// Stamps the shape's outline with the current brush into the session's
// buffers and uploads the changed rectangle into the live overlay.
void redraw_pending_shape_preview(AppState& app);

// The per-frame step: the preview is redrawn once when a drag changed it.
void pending_shape_frame_step(AppState& app);

// A pointer event while a pending shape exists: phase 0 press, 1 move,
// 2 release; x and y in window pixels.
void pending_shape_pointer_event(AppState& app, int phase, double x, double y);

std::optional<PendingShapeOverlay> pending_shape_overlay(const AppState& app);
// The frame around the outline in the shape's rotated frame, padded by half
// the width: top-left, top-right, bottom-right, bottom-left (canvas pixels).
std::optional<std::array<paint::Vec2, 4>> pending_shape_frame(const AppState& app);
std::optional<std::array<float, 2>> pending_shape_rotation_handle(const AppState& app);

// Paints the shape into its target as one history entry and clears it.
void commit_pending_shape(AppState& app);
// Clears the shape without applying it.
void cancel_pending_shape(AppState& app);

// After a brush size or preset change: a pending shape takes the new width
// and is redrawn at the next frame.
void refresh_brush_cursor_preview(AppState& app);

}  // namespace tamsel::app
