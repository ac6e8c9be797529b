// New folders, new layers below the active one, renaming, and the attribute
// commands of layers and folders, as the layer commands hand them over.
// Layers are named by id in the payloads (a queued index could name another
// layer after an undo); folders by id.

#include <array>
#include <string>
#include <utility>
#include <variant>

#include "app/app_state.h"
#include "app/cmd_payloads.h"
#include "app/effect_bundles.h"
#include "app/layer_attribute_ops.h"
#include "app/layer_commands.h"
#include "app/layer_new_ops.h"
#include "app/operation_handlers.h"
#include "document/edit_history.h"
#include "document/history_entry.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

const commands::TargetPayload* new_ops_target(const commands::AppCommand& command) {
  return std::get_if<commands::TargetPayload>(&command.payload);
}

void new_ops_new_folder(AppState& app, const commands::AppCommand&) { new_folder(app); }
void new_ops_layer_below(AppState& app, const commands::AppCommand&) { add_layer_below(app); }

void new_ops_rename_layer(AppState& app, const commands::AppCommand& command) {
  if (const auto* p = new_ops_target(command)) rename_layer(app, p->target, p->text);
}

void new_ops_rename_folder(AppState& app, const commands::AppCommand& command) {
  if (const auto* p = new_ops_target(command)) rename_folder(app, p->target, p->text);
}

void new_ops_layer_visibility(AppState& app, const commands::AppCommand& command) {
  if (const auto id = payload_id(command)) toggle_layer_visibility(app, *id);
}

void new_ops_layer_clipping(AppState& app, const commands::AppCommand& command) {
  if (const auto id = payload_id(command)) toggle_layer_clipping(app, *id);
}

void new_ops_layer_blend(AppState& app, const commands::AppCommand& command) {
  if (const auto mode = payload_byte(command)) set_active_layer_blend_mode(app, *mode);
}

void new_ops_layer_opacity(AppState& app, const commands::AppCommand& command) {
  if (const auto v = payload_real(command)) set_active_layer_opacity(app, static_cast<float>(*v));
}

void new_ops_folder_visibility(AppState& app, const commands::AppCommand& command) {
  if (const auto id = payload_id(command)) toggle_folder_visibility(app, *id);
}

void new_ops_folder_blend(AppState& app, const commands::AppCommand& command) {
  const auto* p = new_ops_target(command);
  if (!p || !p->value || !(*p->value >= 0.0 && *p->value <= 255.0)) return;
  set_folder_blend_mode(app, p->target, static_cast<std::uint8_t>(*p->value));
}

void new_ops_folder_opacity(AppState& app, const commands::AppCommand& command) {
  const auto* p = new_ops_target(command);
  if (p && p->value) set_folder_opacity(app, p->target, static_cast<float>(*p->value));
}

constexpr OperationHandler kLayerCreationOperations[] = {
    {CommandOperation::create_empty_folder, &new_ops_new_folder},
    {CommandOperation::insert_layer_below_active, &new_ops_layer_below},
    {CommandOperation::rename_layer_at, &new_ops_rename_layer},
    {CommandOperation::rename_folder_by_id, &new_ops_rename_folder},
    {CommandOperation::set_layer_visibility, &new_ops_layer_visibility},
    {CommandOperation::toggle_layer_clipping, &new_ops_layer_clipping},
    {CommandOperation::set_active_layer_blend_mode, &new_ops_layer_blend},
    {CommandOperation::set_active_layer_opacity, &new_ops_layer_opacity},
    {CommandOperation::change_folder_visibility, &new_ops_folder_visibility},
    {CommandOperation::change_folder_blend_mode, &new_ops_folder_blend},
    {CommandOperation::change_folder_opacity, &new_ops_folder_opacity},
};

}  // namespace

std::span<const OperationHandler> layer_creation_operations() { return kLayerCreationOperations; }

void new_folder(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return;
  std::optional<document::LayerStructureSnapshot> snapshot = capture_layer_structure_or_notify(app);
  if (!snapshot) return;
  (void)document::create_folder(*app.documents.document);
  document::push_history_entry(app.documents.history, document::entry::LayerStack{std::move(*snapshot)});
  app.documents.modified = true;
  app.cmd.layers_panel_refresh = true;
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.frame.redraw_requested = true;
}

void add_layer_below(AppState& app) {
  if (!begin_layer_command(app) || !usable_layer_tiles(app)) return;
  std::optional<document::LayerStructureSnapshot> before = capture_layer_structure_or_notify(app);
  if (!before) return;
  document::Document& doc = *app.documents.document;
  const std::size_t at = doc.active_layer == 0 ? 1 : doc.active_layer;
  const std::size_t index = document::insert_new_raster_layer(doc, at);
  record_inserted_layers(app, std::array{index}, std::move(before));
}

void rename_layer(AppState& app, std::uint64_t layer_id, std::string name) {
  if (!app.documents.document_open || !app.documents.document) return;
  document::Document& doc = *app.documents.document;
  for (document::Layer& layer : doc.layers) {
    if (layer.id != layer_id) continue;
    if (layer.name == name) return;
    document::LayerAttributeSnapshot before = document::capture_layer_attributes(layer);
    layer.name = std::move(name);
    document::push_history_entry(app.documents.history, document::entry::LayerAttributes{layer_id, std::move(before)});
    app.documents.modified = true;
    app.cmd.layers_panel_refresh = true;
    return;
  }
}

void rename_folder(AppState& app, std::uint64_t folder_id, std::string name) {
  if (!app.documents.document_open || !app.documents.document) return;
  document::Folder* folder = document::find_folder(*app.documents.document, folder_id);
  // Renaming to the same name changes nothing and records nothing.
  if (!folder || folder->name == name) return;
  document::entry::FolderAttributes before{folder_id, folder->name, folder->opacity, folder->visible,
                                           folder->blend_mode};
  folder->name = std::move(name);
  document::push_history_entry(app.documents.history, std::move(before));
  app.documents.modified = true;
  app.cmd.layers_panel_refresh = true;
}

}  // namespace tamsel::app
