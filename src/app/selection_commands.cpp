#include "app/selection_commands.h"

#include <vector>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/notice.h"
#include "app/selection_store.h"
#include "render/layer_readback.h"

namespace tamsel::app {

namespace {

bool pixel_selection_available(const AppState& app) {
  return app.documents.document_open && app.documents.document && app.documents.selection.width != 0 &&
         app.shell.workspace_mode != ui::WorkspaceMode::vector;
}

// The mode of a selection made now: the held modifiers, else the tool option.
document::SelectionMode selection_mode_now(const AppState& app) {
  const std::uint8_t held = app.input.selection_modifier;
  return document::selection_mode_from_byte(held != 255 ? held : app.cmd.tool_options.selection_combine_mode);
}

void selection_command_done(AppState& app) {
  update_selection_toolbar_anchor(app);
  app.frame.redraw_requested = true;
}

}  // namespace

void select_all(AppState& app) {
  if (!pixel_selection_available(app)) return;
  document::SelectionMask& sel = app.documents.selection;
  const std::vector<std::uint8_t> old_mask = sel.mask;
  // A whole-canvas selection is never feathered: its edge pixels stay 255.
  const float feather = sel.feather;
  sel.feather = 0;
  document::set_coverage_rect(sel, 0, 0, static_cast<float>(sel.width), static_cast<float>(sel.height),
                              document::SelectionMode::replace, {});
  sel.feather = feather;
  record_whole_selection_change(app, old_mask);
  selection_command_done(app);
}

void deselect(AppState& app) {
  if (!pixel_selection_available(app)) return;
  document::SelectionMask& sel = app.documents.selection;
  const std::vector<std::uint8_t> old_mask = sel.mask;
  if (sel.has_selection) app.selection_store.last_deselected_mask = old_mask;
  document::clear_selection_mask(sel);
  record_selection_change(app, old_mask);
  app.selection_store.selection_toolbar_anchor.reset();
  app.frame.redraw_requested = true;
}

void reselect(AppState& app) {
  if (!pixel_selection_available(app)) return;
  auto& stored = app.selection_store.last_deselected_mask;
  if (!stored) return;
  document::SelectionMask& sel = app.documents.selection;
  if (stored->size() != sel.mask.size()) {
    stored.reset();
    show_timed_notice(app, "Nothing to reselect",
                      "The canvas changed size since that selection, so it no longer fits this document.", true);
    return;
  }
  const std::vector<std::uint8_t> old_mask = document::replace_selection_mask(sel, *stored);
  record_selection_change(app, old_mask);
  selection_command_done(app);
}

void invert_selection(AppState& app) {
  if (!pixel_selection_available(app) || !app.documents.selection.has_selection) return;
  document::SelectionMask& sel = app.documents.selection;
  const std::vector<std::uint8_t> old_mask = sel.mask;
  for (std::uint8_t& b : sel.mask) b = static_cast<std::uint8_t>(255 - b);
  document::refresh_selection_after_edit(sel);
  record_whole_selection_change(app, old_mask);
  selection_command_done(app);
}

void select_layer_alpha(AppState& app) {
  if (!app.documents.document_open || !app.documents.document || app.documents.selection.width == 0) return;
  command_services(app).commit_pending_edits(app);
  // The layer's pixels, their alpha and the base copy.
  if (!selection_work_fits(app, 6, "Selection from Layer")) return;
  const document::Document& doc = *app.documents.document;
  document::SelectionMask& sel = app.documents.selection;
  render::StoreTileReader tiles(app.canvas.tile_store);
  auto pixels = render::read_layer_rgba(tiles, doc.layers, {app.documents.canvas_width, app.documents.canvas_height},
                                        doc.active_layer);
  if (!pixels || pixels->size() != sel.mask.size() * 4) return;
  std::vector<std::uint8_t> alpha(sel.mask.size());
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = (*pixels)[i * 4 + 3];
  pixels->clear();
  pixels->shrink_to_fit();
  const std::vector<std::uint8_t> base = sel.mask;
  // The layer's own edges are taken as they are: no feathering.
  const float feather = sel.feather;
  sel.feather = 0;
  document::set_coverage_from_plane(sel, alpha, selection_mode_now(app), base);
  sel.feather = feather;
  if (!sel.has_selection) {
    show_timed_notice(app, "Nothing on this layer to select", "The layer is empty, so its shape is empty too.", true);
  }
  record_selection_change(app, base);
  selection_command_done(app);
}

void modify_selection(AppState& app, document::ModifyKind kind, float amount) {
  if (!app.documents.document_open || !app.documents.document || !app.documents.selection.has_selection) return;
  // The undo copy and, for Border, the grown and the shrunk copies.
  if (!selection_work_fits(app, kind == document::ModifyKind::border ? 3 : 1, "Modify Selection")) return;
  document::SelectionMask& sel = app.documents.selection;
  const std::vector<std::uint8_t> old_mask = sel.mask;
  document::modify_selection_mask(sel, kind, amount);
  record_whole_selection_change(app, old_mask);
  selection_command_done(app);
}

}  // namespace tamsel::app
