#pragma once
// Small pieces of pointer handling on the canvas: where the pointer hovers
// (for the brush cursor and the hover highlights of some tools), the brush
// cursor circle, and the Alt-click layer pick, which makes the topmost layer
// painted under the pointer the active layer.
//
// UI thread only.

#include <array>
#include <optional>

namespace tamsel::app {

struct AppState;

// One pointer move over the window (window pixels). Switching between mouse
// and pen starts the pointer history afresh, so the first sample of the new
// device has no previous position. Asks for a redraw only when something
// drawn from the hover can change.
void track_pointer_hover(AppState& app, double x, double y, bool is_pen);
// Hover tracking starts afresh: the history, the hover and the brush cursor
// are forgotten (a redraw when something drawn from them was shown).
void clear_pointer_hover(AppState& app);

// The brush cursor: centre in window pixels and radius (at least 1).
struct BrushCursorCircle {
  std::array<float, 2> centre{};
  float radius = 1;
  friend bool operator==(const BrushCursorCircle&, const BrushCursorCircle&) = default;
};
// The circle of the painting tool's brush (0..8), the Eraser's or the
// Liquefy brush's size at the brush cursor position, scaled by pressure when
// the brush sizes by pressure and by the view unless sized in screen pixels.
// None without a brush cursor position, off the canvas or for other tools.
std::optional<BrushCursorCircle> brush_cursor_circle(const AppState& app);

// Whether Alt-click picks a layer for the active tool: the option is on, Alt
// is held and the tool is a painting, Fill, Colorize, Eyedropper, shape or
// Gradient tool (or one of 27..35 and from 63).
bool alt_layer_pick_applies(const AppState& app);
// The topmost effectively visible layer with a pixel of alpha 8 or more in
// the 3 x 3 block around the pixel under the window point becomes the active
// and only selected layer (after an open text edit and a pending selection
// shape are finished). An opaque bottom layer covering the whole canvas is
// not searched, so a click on bare paper picks nothing. Nothing changes
// when no layer is found or a tile cannot be read.
void pick_layer_under_pointer(AppState& app, double x, double y);

}  // namespace tamsel::app
