#include "app/cmd_undo.h"

#include "app/app_state.h"
#include "app/canvas_resize.h"
#include "app/clone_layers.h"
#include "app/cmd_services.h"
#include "app/layer_effects_session.h"
#include "app/notice.h"
#include "app/ruler_state.h"
#include "app/selection_store.h"
#include "app/stroke_layer_render.h"
#include "document/undo_steps.h"
#include "render/colorize_dependents.h"

namespace tamsel::app {

namespace {

bool undo_blocked_by_open_work(const AppState& app) {
  const ui::ShellState& s = app.shell;
  return app.hub.live_stroke.stroke_in_progress || s.open_filter_dialog != ui::kNoFilterDialog ||
         s.layer_effects_editor_open || s.filter_preview_open;
}

void undo_apply_outcome(AppState& app, const document::StepOutcome& outcome) {
  document::DocumentSet& docs = app.documents;
  if (outcome.view) {
    // A step that changed the canvas size or resolution brings its view with it.
    const bool resized = outcome.view->width != docs.canvas_width || outcome.view->height != docs.canvas_height;
    if (resized) {
      rebuild_canvas_resources(app, {outcome.view->width, outcome.view->height, outcome.view->dpi});
      reset_selection_for_canvas(app, outcome.view->width, outcome.view->height);
    }
    docs.canvas_width = outcome.view->width;
    docs.canvas_height = outcome.view->height;
    docs.canvas_dpi = outcome.view->dpi;
    if (const auto extras = decode_canvas_step_extras(outcome.view->view.extra)) {
      // A canvas step: its panels, artboards and rulers come back with it.
      docs.panels = outcome.view->view.panels;
      restore_canvas_step_extras(app, *extras);
    }
    render::invalidate_canvas_after_edit(app.canvas.invalidation);
    app.canvas.render_needed = true;
  } else if (!outcome.vector_regions.empty()) {
    // Stroke layers paint the changed area again from their strokes; other
    // vector layers re-render as a whole until their renderer takes regions.
    for (const document::VectorRegion& region : outcome.vector_regions) {
      if (const auto index = stroke_layer_index(app, region.layer_id)) {
        rerender_layer_strokes_in_rect(app, *index, region.rect);
      }
    }
    render::invalidate_canvas_after_edit(app.canvas.invalidation);
    app.canvas.render_needed = true;
  } else {
    render::mark_canvas_tiles_dirty(app.canvas.invalidation, outcome.dirty_tiles);
  }
}

void undo_or_redo(AppState& app, bool redo) {
  CommandServices& services = command_services(app);
  services.finish_pending_stroke(app);
  if (app.playback.timeline.playing) return;
  if (services.book_page_step(app, redo)) return;
  if (services.back_out_of_interaction(app, redo)) return;
  if (app.pending_shape.shape) {
    // Undo takes back the shape not applied yet, not the step before it.
    cancel_pending_shape(app);
    return;
  }
  if (app.services.ui_inputs.has_pending_canvas_edit && app.services.ui_inputs.has_pending_canvas_edit(app)) {
    services.cancel_active_interaction(app);
    return;
  }
  if (undo_blocked_by_open_work(app)) return;
  document::DocumentSet& docs = app.documents;
  if (!docs.document_open || !docs.document || !app.canvas.tile_store.device) return;
  services.sync_rulers_to_active_layer(app);

  document::Document& doc = *docs.document;
  document::EditHistory& history = docs.history;
  const std::vector<document::HistoryEntry>& stack = redo ? history.redo : history.undo;
  if (stack.empty()) return;
  const bool ruler_only = document::entry_is_ruler_only(stack.back());
  // The clones the step changes are known only before it.
  const HistoryCloneRefreshes clone_refreshes = clone_refreshes_of_entry(app, stack.back());
  std::vector<std::uint64_t> colorize_ids;
  render::colorize_layers_affected_by_entry(stack.back(), doc.layers, colorize_ids);

  document::ViewContext view;
  if (doc.active_layer < doc.layers.size()) view.active_layer_id = doc.layers[doc.active_layer].id;
  view.panels = docs.panels;
  if (stack.back().kind() == document::HistoryKind::CanvasSnapshot)
    view.extra = encode_canvas_step_extras(current_canvas_step_extras(app));
  document::StepServices step_services{docs.timeline, docs.selection, docs.panels, *app.canvas.tile_store.device,
                                       document::CanvasRecord{docs.canvas_width, docs.canvas_height, docs.canvas_dpi},
                                       nullptr};
  // The owners the entry touches are taken before the entry is consumed.
  std::vector<std::pair<std::uint64_t, bool>> effect_targets;
  collect_effect_refresh_targets(stack.back(), effect_targets);
  // The aids go into the step and come back out of it, following the layers.
  prepare_ruler_handover(app);
  const std::optional<document::StepOutcome> outcome =
      redo ? document::redo_step(history, doc, step_services, std::move(view))
           : document::undo_step(history, doc, step_services, std::move(view));
  take_ruler_handover(app);

  if (history.channel_restore_failure) {
    set_notice(app, "Cannot restore selection channels", *history.channel_restore_failure);
    history.channel_restore_failure.reset();
  }
  if (!outcome && history.tile_read_failure) {
    // The entry stays on its stack: the user may try again.
    set_notice(app, redo ? "Cannot redo" : "Cannot undo", *history.tile_read_failure);
    history.tile_read_failure.reset();
  }
  if (outcome) {
    if (!ruler_only) {
      undo_apply_outcome(app, *outcome);
      queue_clone_refreshes_from_history(app, clone_refreshes);
      queue_layer_effects_refreshes(app, effect_targets);
      services.refresh_dependants_after_step(app);
      queue_colorize_solves(app, colorize_ids);
      docs.modified = document::has_unsaved_changes(history);
    }
    app.frame.redraw_requested = true;
    // A step may bring back what Animation cannot keep.
    if (std::optional<Notice> left = leave_animation_if_unsupported(app)) set_notice(app, left->title, left->body);
  }
  services.leave_stale_vector_mask_edit(app);
}

}  // namespace

void undo_last_edit(AppState& app) { undo_or_redo(app, false); }
void redo_last_edit(AppState& app) { undo_or_redo(app, true); }

}  // namespace tamsel::app
