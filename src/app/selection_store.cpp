#include "app/selection_store.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/notice.h"
#include "render/selection_texture.h"

namespace tamsel::app {

bool push_selection_change(AppState& app, std::optional<document::SelectionDelta> delta) {
  app.frame.redraw_requested = true;
  if (!delta) return false;
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::Selection{std::move(*delta)}));
  app.documents.modified = true;
  return true;
}

bool record_whole_selection_change(AppState& app, std::span<const std::uint8_t> old_mask) {
  return push_selection_change(app, document::whole_selection_delta(app.documents.selection, old_mask));
}

bool record_selection_change(AppState& app, std::span<const std::uint8_t> old_mask) {
  return push_selection_change(app, document::build_selection_delta(app.documents.selection, old_mask));
}

void update_selection_toolbar_anchor(AppState& app) {
  app.selection_store.selection_toolbar_anchor = document::selection_toolbar_anchor_of(app.documents.selection);
}

void reset_selection_for_canvas(AppState& app, std::uint32_t width, std::uint32_t height) {
  app.documents.selection = document::create_canvas_byte_texture(width, height);
  app.documents.selection.feather = document::clamp_selection_feather(app.selection_store.feather_option);
  app.selection_store.selection_toolbar_anchor.reset();
}

void store_feather_option(AppState& app, float value) {
  if (!std::isfinite(value)) return;
  app.selection_store.feather_option = document::clamp_selection_feather(value);
  app.documents.selection.feather = app.selection_store.feather_option;
}

bool selection_work_fits(AppState& app, std::uint64_t bytes_per_pixel, std::string_view title) {
  const std::uint64_t pixels = std::uint64_t{app.documents.canvas_width} * app.documents.canvas_height;
  const std::uint64_t need =
      bytes_per_pixel != 0 && pixels > UINT64_MAX / bytes_per_pixel ? UINT64_MAX : pixels * bytes_per_pixel;
  if (need <= kSelectionWorkBudget) return true;
  set_notice(app, title,
             "This needs " + std::to_string(need) + " bytes of working memory, more than the " +
                 std::to_string(kSelectionWorkBudget) + " bytes a selection command may use.");
  return false;
}

void upload_selection_texture(AppState& app) {
  if (!app.gpu || !app.canvas.resources) return;
  render::upload_selection_texture_writes(app.gpu->queue, app.canvas.resources->canvas_mask, app.documents.selection);
}

}  // namespace tamsel::app
