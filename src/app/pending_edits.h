#pragma once
// Finishing what the canvas tools keep pending before anything else changes
// the document: `commit_pending_edits` ends every pending stroke, drag and
// session in one fixed order (each with its own undo entry), the lighter
// `commit_pending_gestures` ends only what a new press would lose, Enter
// (`commit_active_interaction`) and Escape (`cancel_active_interaction`) act
// on the first pending interaction of their priority lists, and `select_tool`
// changes the active tool after finishing what belongs to the tool left.
//
// The pending items and their finish operations belong to the tools' own
// areas. The hubs read which items are pending through
// `CommandServices::pending_items` and run each finish operation through
// `CommandServices::run_pending_step`; the defaults know the items the
// application keeps today (the pending shape, the Colorize hint and re-solve,
// the brush stroke, the vector-mask edit, the sessions reached through
// command operations) and leave the others to their areas. The order is
// fixed here, whoever carries the steps out.
//
// UI thread only.

#include <cstdint>
#include <optional>
#include <string_view>

#include "commands/tool_state.h"

namespace tamsel::paint {
struct BrushSession;
}

namespace tamsel::app {

struct AppState;

// Which pending items exist. A vector drag names its layer through the
// layers kept with the drag and with the object-edit preview.
struct PendingItems {
  bool stroke_rerender = false;  // a stroke-layer re-render request
  bool ruler_edit = false;
  bool knife_gesture = false;
  bool object_eraser_stroke = false;
  std::uint8_t shape_builder = 0;  // 0 idle, 1 a gesture to finish
  bool gradient_drag = false;
  std::optional<std::uint64_t> gradient_drag_layer;
  bool anchor_drag = false;
  std::optional<std::uint64_t> anchor_drag_layer;
  std::optional<std::uint64_t> preview_layer;  // the object-edit preview's layer
  bool brush_path = false;                     // a vector brush path
  bool freehand_path = false;
  bool object_drag = false;  // an object drag that has not ended
  bool object_handle_drag = false;
  bool artboard_drag = false;
  bool width_drag = false;
  bool vector_text_edit = false;
  bool object_lasso = false;
  bool colorize_hint = false;
  bool colorize_resolve = false;
  bool selection_gesture = false;
  bool brush_stroke_open = false;
  bool selection_shape = false;
  bool transform_session = false;
  bool mesh_session = false;
  bool liquefy_session = false;
  // Present while a text is being typed: whether its text is blank (empty
  // once white space is trimmed from both ends).
  std::optional<bool> text_session_blank;
  bool shape_drawing = false;
  bool object_transform_drag = false;
  std::optional<std::uint64_t> transform_drag_layer;
  bool object_drag_preview = false;
  bool pen_path = false;
  bool vector_mask_edit = false;
  bool panel_drag = false;
  bool crop_edited = false;  // the crop rectangle was edited
  // The stroke-edit gesture of the stroke-layer tools (selection drag, hover
  // target or edit mode).
  bool stroke_edit_gesture = false;
};

// The finish, commit and cancel operations the hubs run, by their owners' names.
enum class PendingStep : std::uint8_t {
  rerender_layer_strokes,
  finish_knife_gesture,
  finish_object_eraser_stroke,
  finish_shape_builder_gesture,
  finish_gradient_drag,
  finish_anchor_drag,
  finish_brush_path,
  finish_freehand_path,
  finish_object_drag,
  finish_object_handle_drag,
  finish_artboard_drag,
  finish_width_tool_drag,
  commit_vector_text_edit,
  finish_object_lasso_selection,
  commit_colorize_hint,
  queue_colorize_resolve,
  commit_selection_gesture,
  flush_pending_gesture_snapshot,
  commit_active_stroke,
  commit_pending_shape,
  commit_transform_session,
  commit_mesh_warp_session,
  commit_liquefy_session,
  commit_text_edit,
  cancel_text_edit,
  finish_shape_tool_drawing,
  commit_object_transform_drag,
  clear_object_drag_words,
  commit_object_drag_preview,
  finish_pen_path,
  commit_vector_mask_edit,
  commit_panel_drag,
  apply_crop,
  // Escape
  cancel_ruler_edit,
  cancel_panel_drag,
  clear_vector_gestures,
  cancel_object_edit_preview,
  cancel_brush_path,
  cancel_width_tool_drag,
  cancel_vector_text_edit,
  drop_object_lasso,
  end_object_drag,
  cancel_object_handle_drag,
  cancel_artboard_drag,
  cancel_pending_shape,
  cancel_liquefy_session,
  cancel_mesh_warp_session,
  cancel_transform_session,
  cancel_pen_path,
  cancel_freehand_path,
  cancel_vector_mask_edit,
  cancel_crop,
  // What a tool switch ends besides
  clear_transient_canvas_work,
  end_crop_state,
  drop_panel_drag_state,
  // What a tool switch prepares
  select_covered_strokes,  // Transform on a stroke layer selects the strokes under the selection
  prepare_tool,            // rulers, crop, perspective and symmetry for the new tool
  begin_tool_session,      // Transform, Mesh and Text start their sessions
  reset_tool_interaction,
};

std::string_view pending_step_name(PendingStep step);

// What the application keeps of the pending items today.
PendingItems default_pending_items(const AppState& app);
// Runs a step on what the application keeps today; steps of areas not built
// yet do nothing. `layer` is the target layer of a vector drag, or the new
// tool for `prepare_tool` and `begin_tool_session`.
void run_default_pending_step(AppState& app, PendingStep step, std::optional<std::uint64_t> layer);

void commit_pending_edits(AppState& app);
void commit_pending_gestures(AppState& app);
// Enter: the first pending interaction of the commit order is confirmed.
void commit_active_interaction(AppState& app);
// Escape (and Undo while an interaction is open): the first pending
// interaction of the cancel order is thrown away.
void cancel_active_interaction(AppState& app);
// An interaction Enter or Escape would act on is open.
bool has_active_interaction(const AppState& app);

// Makes `tool` the active tool (see the header comment). Refuses Transform
// and Layer Move on a vector layer outside the Vector workspace.
void select_tool(AppState& app, commands::ToolId tool);
// Clears the canvas tools' transient drag state without committing anything.
void reset_tool_interaction_state(AppState& app);

// The painting tools' preset memory (by tool name): the selected preset
// remembered for `tool`, and the preset `tool` remembers made the selected
// one. Smudge and Blur keep theirs apart (see `select_tool`).
void remember_tool_brush(paint::BrushSession& brush, commands::ToolId tool);
void find_tool_brush_preset(paint::BrushSession& brush, commands::ToolId tool);

}  // namespace tamsel::app
