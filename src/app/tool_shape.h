#pragma once
// The raster shape tools (Rectangle, Ellipse, Line, Curve) and the Gradient
// tool: one pointer handler for the drag, the preview drawn from the drag
// into the live overlay's CPU pixels (redrawn by the per-frame step while the
// drag is open), and the release: a rectangle, ellipse or gradient is
// committed into the active layer or its mask as one history entry; a line
// or curve becomes a pending shape that the user can still adjust; a
// rectangle or ellipse on a layer of vector brush strokes becomes a closed
// vector stroke. Both are reached through `ShapeToolServices`: by default
// the shape becomes the application's pending shape (`pending_shape`), and
// vector strokes wait for the vector subsystem.
//
// Threads: UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "commands/tool_state.h"
#include "paint/dab_geometry.h"
#include "paint/fill_match.h"
#include "paint/stamp_kernels.h"
#include "platform/pointer_sample.h"
#include "render/brush_replies.h"

namespace tamsel::app {

struct AppState;

inline constexpr commands::ToolId kToolRectangle = 19;
inline constexpr commands::ToolId kToolEllipse = 20;
inline constexpr commands::ToolId kToolLine = 21;
inline constexpr commands::ToolId kToolCurve = 22;
inline constexpr commands::ToolId kToolGradient = 23;

// Shape kinds of a pending shape.
inline constexpr std::uint8_t kPendingShapeLine = 0;
inline constexpr std::uint8_t kPendingShapeCubic = 6;

class ShapeToolServices;

// What the shape tools keep between samples and frames.
struct ShapeToolState {
  std::optional<paint::Vec2> drag_start;
  std::optional<paint::Vec2> drag_current;
  // Start and current point of the drag, for the overlay.
  std::optional<std::array<paint::Vec2, 2>> preview_segment;
  // "Fill the shape with the paint color. Unchecked draws the outline only".
  bool filled = true;
  // What the last Rectangle or Ellipse preview wrote, cleared before the next.
  std::optional<paint::PixelRect> preview_region;
  // What the last polyline preview wrote, and its coverage plane (region-sized).
  std::optional<paint::PixelRect> polyline_region;
  std::vector<float> polyline_coverage;
  // The drag's preview: asked for by each move, drawn by the per-frame step.
  render::ShapePreviewState preview;
  // The pending shape and vector strokes; none: `default_shape_tool_services`.
  std::shared_ptr<ShapeToolServices> services;
};

// What the shape tools hand to subsystems built elsewhere.
class ShapeToolServices {
 public:
  virtual ~ShapeToolServices() = default;
  // Makes the shape the pending shape (the brush worker's stroke finished
  // first). `mask_shape`: painted into the layer's mask on a layer without
  // vector brush strokes.
  virtual void begin_pending_shape(AppState&, std::uint8_t /*kind*/, std::vector<paint::Vec2> /*points*/,
                                   float /*line_width*/, bool /*mask_shape*/) {}
  // A closed editable vector brush stroke of the line width on the active layer.
  virtual void add_vector_stroke_from_points(AppState&, std::vector<paint::Vec2> /*points*/, float /*line_width*/) {}
};

ShapeToolServices& default_shape_tool_services();

// One sample of a shape or gradient tool (the active tool), in view pixels.
void shape_tool_event(AppState& app, ShapeToolServices& services, const platform::CanvasPointerSample& sample);

// Redraws the active tool's preview for the drag from `start` to `end` into
// the overlay's CPU pixels; answers the rectangle to upload, none when the
// whole buffer changed (the gradient).
std::optional<paint::DirtyRect> render_shape_preview(AppState& app, paint::Vec2 start, paint::Vec2 end);

// Strokes a polyline with the selected brush into the overlay's CPU pixels
// (the Line and Curve preview, and the pending shape's). Answers the
// rectangle to upload (the previous polyline region included).
std::optional<paint::DirtyRect> stroke_polyline_preview(AppState& app, std::span<const paint::Vec2> points,
                                                        bool closed, float line_width);

// The per-frame step: while a drag is open and has moved, its preview is
// redrawn and uploaded.
void shape_preview_step(AppState& app);

// The shape tools' line width: the brush size shared with the brush tool.
float shape_line_width(const AppState& app);

// The prompt a raster operation raises on a layer of editable vector brush
// strokes: "{name} is not available on a vector layer. Rasterize the layer to
// use it."
void raise_vector_layer_prompt(AppState& app, std::string_view name);

// The active layer's mask is being edited (mask-edit mode and a mask present).
bool editing_active_layer_mask(const AppState& app);

}  // namespace tamsel::app
