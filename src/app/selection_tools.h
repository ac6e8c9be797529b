#pragma once
// The selection tools: Rect Select and Ellipse Select (the marquee, tools 9
// and 10), Lasso (11), Polygon Select (12) and the Magic Wand (15). Each
// gesture copies the mask when it starts and fixes its combine mode then (the
// modifier keys' mode when one is held, else the tool option); the shape is
// drawn into the selection as it grows (the marquee and the lasso at most once
// per frame) and a finished gesture is one undo step, recorded against the
// copy; nothing is recorded when the mask did not change.
//
// A pending gesture is finished by `commit_selection_gesture` (before
// commands, on tool changes, before a document is saved or switched) and is
// stepped back by Undo (`step_back_selection_gesture`): a polygon loses its
// last corner, a marquee or lasso drag is cancelled.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "commands/tool_state.h"
#include "document/selection_mask.h"
#include "platform/pointer_sample.h"

namespace tamsel::app {

struct AppState;

inline constexpr std::size_t kMaxPolygonPoints = 2000;
// A polygon click this close to the first corner (canvas pixels, whatever the zoom) closes it.
inline constexpr float kPolygonCloseDistance = 25.0f;

using CanvasPointF = std::array<float, 2>;

struct SelectionToolState {
  // The mask when the current gesture began: the base of the composition and
  // the source of its undo record.
  std::optional<std::vector<std::uint8_t>> selection_snapshot;
  // The mode of the gesture in progress (the tool option is
  // `cmd.tool_options.selection_combine_mode`, code 366).
  document::SelectionMode gesture_mode = document::SelectionMode::replace;
  bool marquee_active = false;
  CanvasPointF marquee_start{};
  bool marquee_preview_pending = false;
  CanvasPointF marquee_preview_start{}, marquee_preview_end{};
  std::vector<CanvasPointF> lasso_points;
  bool lasso_preview_pending = false;
  std::vector<CanvasPointF> polygon_points;
  // Quick Mask was entered without a selection (everything was selected), and
  // a merge has changed the selection since it was entered.
  bool quick_mask_selected_all = false;
  bool quick_mask_edited = false;
};

// The marquee's end point: the pointer, or with Shift the square (circle)
// corner whose side is the larger of the drag's two extents.
CanvasPointF constrained_marquee_end(CanvasPointF start, CanvasPointF point, bool square);

void press_marquee_select(AppState& app, platform::PointerPhase phase, double x, double y);
void press_lasso_select(AppState& app, platform::PointerPhase phase, double x, double y);
void press_polygon_select(AppState& app, platform::PointerPhase phase, double x, double y);
// Selects the region of similar colour around the press (and its symmetric
// images) and combines it with the selection.
void press_magic_wand(AppState& app, double x, double y);

// The pointer samples of the selection tools (tool_press.h hands them over).
void selection_tool_pointer(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& sample);

// A marquee drag, a lasso or a polygon is in progress.
bool selection_gesture_pending(const AppState& app);
// Per frame: the marquee's and the lasso's latest shapes, at most once each.
void refresh_selection_gesture_previews(AppState& app);
void commit_selection_gesture(AppState& app);
// True when Undo acted on a gesture (and must not step the history).
bool step_back_selection_gesture(AppState& app);

}  // namespace tamsel::app
