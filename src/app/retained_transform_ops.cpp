#include "app/retained_transform_ops.h"

#include <string>
#include <utility>

#include "app/app_state.h"
#include "app/crash_log.h"
#include "app/effect_bundles.h"
#include "app/cmd_services.h"
#include "app/filter_session.h"
#include "app/layer_commands.h"
#include "app/layer_pixel_replacement.h"
#include "app/pending_edits.h"
#include "app/transform_session.h"
#include "app/notice.h"
#include "app/operation_handlers.h"
#include "app/tool_press.h"
#include "document/edit_history.h"
#include "document/retained_transform.h"
#include "document/tile_snapshots.h"

namespace tamsel::app {

namespace {

constexpr const char* kRetainedBakedTitle = "Transform rasterized";
constexpr const char* kRetainedOverBudgetTitle = "Transform applied as pixels";
constexpr const char* kNoLongerFitsBody = "The retained transform no longer fits this canvas, so it has been baked.";
constexpr const char* kPaintedOnBody =
    "The layer was painted on after the transform, so re-opening it would erase that paint. The transform stays "
    "as pixels.";
constexpr const char* kSourceUnreadableBody = "The retained source could not be read, so the transform stays as pixels.";
constexpr const char* kRasterizedBody = "The transform is now plain pixels; Edit Transform no longer offers it.";

// An unpacked source may take at most this much memory (4 GiB).
constexpr std::uint64_t kRetainedUnpackLimit = std::uint64_t{1} << 32;

// A Transform or Mesh Warp session is open.
bool retained_session_open(const AppState& app) {
  if (app.transform.session) return true;
  const CommandServices* services = app.command_services.get();
  return (services ? services->pending_items(app) : default_pending_items(app)).mesh_session;
}

// Puts the layer back as it stood just before the commit (the original
// tiles, recorded against the present ones) and opens the transform again
// with the parameters it had, inside a history group its Apply closes and
// its Cancel rolls back. A warp record is left as it is: Mesh Warp cannot be
// re-opened as a session yet.
void reopen_retained_transform(AppState& app, std::uint64_t layer_id, const document::RetainedTransform& record,
                               document::TileSnapshotList present, std::vector<std::uint8_t> pixels) {
  const auto* affine = std::get_if<document::RetainedAffineParams>(&record.params);
  if (!affine || !app.gpu) return;
  document::EditHistory& history = app.documents.history;
  document::begin_history_group(history);
  document::TileSnapshotList originals;
  originals.reserve(record.original_tiles.size());
  for (const auto& [index, bytes] : record.original_tiles) {
    originals.push_back({index, bytes ? std::make_shared<const document::PackedTile>(*bytes) : nullptr});
  }
  document::push_history_entry(
      history, document::HistoryEntry(document::entry::LayerTiles{layer_id, history.edit_frame, std::move(present)}));
  restore_layer_tiles_from_snapshots(app, layer_id, originals);

  TransformToolState& t = app.transform;
  const commands::ToolId remembered = app.tools.active_tool;
  t.suppress_auto_start = true;
  select_tool(app, kToolTransform);
  t.suppress_auto_start = false;
  t.remembered_tool = remembered;
  t.mode = affine->mode;
  const auto [sx, sy, sw, sh] = record.source_rect;
  TransformSession session;
  session.sources.push_back(prepare_transform_layer_source(app, layer_id, sw, sh, std::move(pixels), true));
  session.source_rect = {static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sw),
                         static_cast<float>(sh)};
  const auto [x0, y0, x1, y1] = affine->content_bounds;
  session.content_bounds = {x0, y0, x1, y1};
  session.pivot = affine->pivot;
  session.offset = affine->offset;
  session.scale = affine->scale;
  session.rotation = affine->rotation;
  session.mode = affine->mode;
  if (affine->corners) {
    session.shape = document::TransformShape::quad;
    session.corners = *affine->corners;
  }
  install_transform_session(app, std::move(session));
  show_timed_notice(app, "Editing the retained transform",
                    "The original pixels are back under the box. Adjust it, then Confirm; Cancel keeps the previous "
                    "result.",
                    true);
  app.frame.redraw_requested = true;
}

// Swaps `value` into the layer's record, recording the one it replaces.
void exchange_retained_record(AppState& app, document::Layer& layer,
                              std::shared_ptr<const document::RetainedTransform> value) {
  auto previous = std::exchange(layer.retained_transform, std::move(value));
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::RetainedTransform{layer.id, std::move(previous)}));
}

document::Layer* retained_layer_with_id(AppState& app, std::uint64_t layer_id) {
  if (!app.documents.document) return nullptr;
  return document::find_layer(*app.documents.document, layer_id);
}

// A layer that may keep a record: plain pixels without a mask. (Its mask
// would not follow the pixels a reopened transform moves.)
bool retained_layer_suitable(const document::Layer& layer) {
  return document::is_plain_pixel_layer(layer) && !layer.mask;
}

const document::Layer* retained_active_layer(const AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return nullptr;
  const document::Document& doc = *app.documents.document;
  return doc.active_layer < doc.layers.size() ? &doc.layers[doc.active_layer] : nullptr;
}

void retained_op_edit(AppState& app, const commands::AppCommand&) { edit_retained_transform(app); }
void retained_op_rasterize(AppState& app, const commands::AppCommand&) { rasterize_retained_transform(app); }

}  // namespace

void retain_layer_transform(AppState& app, std::uint64_t layer_id, RetainedSource source,
                            std::vector<std::pair<std::uint64_t, std::optional<std::vector<std::uint8_t>>>> original_tiles,
                            std::variant<document::RetainedAffineParams, document::RetainedWarpParams> params) {
  document::Layer* layer = retained_layer_with_id(app, layer_id);
  if (!layer || !retained_layer_suitable(*layer) || layer->effects) return;
  document::TileDevice* tiles = usable_layer_tiles(app);
  if (!tiles) return;
  auto record = std::make_shared<document::RetainedTransform>();
  record->source_pixels = std::move(source.packed_pixels);
  record->source_rect = source.rect;
  record->original_tiles = std::move(original_tiles);
  record->params = std::move(params);
  const auto snapshot =
      document::snapshot_tiles_at_indices(*tiles, layer->pixels.slots, document::retained_tile_indices(*record));
  if (!snapshot) return;
  record->fingerprint = document::fingerprint_tiles_fnv1a(*snapshot);
  if (document::retained_transform_size_estimate(*record) <= document::kRetainedTransformBudget) {
    exchange_retained_record(app, *layer, std::move(record));
    return;
  }
  if (layer->retained_transform) exchange_retained_record(app, *layer, nullptr);
  show_timed_notice(app, kRetainedOverBudgetTitle,
                    "This transform's source is larger than the " +
                        std::to_string(document::kRetainedTransformBudget / (1024 * 1024)) +
                        " MiB a layer keeps for re-editing, so Edit Transform will not offer it.",
                    true);
}

void drop_retained_transform(AppState& app, std::uint64_t layer_id) {
  document::Layer* layer = retained_layer_with_id(app, layer_id);
  if (layer && layer->retained_transform) exchange_retained_record(app, *layer, nullptr);
}

void bake_retained_transform(AppState& app, std::uint64_t layer_id, std::string_view body) {
  drop_retained_transform(app, layer_id);
  show_timed_notice(app, kRetainedBakedTitle, std::string(body), true);
  app.frame.redraw_requested = true;
}

bool can_edit_retained_transform(const AppState& app) {
  const document::Layer* layer = retained_active_layer(app);
  return layer && !retained_session_open(app) && app.documents.document->active_layer != 0 &&
         layer->retained_transform && retained_layer_suitable(*layer) && !layer->locked;
}

void rasterize_retained_transform(AppState& app) {
  const document::Layer* layer = retained_active_layer(app);
  if (!layer || retained_session_open(app) || !layer->retained_transform) return;
  bake_retained_transform(app, layer->id, kRasterizedBody);
}

void edit_retained_transform(AppState& app) {
  if (!retained_active_layer(app) || retained_session_open(app)) return;
  if (!layer_command_guard_passes(app)) {
    set_notice(app, "Finish the current edit first",
               "Apply or cancel the current transform or filter preview, then try again.");
    return;
  }
  run_layer_command_prologue(app);
  const document::Layer* active = retained_active_layer(app);
  if (!active || app.documents.document->active_layer == 0 || !active->retained_transform || active->locked ||
      !retained_layer_suitable(*active)) {
    return;
  }
  const std::uint64_t layer_id = active->id;
  if (default_tool_press_services().active_layer_key_transformed(app)) {
    set_notice(app, "Transform keyframes",
               "This frame shows the layer through a transform keyframe. Edit the transform on a frame where the "
               "transform is identity.");
    return;
  }
  if (!refuse_ambiguous_effect_owner(app, layer_id)) return;
  // Held apart from the layer: a bake below replaces the layer's reference.
  const std::shared_ptr<const document::RetainedTransform> record = active->retained_transform;
  const std::uint32_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  const std::vector<std::uint64_t> indices = document::retained_tile_indices(*record);
  if (!document::retained_transform_fits_canvas(*record, width, height, document::canvas_tile_count(width, height))) {
    bake_retained_transform(app, layer_id, kNoLongerFitsBody);
    return;
  }
  document::TileDevice* tiles = usable_layer_tiles(app);
  auto snapshot = tiles ? document::snapshot_tiles_at_indices(*tiles, active->pixels.slots, indices)
                        : Result<document::TileSnapshotList>(make_error(ErrorCode::io, "the tile store is unavailable"));
  if (!snapshot) {
    set_notice(app, "Edit Transform", "The layer's pixels could not be read: " + snapshot.error().message);
    return;
  }
  if (document::fingerprint_tiles_fnv1a(*snapshot) != record->fingerprint) {
    bake_retained_transform(app, layer_id, kPaintedOnBody);
    return;
  }
  const auto [sx, sy, sw, sh] = record->source_rect;
  // The source is unpacked only within what a canvas may hold: a record
  // whose image would need more memory is treated as unreadable.
  if (uint64_t{sw} * sh * 4 > kRetainedUnpackLimit) {
    bake_retained_transform(app, layer_id, kSourceUnreadableBody);
    return;
  }
  auto pixels = document::unpack_packed_image(record->source_pixels, sw, sh);
  if (!pixels) {
    bake_retained_transform(app, layer_id, kSourceUnreadableBody);
    return;
  }
  const std::uint64_t ids[] = {layer_id};
  if (!filter_services(app).check_live_effects_preview(app, ids, "Edit Transform")) return;
  append_crash_log("edit_retained_transform: layer " + std::to_string(layer_id) + " at " + std::to_string(width) +
                   "x" + std::to_string(height) + ", " + std::to_string(indices.size()) + " footprint tile(s)");
  reopen_retained_transform(app, layer_id, *record, std::move(*snapshot), std::move(*pixels));
}

std::span<const OperationHandler> retained_transform_operations() {
  static constexpr OperationHandler kRetainedOperations[] = {
      {CommandOperation::reopen_retained_transform, &retained_op_edit},
      {CommandOperation::flatten_retained_transform, &retained_op_rasterize},
  };
  return kRetainedOperations;
}

}  // namespace tamsel::app
