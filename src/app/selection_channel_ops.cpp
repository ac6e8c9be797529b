#include "app/selection_channel_ops.h"

#include <new>
#include <vector>

#include "app/app_state.h"
#include "app/layer_commands.h"
#include "app/notice.h"
#include "app/selection_store.h"
#include "document/edit_history.h"

namespace tamsel::app {

namespace {

constexpr std::string_view kSaveChannelRefusal = "Cannot save selection channel";

bool channel_command_allowed(AppState& app) {
  return !app.shell.modal_dialog.has_value() && layer_command_guard_passes(app);
}

std::optional<std::size_t> channel_index(const document::Document& doc, std::uint64_t id) {
  for (std::size_t i = 0; i < doc.selection_channels.size(); ++i) {
    if (doc.selection_channels[i].id == id) return i;
  }
  return std::nullopt;
}

bool all_white_space(const std::string& text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

}  // namespace

void save_selection_channel(AppState& app) {
  if (!channel_command_allowed(app) || !app.documents.selection.has_selection) return;
  document::Document& doc = *app.documents.document;
  const std::uint32_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  std::string name = document::next_selection_channel_name(doc.selection_channels);
  if (auto checked = document::allocate_selection_channel_id(doc.selection_channels, doc.next_selection_channel_id,
                                                             width, height);
      !checked) {
    return set_notice(app, kSaveChannelRefusal, checked.error().message);
  }
  std::vector<std::uint8_t> copy;
  try {
    copy = app.documents.selection.mask;
  } catch (const std::bad_alloc&) {
    return set_notice(app, kSaveChannelRefusal, "Not enough memory for the selection channel.");
  }
  auto id = document::add_selection_channel(doc.selection_channels, doc.next_selection_channel_id, width, height,
                                            std::move(name), std::move(copy));
  if (!id) return set_notice(app, kSaveChannelRefusal, id.error().message);
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::SelectionChannels{
                                   *id, doc.selection_channels.size() - 1, std::nullopt}));
  app.documents.modified = true;
}

void load_selection_channel(AppState& app, std::uint64_t id, document::SelectionMode mode) {
  if (!channel_command_allowed(app)) return;
  const document::Document& doc = *app.documents.document;
  const auto index = channel_index(doc, id);
  if (!index) return;
  const std::vector<std::uint8_t> plane = document::selection_channel_plane(
      doc.selection_channels[*index], app.documents.canvas_width, app.documents.canvas_height);
  document::SelectionMask& sel = app.documents.selection;
  const std::vector<std::uint8_t> old_mask = sel.mask;
  // The saved bytes come back as they were saved: no feather on top.
  const float feather = sel.feather;
  sel.feather = 0;
  document::set_coverage_from_plane(sel, plane, mode, old_mask);
  sel.feather = document::clamp_selection_feather(feather);
  record_selection_change(app, old_mask);
  update_selection_toolbar_anchor(app);
}

void rename_selection_channel(AppState& app, std::uint64_t id, const std::string& name) {
  if (!channel_command_allowed(app) || all_white_space(name)) return;
  document::Document& doc = *app.documents.document;
  const auto index = channel_index(doc, id);
  if (!index) return;
  doc.selection_channels[*index].name = name;
  // No undo step: the document only reports unsaved changes.
  document::EditHistory& h = app.documents.history;
  h.revision += 1;
  h.saved_state_unreachable = true;
  h.merge_layer_settings = h.merge_paper = h.merge_canvas_dpi = h.merge_attributes = false;
  h.artboard_merge_key.reset();
  app.documents.modified = true;
}

void delete_selection_channel(AppState& app, std::uint64_t id) {
  if (!channel_command_allowed(app)) return;
  document::Document& doc = *app.documents.document;
  const auto index = channel_index(doc, id);
  if (!index) return;
  document::SelectionChannel removed = std::move(doc.selection_channels[*index]);
  doc.selection_channels.erase(doc.selection_channels.begin() + static_cast<std::ptrdiff_t>(*index));
  document::PackedSelectionChannel packed{std::move(removed.name), document::pack_bytes_rle(removed.mask),
                                          removed.width, removed.height};
  document::push_history_entry(app.documents.history, document::HistoryEntry(document::entry::SelectionChannels{
                                                          id, *index, std::move(packed)}));
  app.documents.modified = true;
}

}  // namespace tamsel::app
