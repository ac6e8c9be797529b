#pragma once
// The canvas overlays of one UI pass: the active layer's ruler and the ruler
// badges of the layers panel, the document guides, the symmetry axis, the
// perspective vanishing points, the Colorize hint strokes and the pending
// shape's handles, each mapped
// from canvas pixels to window pixels through the canvas view, so the UI
// only draws lines and points.
//
// The ruler, guide, perspective and symmetry models belong to the canvas
// tools; they lend their state through `CanvasAidSources`.
//
// Pure functions; UI thread.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "commands/tool_state.h"
#include "document/document.h"
#include "document/geometry_ops.h"
#include "ui/shell/overlay_frame.h"
#include "ui/shell_state.h"
#include "ui/ui_pass_inputs.h"

namespace tamsel::app {

// The mapping from canvas pixels to window pixels: the view transform inside
// the canvas viewport (x, y, width, height in window pixels).
struct CanvasToScreen {
  document::CanvasView view;
  std::uint32_t canvas_width = 1;
  std::uint32_t canvas_height = 1;
  std::array<float, 4> viewport{};

  ui::ScreenPoint map(float x, float y) const;
  // The inverse: a window pixel in canvas pixels (not clamped to the canvas).
  std::array<float, 2> unmap(float x, float y) const;
  // Window pixels per canvas pixel along the viewport's width (1 when that is
  // not a normal positive number).
  float scale() const;
};

// A ruler as the ruler tools keep it (kind 0: no ruler).
struct RulerState {
  std::array<float, 4> geometry{};  // two canvas points
  std::uint8_t kind = 0;
  bool shown = false;
  bool active = false;
  bool third_flag = false;
};

inline constexpr std::uint8_t kGuideHorizontal = 0;  // at a y position, across the canvas
inline constexpr std::uint8_t kGuideVertical = 1;

struct CanvasGuide {
  float position = 0.0f;  // canvas pixels
  std::uint8_t orientation = kGuideHorizontal;
  std::uint8_t flags = 0;
};

// What the canvas tools lend the overlays for one frame; the ruler state
// already follows the active layer.
struct CanvasAidSources {
  std::vector<std::pair<std::uint64_t, RulerState>> layer_rulers;  // layer id, in the ruler map's order
  std::optional<std::uint64_t> active_layer_id;
  RulerState live_ruler;  // the active layer's
  std::vector<CanvasGuide> guides;
  std::array<std::optional<std::array<float, 2>>, 3> vanishing_points{};
  std::array<float, 2> symmetry_centre{};
  float symmetry_angle = 0.0f;  // radians
};

// The Colorize tool's state that the overlays and readouts read.
struct ColorizeToolSource {
  std::optional<std::vector<std::array<float, 2>>> pending_stroke;  // canvas points of the hint being drawn
  std::array<std::uint8_t, 3> color{};
  bool erase = false;
  float width = 1.0f;  // canvas pixels
  // The tool's defaults, shown when no Colorize layer governs the active layer.
  std::optional<float> default_leak;
  bool default_walls = false;
  std::uint8_t default_levels = 0;
};

inline constexpr commands::ToolId kToolColorize = 17;
inline constexpr commands::ToolId kFirstRulerTool = 30;
inline constexpr commands::ToolId kLastRulerTool = 33;

// Badges and the ruler to draw, with its points on the screen.
void collect_ruler_overlays(const CanvasAidSources& aids, commands::ToolId tool, const CanvasToScreen& m,
                            ui::CanvasOverlayInputs& out);
// The first 16 guides, each across the whole canvas.
void collect_guide_overlays(const std::vector<CanvasGuide>& guides, const CanvasToScreen& m,
                            ui::CanvasOverlayInputs& out);
void collect_symmetry_and_vanishing_points(const CanvasAidSources& aids, const CanvasToScreen& m,
                                           ui::CanvasOverlayInputs& out);

// The Colorize layer the Colorize tool works on: the active layer when it
// carries Colorize settings, else the first layer whose Colorize settings take
// the active layer as their line layer; none otherwise.
const document::Layer* governing_colorize_layer(const document::Document& doc);

// The hints of the governing layer and, last, the stroke being drawn; empty
// unless the Colorize tool is current and a document is shown.
std::vector<ui::ColorizeStrokeOverlay> collect_colorize_strokes(const document::Document* doc, bool tool_current,
                                                                const ColorizeToolSource& tool,
                                                                const CanvasToScreen& m);

// The guides' part of the canvas overlays' frame record, from this frame's
// overlay geometry (already on the screen), the view and the grid switches.
// The switches that the symmetry, perspective and ruler tools own (mirror
// kind, spoke and fan counts, perspective mode, editing states) stay at
// "off" until those tools lend them.
ui::shell::CanvasFrameInputs canvas_frame_inputs(const ui::CanvasOverlayInputs& overlays, const CanvasToScreen& m,
                                                 const ui::ViewPreferences& view, commands::ToolId tool);

// The editing overlays' part of the frame record: a pending shape's frame,
// handles and rotation knob drawn as a transform box; nothing else yet.
ui::shell::CanvasEditOverlays canvas_edit_overlays(const ui::CanvasOverlayInputs& overlays);

// The corners of the canvas area (points, `ppp` window pixels each) in
// canvas pixels: what the canvas scrollbars show as the visible part.
std::array<ui::shell::OverlayPoint, 4> visible_canvas_quad(const CanvasToScreen& m, const ui::Rect& canvas_area,
                                                           float ppp);

}  // namespace tamsel::app
