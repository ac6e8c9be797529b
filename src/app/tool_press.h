#pragma once
// The tool press dispatcher: every pointer and pen sample that lands on the
// canvas passes through `dispatch_tool_press`. It keeps the pointer
// bookkeeping the tools read (last sample time, approach vector, drawing
// time), refuses input while the application is in a modal state, runs the
// view tools (Pan, Zoom) itself, applies the press guards on the active layer
// and routes the sample to the active tool's handler. Tools whose subsystem
// is not built yet are reached through `ToolPressServices`, whose defaults
// refuse nothing and do nothing; the brush tools are the dispatcher's own.
//
// Threads: UI thread only; owns no pixels.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/tool_state.h"
#include "common/clock.h"
#include "paint/dab_geometry.h"
#include "paint/symmetry.h"
#include "platform/pointer_sample.h"

namespace tamsel::app {

struct AppState;

enum class PointerDevice : std::uint8_t { mouse = 0, pen = 1 };

// One vanishing point of the perspective guides (canvas pixels).
struct VanishingPointSlot {
  bool set = false;
  float x = 0, y = 0;
};

// The painting tools' pull towards the perspective guides during one stroke.
struct PerspectiveConstraint {
  enum class Phase : std::uint8_t { started = 0, locked = 1, idle = 2 };
  paint::Vec2 start;
  Phase phase = Phase::idle;
  paint::Vec2 direction;
};

// A Fill tool click waiting for the fill queue (canvas pixel).
struct FillRequest {
  std::uint64_t x = 0, y = 0;
  friend bool operator==(const FillRequest&, const FillRequest&) = default;
};

// The painting symmetry guide that the raster tools follow; its commands set
// it and each stroke takes its settings when it starts.
struct SymmetryGuide {
  // Shown and followed; the layers panel's symmetry row switches it.
  bool enabled = true;
  // 0 off, 1 vertical, 2 horizontal, 3 both, 4 radial (`paint::SymmetryMode`).
  std::uint8_t mode = 0;
  // Canvas pixels; none until something places it, which reads as the
  // canvas centre (so a fresh guide mirrors across the middle of any canvas).
  std::optional<paint::Vec2> centre;
  float axis_angle = 0;       // radians
  std::uint32_t sectors = 6;  // radial sectors, 2 to 24
  bool kaleidoscope = false;  // radial: also mirror within each sector
};

// The pointer state the dispatcher keeps between samples.
struct PointerToolState {
  double last_sample_time = 0;
  // Canvas-space direction of the pen's approach, recomputed on each press.
  std::optional<paint::Vec2> approach;
  std::optional<std::array<double, 2>> last_pointer;
  std::uint32_t drawing_time_ms = 0;
  std::optional<Instant> previous_canvas_sample;
  std::optional<std::array<double, 2>> pan_drag;
  bool zoom_drag = false;
  std::array<double, 2> zoom_start{}, zoom_current{};
  // The slot being placed (none when not placing), the slots and how many are used.
  std::optional<std::uint8_t> placing_vanishing_point;
  std::array<VanishingPointSlot, 3> vanishing_points{};
  std::uint8_t vanishing_point_count = 0;
  bool snap_to_perspective = false;
  bool perspective_guides_shown = false;
  SymmetryGuide symmetry;
  PerspectiveConstraint perspective;
  // Temporary modes that borrow a press from any tool, until its release.
  bool swallow_drag = false;
  bool layer_pick_drag = false;
  bool clone_aim = false;
  bool eyedropper_drag = false;
  std::optional<std::uint32_t> stroke_start_frame;
  float last_stroke_pressure = 0;
  std::optional<paint::Vec2> clone_source;
  bool clone_offset_pending = false;
  // Fill tool clicks, drained by the fill queue, and the canvas-sized region
  // buffer every fill reuses.
  std::vector<FillRequest> fill_queue;
  std::vector<std::uint8_t> fill_mask_buffer;
};

// What the dispatcher calls of subsystems other than the brush tools. Each
// default fits an application without that subsystem.
class ToolPressServices {
 public:
  virtual ~ToolPressServices() = default;
  virtual bool book_export_running(const AppState&) const { return false; }
  virtual bool animation_playing(const AppState&) const { return false; }
  // Press guards on the active layer.
  virtual bool camera_view_active(const AppState&) const { return false; }
  virtual void leave_camera_view(AppState&) {}
  virtual bool active_layer_key_transformed(const AppState&) const { return false; }
  virtual bool vector_mask_edit_targets_active_layer(const AppState&) const { return false; }
  // True when the layer may be edited; otherwise it has told the user why.
  virtual bool accept_effect_owner(AppState&, std::uint64_t /*layer_id*/) { return true; }
  virtual bool begin_drawing_on_frame(AppState&) { return true; }
  // The light pending-edit hub (pending_edits.h) unless overridden.
  virtual void commit_pending_gestures(AppState& app);
  // Temporary modes.
  // The selection tools' gesture (selection_tools.h) unless overridden.
  virtual bool selection_gesture_active(const AppState& app) const;
  virtual void selection_gesture_pointer(AppState& app, const platform::CanvasPointerSample& sample);
  // The Alt-click layer pick and the colour pick (pick_ops.cpp) unless overridden.
  virtual bool alt_layer_pick_armed(const AppState& app) const;
  virtual void pick_layer_under_pointer(AppState& app, double x, double y);
  virtual bool alt_eyedropper_armed(const AppState& app) const;
  virtual void sample_canvas_color(AppState& app, double x, double y);
  virtual void end_eyedropper_drag(AppState& app);
  // The view.
  virtual void zoom_view_at_point(AppState&, double /*factor*/, double /*x*/, double /*y*/) {}
  // Handlers of tools other than the brush tools, by id.
  // The owning area's body from its list (operation_handlers.h) unless overridden.
  virtual void tool_event(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& sample);
  virtual void request_redraw(AppState&);
};

// The default services: every subsystem above absent.
ToolPressServices& default_tool_press_services();

// Tool ids the dispatcher names.
inline constexpr commands::ToolId kToolEraser = 4;
inline constexpr commands::ToolId kToolCloneTool = 7;
inline constexpr commands::ToolId kToolHeal = 8;
inline constexpr commands::ToolId kToolFill = 16;
inline constexpr commands::ToolId kToolFirstRuler = 30;
inline constexpr commands::ToolId kToolLastRuler = 35;
inline constexpr commands::ToolId kToolPan = 64;
inline constexpr commands::ToolId kToolZoom = 65;

// The tools that paint pixels: 0 to 8, 16, 19 to 23 and Liquefy.
bool is_painting_tool(commands::ToolId tool);

void dispatch_tool_press(AppState& app, ToolPressServices& services, PointerDevice device,
                         const platform::CanvasPointerSample& sample);

// The layer refusal over the canvas for an operation on a vector layer.
void show_vector_layer_refusal(AppState& app, std::string_view name, std::string_view advice);

// The canvas point a painting tool uses, pulled onto the line towards a
// vanishing point once the stroke's first few screen pixels chose one.
paint::Vec2 constrain_to_perspective_guides(AppState& app, platform::PointerPhase phase, paint::Vec2 point);

// Zooms the view onto a rectangle of view pixels.
void zoom_view_to_rect(AppState& app, ToolPressServices& services, double x, double y, double width, double height);

// Quick Mask is on and the active tool paints plainly on the mask.
bool quick_mask_brush_active(const AppState& app);

// A canvas notice that fades after a while; `important` keeps it up longer.
void show_layer_canvas_notice(AppState& app, std::string title, std::string body, bool important);

// A window point in canvas pixels, clamped to 0..size (the size included).
paint::Vec2 canvas_point_of(const AppState& app, double x, double y);

// Screen pixels per canvas pixel, or `fallback` when not positive and finite.
float view_zoom_of(const AppState& app, float fallback);

}  // namespace tamsel::app
