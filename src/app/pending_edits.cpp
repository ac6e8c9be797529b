#include "app/pending_edits.h"

#include <algorithm>
#include <string>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/colorize_work.h"
#include "app/pending_shape.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_colorize.h"
#include "app/tool_press.h"
#include "app/warp_liquefy.h"
#include "commands/tool_names.h"

namespace tamsel::app {

namespace {

constexpr commands::ToolId kHubTransform = 13;
constexpr commands::ToolId kHubCrop = 14;
constexpr commands::ToolId kHubLayerMove = 24;
constexpr commands::ToolId kHubMesh = 25;
constexpr commands::ToolId kHubText = 27;
constexpr commands::ToolId kHubOperate = 28;
constexpr commands::ToolId kHubLineEdit = 29;
constexpr commands::ToolId kHubPen = 36;
constexpr commands::ToolId kHubGraphicType = 39;
constexpr commands::ToolId kHubGraphicLasso = 41;
constexpr commands::ToolId kHubGraphicWidth = 42;
constexpr commands::ToolId kHubGraphicBrush = 43;
constexpr commands::ToolId kHubGraphicGradient = 52;
constexpr commands::ToolId kHubPencil = 53;

using Layer = std::optional<std::uint64_t>;

CommandServices& hub_services(const AppState& app) {
  static CommandServices none;
  return app.command_services ? *app.command_services : none;
}

void hub_redraw(AppState& app) { app.frame.redraw_requested = true; }

// The layer a vector drag works on: the first present of its candidates.
Layer hub_gradient_target(const PendingItems& p) { return p.preview_layer ? p.preview_layer : p.gradient_drag_layer; }
Layer hub_anchor_target(const PendingItems& p) { return p.preview_layer ? p.preview_layer : p.anchor_drag_layer; }
Layer hub_transform_drag_target(const PendingItems& p) {
  if (p.transform_drag_layer) return p.transform_drag_layer;
  return p.preview_layer ? p.preview_layer : p.anchor_drag_layer;
}

bool hub_edits_strokes(commands::ToolId tool) {
  return tool == kToolEraser || tool == kHubOperate || tool == kHubLineEdit;
}
bool hub_smudge_group(commands::ToolId tool) { return tool == commands::kToolSmudge || tool == commands::kToolBlur; }

bool hub_is_vector_layer(const document::Layer& layer) { return layer.vector_content.has_value(); }
bool hub_is_stroke_layer(const document::Layer& layer) { return layer.vector_strokes.has_value(); }

const document::Layer* hub_active_layer(const AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return nullptr;
  const document::Document& doc = *app.documents.document;
  return doc.active_layer < doc.layers.size() ? &doc.layers[doc.active_layer] : nullptr;
}

// Runs the hubs' steps against the installed services.
struct HubRun {
  AppState& app;
  CommandServices& services;

  PendingItems items() const { return services.pending_items(app); }
  void step(PendingStep s, Layer layer = std::nullopt) { services.run_pending_step(app, s, layer); }

  // Step 4 of the commit: the knife, object eraser and Shape Builder gestures.
  void finish_vector_gestures() {
    const PendingItems p = items();
    if (p.knife_gesture) step(PendingStep::finish_knife_gesture);
    if (p.object_eraser_stroke) step(PendingStep::finish_object_eraser_stroke);
    if (p.shape_builder == 1) step(PendingStep::finish_shape_builder_gesture);
    if (p.knife_gesture || p.object_eraser_stroke || p.shape_builder != 0) hub_redraw(app);
  }
  void finish_gradient_drag() {
    const PendingItems p = items();
    if (p.gradient_drag && hub_gradient_target(p)) step(PendingStep::finish_gradient_drag, hub_gradient_target(p));
  }
  void finish_anchor_drag() {
    const PendingItems p = items();
    if (p.anchor_drag && hub_anchor_target(p)) step(PendingStep::finish_anchor_drag, hub_anchor_target(p));
  }
  void finish_object_drag() {
    if (items().object_drag) step(PendingStep::finish_object_drag);
  }
  void finish_artboard_drag() {
    if (items().artboard_drag) step(PendingStep::finish_artboard_drag);
  }
  // Steps 13 and 14: the Colorize hint being drawn, then the deferred re-solve.
  void commit_colorize() {
    if (items().colorize_hint) step(PendingStep::commit_colorize_hint);
    if (items().colorize_resolve) step(PendingStep::queue_colorize_resolve);
  }
  // Step 21: a blank text is cancelled, any other committed.
  void end_text_session() {
    const std::optional<bool> blank = items().text_session_blank;
    if (blank) step(*blank ? PendingStep::cancel_text_edit : PendingStep::commit_text_edit);
  }
  // Step 23 and the object drag preview after it.
  void commit_object_drags() {
    const PendingItems p = items();
    if (p.object_transform_drag && hub_transform_drag_target(p)) {
      step(PendingStep::commit_object_transform_drag, hub_transform_drag_target(p));
    }
    step(PendingStep::clear_object_drag_words);
    step(PendingStep::commit_object_drag_preview);
  }
  void commit_panel_drag() {
    if (items().panel_drag) step(PendingStep::commit_panel_drag);
  }
};

HubRun hub_run(AppState& app) { return HubRun{app, hub_services(app)}; }

// One row of the Enter or Escape priority list.
struct InteractionRow {
  bool (*pending)(const PendingItems&);
  void (*act)(HubRun&, const PendingItems&);
};

void hub_step_if(HubRun& run, bool cond, PendingStep s) {
  if (cond) run.step(s);
}

constexpr InteractionRow kCommitRows[] = {
    {[](const PendingItems& p) { return p.ruler_edit; }, [](HubRun& r, const PendingItems&) { r.services.commit_ruler_edit(r.app); }},
    {[](const PendingItems& p) { return p.panel_drag; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::commit_panel_drag); }},
    {[](const PendingItems& p) { return p.knife_gesture; },
     [](HubRun& r, const PendingItems& p) {
       r.step(PendingStep::finish_knife_gesture);
       hub_step_if(r, p.object_eraser_stroke, PendingStep::finish_object_eraser_stroke);
       hub_step_if(r, p.shape_builder == 1, PendingStep::finish_shape_builder_gesture);
       hub_redraw(r.app);
     }},
    {[](const PendingItems& p) { return p.object_eraser_stroke || p.shape_builder != 0; },
     [](HubRun& r, const PendingItems& p) {
       hub_step_if(r, p.object_eraser_stroke, PendingStep::finish_object_eraser_stroke);
       hub_step_if(r, p.shape_builder == 1, PendingStep::finish_shape_builder_gesture);
       hub_redraw(r.app);
     }},
    {[](const PendingItems& p) { return p.gradient_drag; },
     [](HubRun& r, const PendingItems& p) {
       if (hub_gradient_target(p)) r.step(PendingStep::finish_gradient_drag, hub_gradient_target(p));
     }},
    {[](const PendingItems& p) { return p.anchor_drag; },
     [](HubRun& r, const PendingItems& p) {
       if (hub_anchor_target(p)) r.step(PendingStep::finish_anchor_drag, hub_anchor_target(p));
     }},
    {[](const PendingItems& p) { return p.brush_path; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::finish_brush_path); }},
    {[](const PendingItems& p) { return p.width_drag; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::finish_width_tool_drag); }},
    {[](const PendingItems& p) { return p.vector_text_edit; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::commit_vector_text_edit); }},
    {[](const PendingItems& p) { return p.object_lasso; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::finish_object_lasso_selection); }},
    {[](const PendingItems& p) { return p.object_drag; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::finish_object_drag); }},
    {[](const PendingItems& p) { return p.object_handle_drag; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::finish_object_handle_drag); }},
    {[](const PendingItems& p) { return p.artboard_drag; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::finish_artboard_drag); }},
    {[](const PendingItems& p) { return p.object_transform_drag; },
     [](HubRun& r, const PendingItems& p) {
       if (hub_transform_drag_target(p)) r.step(PendingStep::commit_object_transform_drag, hub_transform_drag_target(p));
       r.step(PendingStep::clear_object_drag_words);
     }},
    {[](const PendingItems& p) { return p.object_drag_preview; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::commit_object_drag_preview); }},
    {[](const PendingItems& p) { return p.selection_shape; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::commit_pending_shape); }},
    // A text is committed here whatever it holds.
    {[](const PendingItems& p) { return p.text_session_blank.has_value(); }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::commit_text_edit); }},
    {[](const PendingItems& p) { return p.liquefy_session; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::commit_liquefy_session); }},
    {[](const PendingItems& p) { return p.mesh_session; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::commit_mesh_warp_session); }},
    {[](const PendingItems& p) { return p.transform_session; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::commit_transform_session); }},
    {[](const PendingItems& p) { return p.pen_path; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::finish_pen_path); }},
    {[](const PendingItems& p) { return p.freehand_path; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::finish_freehand_path); }},
    {[](const PendingItems& p) { return p.vector_mask_edit; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::commit_vector_mask_edit); }},
    {[](const PendingItems& p) { return p.crop_edited; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::apply_crop); }},
};

constexpr InteractionRow kCancelRows[] = {
    {[](const PendingItems& p) { return p.ruler_edit; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_ruler_edit); }},
    {[](const PendingItems& p) { return p.panel_drag; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_panel_drag); }},
    {[](const PendingItems& p) { return p.knife_gesture || p.object_eraser_stroke || p.shape_builder != 0; },
     [](HubRun& r, const PendingItems&) {
       r.step(PendingStep::clear_vector_gestures);
       hub_redraw(r.app);
     }},
    {[](const PendingItems& p) { return p.gradient_drag; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_object_edit_preview); }},
    {[](const PendingItems& p) { return p.anchor_drag; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_object_edit_preview); }},
    {[](const PendingItems& p) { return p.brush_path; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_brush_path); }},
    {[](const PendingItems& p) { return p.width_drag; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_width_tool_drag); }},
    {[](const PendingItems& p) { return p.vector_text_edit; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_vector_text_edit); }},
    {[](const PendingItems& p) { return p.object_lasso; },
     [](HubRun& r, const PendingItems&) {
       r.step(PendingStep::drop_object_lasso);
       hub_redraw(r.app);
     }},
    // A shape being drawn is thrown away here; Enter leaves it to the full commit.
    {[](const PendingItems& p) { return p.shape_drawing; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::finish_shape_tool_drawing); }},
    {[](const PendingItems& p) { return p.object_drag; },
     [](HubRun& r, const PendingItems& p) {
       r.step(PendingStep::end_object_drag);
       hub_step_if(r, p.object_drag_preview, PendingStep::cancel_object_edit_preview);
       hub_redraw(r.app);
     }},
    {[](const PendingItems& p) { return p.object_handle_drag; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_object_handle_drag); }},
    {[](const PendingItems& p) { return p.artboard_drag; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_artboard_drag); }},
    {[](const PendingItems& p) { return p.object_transform_drag || p.object_drag_preview; },
     [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_object_edit_preview); }},
    {[](const PendingItems& p) { return p.selection_shape; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_pending_shape); }},
    {[](const PendingItems& p) { return p.text_session_blank.has_value(); }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_text_edit); }},
    {[](const PendingItems& p) { return p.liquefy_session; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_liquefy_session); }},
    {[](const PendingItems& p) { return p.mesh_session; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_mesh_warp_session); }},
    {[](const PendingItems& p) { return p.transform_session; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_transform_session); }},
    {[](const PendingItems& p) { return p.pen_path; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_pen_path); }},
    {[](const PendingItems& p) { return p.freehand_path; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_freehand_path); }},
    {[](const PendingItems& p) { return p.vector_mask_edit; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_vector_mask_edit); }},
    {[](const PendingItems& p) { return p.crop_edited; }, [](HubRun& r, const PendingItems&) { r.step(PendingStep::cancel_crop); }},
};

void hub_act_on_first(AppState& app, std::span<const InteractionRow> rows) {
  HubRun run = hub_run(app);
  const PendingItems p = run.items();
  for (const InteractionRow& row : rows) {
    if (row.pending(p)) {
      row.act(run, p);
      return;
    }
  }
}

// Re-selecting the active tool while its own gesture runs changes nothing.
bool hub_reselect_keeps_gesture(commands::ToolId tool, const PendingItems& p) {
  if (p.knife_gesture || p.object_eraser_stroke || p.shape_builder != 0) return true;
  switch (tool) {
    case kHubMesh: return p.mesh_session;
    case commands::kToolLiquefy: return p.liquefy_session;
    case kHubTransform: return p.transform_session;
    case kHubPen: return p.pen_path;
    case kHubGraphicType: return p.vector_text_edit;
    case kHubGraphicWidth: return p.width_drag;
    case kHubGraphicGradient: return p.gradient_drag;
    case kHubPencil:
    case kHubGraphicBrush: return p.brush_path;
    case kHubGraphicLasso: return p.object_lasso;
    case commands::kToolDirectSelect: return p.anchor_drag;
    default: return false;
  }
}

// Smudge and Blur keep a preset of their own beside the painting tools'.
void hub_swap_preset_group(paint::BrushSession& brush, commands::ToolId old_tool, commands::ToolId new_tool) {
  if (hub_smudge_group(old_tool) == hub_smudge_group(new_tool) || brush.presets.empty()) return;
  std::optional<std::size_t>& leaving = hub_smudge_group(old_tool) ? brush.smudge_preset : brush.painting_preset;
  const std::optional<std::size_t> entering = hub_smudge_group(old_tool) ? brush.painting_preset : brush.smudge_preset;
  leaving = brush.selected_preset;
  if (entering) brush.selected_preset = std::min(*entering, brush.presets.size() - 1);
  brush.brush_changed = true;
  brush.selection_changed = true;
}

}  // namespace

std::string_view pending_step_name(PendingStep step) {
  switch (step) {
    case PendingStep::rerender_layer_strokes: return "rerender_layer_strokes";
    case PendingStep::finish_knife_gesture: return "finish_knife_gesture";
    case PendingStep::finish_object_eraser_stroke: return "finish_object_eraser_stroke";
    case PendingStep::finish_shape_builder_gesture: return "finish_shape_builder_gesture";
    case PendingStep::finish_gradient_drag: return "finish_gradient_drag";
    case PendingStep::finish_anchor_drag: return "finish_anchor_drag";
    case PendingStep::finish_brush_path: return "finish_brush_path";
    case PendingStep::finish_freehand_path: return "finish_freehand_path";
    case PendingStep::finish_object_drag: return "finish_object_drag";
    case PendingStep::finish_object_handle_drag: return "finish_object_handle_drag";
    case PendingStep::finish_artboard_drag: return "finish_artboard_drag";
    case PendingStep::finish_width_tool_drag: return "finish_width_tool_drag";
    case PendingStep::commit_vector_text_edit: return "commit_vector_text_edit";
    case PendingStep::finish_object_lasso_selection: return "finish_object_lasso_selection";
    case PendingStep::commit_colorize_hint: return "commit_colorize_hint";
    case PendingStep::queue_colorize_resolve: return "queue_colorize_resolve";
    case PendingStep::commit_selection_gesture: return "commit_selection_gesture";
    case PendingStep::flush_pending_gesture_snapshot: return "flush_pending_gesture_snapshot";
    case PendingStep::commit_active_stroke: return "commit_active_stroke";
    case PendingStep::commit_pending_shape: return "commit_pending_shape";
    case PendingStep::commit_transform_session: return "commit_transform_session";
    case PendingStep::commit_mesh_warp_session: return "commit_mesh_warp_session";
    case PendingStep::commit_liquefy_session: return "commit_liquefy_session";
    case PendingStep::commit_text_edit: return "commit_text_edit";
    case PendingStep::cancel_text_edit: return "cancel_text_edit";
    case PendingStep::finish_shape_tool_drawing: return "finish_shape_tool_drawing";
    case PendingStep::commit_object_transform_drag: return "commit_object_transform_drag";
    case PendingStep::clear_object_drag_words: return "clear_object_drag_words";
    case PendingStep::commit_object_drag_preview: return "commit_object_drag_preview";
    case PendingStep::finish_pen_path: return "finish_pen_path";
    case PendingStep::commit_vector_mask_edit: return "commit_vector_mask_edit";
    case PendingStep::commit_panel_drag: return "commit_panel_drag";
    case PendingStep::apply_crop: return "apply_crop";
    case PendingStep::cancel_ruler_edit: return "cancel_ruler_edit";
    case PendingStep::cancel_panel_drag: return "cancel_panel_drag";
    case PendingStep::clear_vector_gestures: return "clear_vector_gestures";
    case PendingStep::cancel_object_edit_preview: return "cancel_object_edit_preview";
    case PendingStep::cancel_brush_path: return "cancel_brush_path";
    case PendingStep::cancel_width_tool_drag: return "cancel_width_tool_drag";
    case PendingStep::cancel_vector_text_edit: return "cancel_vector_text_edit";
    case PendingStep::drop_object_lasso: return "drop_object_lasso";
    case PendingStep::end_object_drag: return "end_object_drag";
    case PendingStep::cancel_object_handle_drag: return "cancel_object_handle_drag";
    case PendingStep::cancel_artboard_drag: return "cancel_artboard_drag";
    case PendingStep::cancel_pending_shape: return "cancel_pending_shape";
    case PendingStep::cancel_liquefy_session: return "cancel_liquefy_session";
    case PendingStep::cancel_mesh_warp_session: return "cancel_mesh_warp_session";
    case PendingStep::cancel_transform_session: return "cancel_transform_session";
    case PendingStep::cancel_pen_path: return "cancel_pen_path";
    case PendingStep::cancel_freehand_path: return "cancel_freehand_path";
    case PendingStep::cancel_vector_mask_edit: return "cancel_vector_mask_edit";
    case PendingStep::cancel_crop: return "cancel_crop";
    case PendingStep::clear_transient_canvas_work: return "clear_transient_canvas_work";
    case PendingStep::end_crop_state: return "end_crop_state";
    case PendingStep::drop_panel_drag_state: return "drop_panel_drag_state";
    case PendingStep::select_covered_strokes: return "select_covered_strokes";
    case PendingStep::prepare_tool: return "prepare_tool";
    case PendingStep::begin_tool_session: return "begin_tool_session";
    case PendingStep::reset_tool_interaction: return "reset_tool_interaction";
  }
  return "?";
}

void remember_tool_brush(paint::BrushSession& brush, commands::ToolId tool) {
  if (hub_smudge_group(tool) || brush.selected_preset >= brush.presets.size()) return;
  if (!is_painting_tool(tool)) return;
  brush.tool_presets[std::string(commands::tool_name(tool))] = brush.presets[brush.selected_preset].name;
}

void find_tool_brush_preset(paint::BrushSession& brush, commands::ToolId tool) {
  if (hub_smudge_group(tool) || !is_painting_tool(tool)) return;
  const auto named = brush.tool_presets.find(std::string(commands::tool_name(tool)));
  if (named == brush.tool_presets.end()) return;
  for (std::size_t i = 0; i < brush.presets.size(); ++i) {
    if (brush.presets[i].name == named->second) {
      brush.selected_preset = i;
      brush.selection_changed = true;
      return;
    }
  }
}

PendingItems default_pending_items(const AppState& app) {
  PendingItems p;
  p.colorize_hint = app.colorize.pending_stroke.has_value();
  p.colorize_resolve = app.colorize.deferred_solve.has_value();
  p.selection_shape = app.pending_shape.shape.has_value();
  p.vector_mask_edit = app.tools.vector_mask.edit_pending;
  p.transform_session = app.transform.session.has_value();
  p.mesh_session = app.warp.mesh != nullptr;
  p.liquefy_session = app.warp.liquefy != nullptr;
  return p;
}

void run_default_pending_step(AppState& app, PendingStep step, std::optional<std::uint64_t> layer) {
  CommandServices& services = hub_services(app);
  const auto hand_over = [&](CommandOperation op) {
    (void)services.perform(op, app, commands::AppCommand{0, commands::NoPayload{}});
  };
  switch (step) {
    case PendingStep::commit_colorize_hint:
      commit_pending_colorize_hint(app);
      return;
    case PendingStep::queue_colorize_resolve:
      // Taken in every workspace; queued (with a repaint) only outside Animation.
      flush_deferred_colorize_solve(app);
      return;
    case PendingStep::commit_active_stroke:
      app::commit_active_stroke(app);
      return;
    case PendingStep::commit_pending_shape:
      app::commit_pending_shape(app);
      return;
    case PendingStep::commit_selection_gesture:
      app::commit_selection_gesture(app);
      return;
    case PendingStep::cancel_pending_shape:
      app::cancel_pending_shape(app);
      return;
    case PendingStep::commit_vector_mask_edit:
      if (app.mode_services.commit_vector_mask_edit) app.mode_services.commit_vector_mask_edit(app);
      return;
    case PendingStep::cancel_vector_mask_edit:
      app.tools.vector_mask.edit_pending = false;
      hub_redraw(app);
      return;
    case PendingStep::begin_tool_session:
      if (layer == kHubTransform) start_layer_move_transform(app);
      return;
    case PendingStep::commit_transform_session: return hand_over(CommandOperation::commit_transform_session);
    case PendingStep::cancel_transform_session: return hand_over(CommandOperation::cancel_transform_session);
    case PendingStep::commit_mesh_warp_session: return hand_over(CommandOperation::commit_mesh_warp_session);
    case PendingStep::cancel_mesh_warp_session: return hand_over(CommandOperation::cancel_mesh_warp_session);
    case PendingStep::commit_liquefy_session: return commit_liquefy_session(app);
    case PendingStep::cancel_liquefy_session: return cancel_liquefy_session(app);
    case PendingStep::commit_text_edit: return hand_over(CommandOperation::commit_text_edit);
    case PendingStep::cancel_text_edit: return hand_over(CommandOperation::cancel_text_edit);
    case PendingStep::apply_crop: return hand_over(CommandOperation::apply_crop);
    case PendingStep::cancel_crop: return hand_over(CommandOperation::cancel_crop);
    case PendingStep::reset_tool_interaction:
      // An uncommitted vector-mask edit is discarded with the drag state.
      app.tools.vector_mask.edit_pending = false;
      hub_redraw(app);
      return;
    default:
      // The owners of the other items are the vector tools, the text and
      // pixel sessions, the stroke layers, rulers, crop and Book panels.
      return;
  }
}

void commit_pending_edits(AppState& app) {
  HubRun run = hub_run(app);
  if (run.items().stroke_rerender) run.step(PendingStep::rerender_layer_strokes);
  run.services.run_queued_fills(app);
  run.services.commit_ruler_edit(app);
  run.finish_vector_gestures();
  run.finish_gradient_drag();
  run.finish_anchor_drag();
  if (run.items().brush_path) run.step(PendingStep::finish_brush_path);
  run.step(PendingStep::finish_freehand_path);
  run.finish_object_drag();
  run.step(PendingStep::finish_object_handle_drag);
  run.finish_artboard_drag();
  run.step(PendingStep::finish_width_tool_drag);
  run.step(PendingStep::commit_vector_text_edit);
  run.step(PendingStep::finish_object_lasso_selection);
  run.commit_colorize();
  run.step(PendingStep::commit_selection_gesture);
  if (run.items().brush_stroke_open) run.step(PendingStep::flush_pending_gesture_snapshot);
  run.step(PendingStep::commit_active_stroke);
  if (run.items().selection_shape) run.step(PendingStep::commit_pending_shape);
  const commands::ToolId tool = app.tools.active_tool;
  if (hub_edits_strokes(tool)) run.services.commit_stroke_edit_session(app);
  if (tool == kHubTransform && run.items().transform_session) run.step(PendingStep::commit_transform_session);
  if (tool == kHubMesh && run.items().mesh_session) run.step(PendingStep::commit_mesh_warp_session);
  if (tool == commands::kToolLiquefy && run.items().liquefy_session) run.step(PendingStep::commit_liquefy_session);
  if (tool == kHubText) run.end_text_session();
  if (run.items().shape_drawing) run.step(PendingStep::finish_shape_tool_drawing);
  run.commit_object_drags();
  if (run.items().pen_path) run.step(PendingStep::finish_pen_path);
  run.step(PendingStep::commit_vector_mask_edit);
  run.commit_panel_drag();
}

void commit_pending_gestures(AppState& app) {
  HubRun run = hub_run(app);
  if (run.items().stroke_edit_gesture) run.services.commit_stroke_edit_session(app);
  if (run.items().selection_gesture) run.step(PendingStep::commit_selection_gesture);
  run.commit_colorize();
  run.commit_panel_drag();
}

void commit_active_interaction(AppState& app) { hub_act_on_first(app, kCommitRows); }
void cancel_active_interaction(AppState& app) { hub_act_on_first(app, kCancelRows); }

bool has_active_interaction(const AppState& app) {
  const PendingItems p = hub_services(app).pending_items(app);
  return std::any_of(std::begin(kCommitRows), std::end(kCommitRows), [&](const InteractionRow& r) { return r.pending(p); }) ||
         p.shape_drawing;
}

void reset_tool_interaction_state(AppState& app) { hub_services(app).run_pending_step(app, PendingStep::reset_tool_interaction, std::nullopt); }

void select_tool(AppState& app, commands::ToolId tool) {
  HubRun run = hub_run(app);
  run.services.run_queued_fills(app);

  // Redirections on vector and stroke layers.
  if (const document::Layer* layer = hub_active_layer(app);
      layer && (tool == kHubTransform || tool == kHubLayerMove) && !run.items().transform_session) {
    if (app.shell.workspace_mode != ui::WorkspaceMode::vector && hub_is_vector_layer(*layer)) {
      show_vector_layer_refusal(app, "Transform",
                                "Switch to the Vector workspace to move, scale or rotate its objects with the "
                                "Selection tool.");
      return;
    }
    if (hub_is_stroke_layer(*layer)) {
      run.step(PendingStep::select_covered_strokes);
      tool = kHubOperate;
    } else if (hub_is_vector_layer(*layer)) {
      tool = commands::kToolGraphicSelect;
    }
  }

  if (tool != app.tools.active_tool && tool != commands::kToolDirectSelect &&
      app.tools.vector_mask.target_layer) {
    run.services.leave_vector_mask_edit(app);
  }
  const commands::ToolId old = app.tools.active_tool;
  const bool changes = tool != old;
  if (!changes && hub_reselect_keeps_gesture(tool, run.items())) return;

  run.services.commit_ruler_edit(app);
  if (changes) {
    run.finish_vector_gestures();
    run.finish_gradient_drag();
    run.finish_anchor_drag();
    run.step(PendingStep::finish_width_tool_drag);
    run.step(PendingStep::commit_vector_text_edit);
    run.step(PendingStep::finish_object_lasso_selection);
    run.finish_object_drag();
    run.step(PendingStep::finish_object_handle_drag);
    run.finish_artboard_drag();
    if (run.items().brush_path) run.step(PendingStep::finish_brush_path);
    if (run.items().brush_stroke_open) run.step(PendingStep::flush_pending_gesture_snapshot);
  }
  run.step(PendingStep::commit_active_stroke);
  if (changes) {
    if (run.items().selection_shape) run.step(PendingStep::commit_pending_shape);
    if (hub_edits_strokes(old)) run.services.commit_stroke_edit_session(app);
    if (old == kHubTransform && run.items().transform_session) run.step(PendingStep::commit_transform_session);
    if (old == kHubMesh && run.items().mesh_session) run.step(PendingStep::commit_mesh_warp_session);
    if (old == commands::kToolColorize) run.commit_colorize();
    if (old == commands::kToolLiquefy) {
      run.step(PendingStep::commit_liquefy_session);
      run.step(PendingStep::cancel_liquefy_session);
      run.step(PendingStep::clear_transient_canvas_work);
    }
    if (old == kHubText) run.end_text_session();
    if (old == kHubCrop) run.step(PendingStep::end_crop_state);
  }
  if (run.items().shape_drawing) run.step(PendingStep::finish_shape_tool_drawing);
  run.commit_object_drags();
  if (changes) {
    if (run.items().pen_path) run.step(PendingStep::finish_pen_path);
    if (run.items().freehand_path) run.step(PendingStep::finish_freehand_path);
  }
  if (old == commands::kToolPanel && changes) {
    run.commit_panel_drag();
    run.step(PendingStep::drop_panel_drag_state);
  }
  paint::BrushSession& brush = app.brush;
  if (changes) remember_tool_brush(brush, old);
  hub_swap_preset_group(brush, old, tool);
  if (changes) find_tool_brush_preset(brush, tool);
  run.step(PendingStep::commit_selection_gesture);

  app.tools.active_tool = tool;
  // Rulers, crop, perspective and symmetry set themselves up for the tool;
  // then the drag state is cleared and a session tool begins its session.
  run.step(PendingStep::prepare_tool, tool);
  reset_tool_interaction_state(app);
  run.step(PendingStep::begin_tool_session, tool);
  hub_redraw(app);
}

}  // namespace tamsel::app
