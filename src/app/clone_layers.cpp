#include "app/clone_layers.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_services.h"
#include "app/notice.h"
#include "app/tool_pixel_changes.h"
#include "document/history_recorders.h"
#include "document/layer_structure.h"
#include "document/tile_grid.h"
#include "render/canvas_invalidation.h"
#include "render/colorize_dependents.h"
#include "render/document_lookups.h"
#include "render/gpu_tile_device.h"

namespace tamsel::app {

namespace {

constexpr std::uint32_t kCloneScratchSide = 256;
// Destination tiles whose copies go to the GPU in one submission.
constexpr std::size_t kCloneTilesPerSubmit = 8;

document::Layer* clone_layer_by_id(AppState& app, std::uint64_t id) {
  auto& doc = app.documents.document;
  if (!doc) return nullptr;
  const auto it = std::find_if(doc->layers.begin(), doc->layers.end(), [id](const auto& l) { return l.id == id; });
  return it == doc->layers.end() ? nullptr : &*it;
}

bool clone_document_open(const AppState& app) { return app.documents.document_open && app.documents.document; }

bool in_animation_workspace(const AppState& app) { return app.shell.workspace_mode == ui::WorkspaceMode::animation; }

// The history's coalescing flags, cleared before a clone is made or unlinked.
void clear_history_merging(document::EditHistory& h) {
  h.merge_layer_settings = false;
  h.merge_paper = false;
  h.merge_canvas_dpi = false;
  h.merge_attributes = false;
  h.artboard_merge_key.reset();
}

void mark_clone_layer_changed(AppState& app, std::uint64_t layer_id) {
  app.canvas.invalidation.layer_changed_tiles[layer_id] = render::WholeLayer{};
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.canvas.render_needed = true;
  app.documents.modified = true;
  app.frame.redraw_requested = true;
}

void refuse_clone(AppState& app, std::string_view title, std::string body) {
  set_notice(app, title, std::move(body));
}

// Why the active layer cannot be cloned, or none.
std::optional<std::string> clone_refusal_body(const document::Layer& layer) {
  if (layer.clone_link) return "A clone cannot be cloned again: clone the source layer instead.";
  if (!document::is_plain_pixel_layer(layer)) {
    return "Only a raster layer with its own pixels can be cloned. Rasterize a text, vector, fill or adjustment "
           "layer first.";
  }
  return std::nullopt;
}

// A link whose source is no longer a raster layer with its own pixels ends;
// the clone keeps the pixels it shows.
void drop_unusable_link(AppState& app, document::Layer& clone) {
  if (!std::exchange(clone.clone_link, std::nullopt)) return;
  app.documents.document->revision += 1;
  mark_document_changed_outside_history(app);
  set_notice(app, "Clone link removed",
             "'" + clone.name +
                 "' pointed at a layer that is no longer a raster layer with its own pixels, so it keeps the pixels "
                 "it shows as an ordinary raster layer.");
}

gpu::Texture& clone_scratch_texture(AppState& app) {
  std::optional<gpu::Texture>& scratch = app.clone_layers.scratch;
  if (!scratch) {
    gpu::TextureDescriptor d;
    d.size = {kCloneScratchSide, kCloneScratchSide, 1};
    d.format = gpu::TextureFormat::rgba8_unorm_srgb;
    d.usage = gpu::TextureUsage::copy_src | gpu::TextureUsage::copy_dst;
    scratch = app.gpu->device.create_texture(d);
  }
  return *scratch;
}

using CloneTileResult = std::vector<std::pair<std::uint64_t, document::TileRef>>;

// The new tiles of one clone: per destination tile its pieces copied from the
// source's GPU pages through the scratch texture into a new tile.
Result<CloneTileResult> copy_clone_tiles(AppState& app, render::GpuTileDevice& store, const document::Layer& source,
                                         const document::CloneSource& link, std::span<const std::uint64_t> dests) {
  const std::uint64_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  gpu::Texture& scratch = clone_scratch_texture(app);
  CloneTileResult out;
  std::optional<gpu::CommandEncoder> encoder;
  render::TilePins pins(store);
  std::size_t batched = 0;
  const auto submit = [&] {
    if (!encoder) return;
    app.gpu->queue.submit({encoder->finish()});
    encoder.reset();
    pins.release();
    batched = 0;
  };
  const auto corner = [](const render::ResidentTile& r, std::uint32_t x, std::uint32_t y) {
    return gpu::Origin3d{r.column * kCloneScratchSide + x, r.row * kCloneScratchSide + y, 0};
  };
  for (const std::uint64_t dest : dests) {
    std::vector<document::CloneCopyPiece> pieces = document::clone_copy_pieces(dest, link.dx, link.dy, w, h);
    std::erase_if(pieces, [&](const document::CloneCopyPiece& p) {
      return p.source_tile >= source.pixels.slots.size() || !source.pixels.slots[p.source_tile];
    });
    if (pieces.empty()) {
      out.emplace_back(dest, nullptr);
      continue;
    }
    document::WritableTile tile = store.new_blank_tile();
    auto into = store.ensure_tile_resident_for_write(tile, pins);
    if (!into) return std::move(into).error();
    if (!encoder) encoder = app.gpu->device.create_command_encoder("clone refresh");
    for (const document::CloneCopyPiece& p : pieces) {
      auto from = store.ensure_tile_resident(source.pixels.slots[p.source_tile], pins);
      if (!from) return std::move(from).error();
      const gpu::Extent3d size{p.width, p.height, 1};
      encoder->copy_texture_to_texture({from->page.texture, 0, corner(*from, p.src_x, p.src_y)},
                                       {scratch, 0, {p.dst_x, p.dst_y, 0}}, size);
      encoder->copy_texture_to_texture({scratch, 0, {p.dst_x, p.dst_y, 0}},
                                       {into->page.texture, 0, corner(*into, p.dst_x, p.dst_y)}, size);
    }
    render::GpuTileDevice::mark_tile_gpu_dirty(*tile);
    out.emplace_back(dest, std::move(tile));
    if (++batched == kCloneTilesPerSubmit) submit();
  }
  submit();
  return out;
}

}  // namespace

void add_clone_layer(AppState& app) {
  if (!clone_document_open(app)) return;
  document::Document& doc = *app.documents.document;
  if (doc.active_layer >= doc.layers.size()) return;
  if (app.shell.filter_preview_open || app.shell.layer_effects_editor_open) {
    return refuse_clone(app, "Finish the live preview first",
                        "Apply or cancel the open filter or layer effects editor before adding a clone layer.");
  }
  if (in_animation_workspace(app) || app.documents.timeline.frame_count > 1) {
    return refuse_clone(app, "Clone layers are unavailable in Animation",
                        "A clone follows one drawing, and Animation cels do not yet carry per-frame clone bindings. "
                        "Add clone layers to a document without a frame timeline, in Illustration.");
  }
  if (auto body = clone_refusal_body(doc.layers[doc.active_layer])) {
    return refuse_clone(app, "Clone Layer is not available here", std::move(*body));
  }
  app.frame.redraw_requested = true;
  command_services(app).commit_pending_edits(app);
  // The source's own derived layers are made current first.
  run_clone_refresh_pass(app);
  if (!app.canvas.tile_store.device || doc.active_layer >= doc.layers.size()) return;
  const std::size_t source_index = doc.active_layer;
  const std::string source_name = doc.layers[source_index].name;
  const std::uint64_t source_id = doc.layers[source_index].id;
  auto made = document::duplicate_layer(doc, *app.canvas.tile_store.device, source_index, source_index + 1);
  if (!made) return refuse_clone(app, "Clone layer could not be added", made.error().message);
  document::Layer& clone = doc.layers[*made];
  clone.name = source_name + " clone";
  clone.clone_link = document::CloneSource{source_id, 0, 0};
  clone.locked = false;
  clone.alpha_locked = false;
  clone.mask.reset();
  clone.painted_mask.reset();
  clone.vector_mask.reset();
  clone.effects.reset();
  doc.revision += 1;
  document::EditHistory& history = app.documents.history;
  clear_history_merging(history);
  document::push_history_entry(history, document::HistoryEntry(document::entry::LayerInserted{*made}));
  mark_clone_layer_changed(app, clone.id);
}

void break_clone_link(AppState& app, std::uint64_t layer_id) {
  if (!clone_document_open(app)) return;
  document::Layer* layer = clone_layer_by_id(app, layer_id);
  if (!layer || !layer->clone_link) return;
  if (layer->locked) return refuse_clone(app, "Layer is locked", "Unlock the layer to break its clone link.");
  // The clone keeps what its source shows now.
  run_clone_refresh_pass(app);
  layer = clone_layer_by_id(app, layer_id);
  if (!layer || !layer->clone_link) return;
  document::EditHistory& history = app.documents.history;
  clear_history_merging(history);
  document::record_clone_link_change(history, layer_id, layer->clone_link);
  layer->clone_link.reset();
  app.clone_layers.pending.erase(layer_id);
  app.documents.document->revision += 1;
  mark_clone_layer_changed(app, layer_id);
  const std::string name = layer->name;
  set_notice(app, "Clone link broken",
             "'" + name + "' keeps its pixels as an ordinary raster layer. Undo restores the link.");
}

void set_clone_offset(AppState& app, std::uint64_t packed) {
  if (!clone_document_open(app)) return;
  document::Document& doc = *app.documents.document;
  if (doc.active_layer >= doc.layers.size()) return;
  document::Layer& layer = doc.layers[doc.active_layer];
  if (!layer.clone_link || layer.locked) return;
  const auto [x, y] = document::unpack_clone_offset(packed);
  if (layer.clone_link->dx == x && layer.clone_link->dy == y) return;
  document::record_clone_link_change(app.documents.history, layer.id, layer.clone_link);
  layer.clone_link->dx = x;
  layer.clone_link->dy = y;
  doc.revision += 1;
  queue_clone_refresh(app, layer.id, document::CloneDirtyTiles::all());
  mark_clone_layer_changed(app, layer.id);
}

void repair_clone_and_colorize_links(AppState& app, std::size_t index) {
  if (!clone_document_open(app)) return;
  document::Document& doc = *app.documents.document;
  // The same bounds `remove_layer_at` keeps: nothing is unlinked for a removal that cannot happen.
  if (index >= doc.layers.size() || doc.layers.size() <= 1) return;
  const std::uint64_t source_id = doc.layers[index].id;
  const std::string source_name = doc.layers[index].name;
  document::EditHistory& history = app.documents.history;

  const std::vector<std::uint64_t> clones = render::clone_layers_of_source(doc.layers, source_id);
  for (const std::uint64_t id : clones) {
    document::Layer* clone = clone_layer_by_id(app, id);
    document::record_clone_link_change(history, id, clone->clone_link);
    clone->clone_link.reset();
    app.clone_layers.pending.erase(id);
  }
  if (!clones.empty()) {
    doc.revision += 1;
    set_notice(app, clones.size() == 1 ? std::string("1 clone link broken")
                                       : std::to_string(clones.size()) + " clone links broken",
               "'" + source_name +
                   "' left the stack, so its clone layers keep the pixels they showed as ordinary raster layers. "
                   "Undo restores the layer and the links.");
  }

  const std::vector<std::uint64_t> colorized = render::colorize_layers_referencing(doc.layers, source_id);
  for (const std::uint64_t id : colorized) {
    document::Layer* layer = clone_layer_by_id(app, id);
    document::push_history_entry(history,
                                 document::HistoryEntry(document::entry::ColorizeHints{id, std::move(layer->colorize)}));
    layer->colorize.reset();
  }
  if (!colorized.empty()) {
    doc.revision += 1;
    for (const std::uint64_t id : colorized) app.colorize.pending.erase(id);
    set_notice(app, colorized.size() == 1 ? std::string("1 color layer unlinked")
                                          : std::to_string(colorized.size()) + " color layers unlinked",
               "'" + source_name +
                   "' left the stack, so the Colorize layers over it keep the colors they showed as ordinary raster "
                   "layers. Undo restores the layer and the hints.");
  }

  // A ruler of the layer's own comes back with it on undo.
  CommandServices& services = command_services(app);
  std::optional<document::RulerParts> rulers = services.snapshot_ruler_state(app);
  const bool own_ruler =
      rulers && std::any_of(rulers->guides.begin(), rulers->guides.end(),
                            [&](const document::LayerRulerRecord& r) { return r.layer_id == source_id; });
  std::optional<document::Layer> removed = document::remove_layer_at(doc, index);
  if (!removed) return;
  if (own_ruler) {
    document::begin_history_group(history);
    document::push_history_entry(history, document::HistoryEntry(document::entry::RulerState{std::move(*rulers)}));
  }
  document::push_history_entry(history,
                               document::HistoryEntry(document::entry::LayerRemoved{std::move(*removed), index}));
  if (own_ruler) document::end_history_group(history);
  services.forget_layer_ruler(app, source_id);
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.canvas.render_needed = true;
  app.documents.modified = true;
  app.frame.redraw_requested = true;
}

void clone_edit_refusal_message(AppState& app, std::string_view operation) {
  std::string source = "the source layer";
  if (clone_document_open(app)) {
    const document::Document& doc = *app.documents.document;
    if (doc.active_layer < doc.layers.size() && doc.layers[doc.active_layer].clone_link) {
      if (const document::Layer* s = clone_layer_by_id(app, doc.layers[doc.active_layer].clone_link->source_id)) {
        source = s->name;
      }
    }
  }
  ui::CanvasNotice n;
  n.title = std::string(operation) + " is not available on a clone layer";
  n.body = "This layer shows '" + source +
           "'. Paint on the source layer, or break the link (Layer > Break Link) to edit this copy directly.";
  n.weight = 1;
  app.shell.canvas_notice = std::move(n);
}

void queue_clone_refresh(AppState& app, std::uint64_t clone_id, document::CloneDirtyTiles dirty) {
  if (in_animation_workspace(app)) return;
  document::merge_clone_refresh(app.clone_layers.pending, clone_id, std::move(dirty),
                                document::clone_canvas_tile_count(app.documents.canvas_width,
                                                                  app.documents.canvas_height));
  app.frame.redraw_requested = true;
}

void queue_refresh_of_all_clones(AppState& app) {
  if (!app.documents.document) return;
  std::vector<std::uint64_t> clones;
  for (const document::Layer& l : app.documents.document->layers) {
    if (l.clone_link) clones.push_back(l.id);
  }
  for (const std::uint64_t id : clones) queue_clone_refresh(app, id, document::CloneDirtyTiles::all());
}

void update_clones_of_source_layer(AppState& app, std::uint64_t source_id,
                                   std::optional<std::span<const std::uint64_t>> tiles) {
  if (!app.documents.document) return;
  for (const std::uint64_t clone : render::clone_layers_of_source(app.documents.document->layers, source_id)) {
    queue_clone_refresh(app, clone,
                        tiles ? document::CloneDirtyTiles{false, {tiles->begin(), tiles->end()}}
                              : document::CloneDirtyTiles::all());
  }
}

void refresh_clones_of_source(AppState& app, std::uint64_t source_id) {
  update_clones_of_source_layer(app, source_id, std::nullopt);
  default_layer_change_services().invalidate_dependent_layer_caches(app, source_id);
}

HistoryCloneRefreshes clone_refreshes_of_entry(const AppState& app, const document::HistoryEntry& entry) {
  HistoryCloneRefreshes out;
  if (!app.documents.document) return out;
  const auto& layers = app.documents.document->layers;
  if (const auto* tiles = entry.as<document::entry::LayerTiles>()) {
    document::CloneDirtyTiles dirty;
    for (const document::TileSnapshotItem& item : tiles->tiles) dirty.tiles.push_back(item.slot);
    for (const std::uint64_t clone : render::clone_layers_of_source(layers, tiles->layer_id)) {
      out.requests.push_back({clone, dirty});
    }
  } else if (const auto* link = entry.as<document::entry::CloneLink>()) {
    out.requests.push_back({link->layer_id, document::CloneDirtyTiles::all()});
  } else if (const auto* group = entry.as<document::entry::Group>()) {
    for (const document::HistoryEntry& member : group->members) {
      HistoryCloneRefreshes inner = clone_refreshes_of_entry(app, member);
      out.all_clones = out.all_clones || inner.all_clones;
      out.requests.insert(out.requests.end(), inner.requests.begin(), inner.requests.end());
    }
  } else {
    switch (entry.kind()) {
      case document::HistoryKind::LayerInserted:
      case document::HistoryKind::LayerRemoved:
      case document::HistoryKind::LayerStack:
      case document::HistoryKind::CanvasSnapshot:
      case document::HistoryKind::FillAndAdjustment:
      case document::HistoryKind::ColorizeHints:
        out.all_clones = true;
        break;
      default:
        break;
    }
  }
  return out;
}

void queue_clone_refreshes_from_history(AppState& app, const HistoryCloneRefreshes& refreshes) {
  for (const CloneRefreshRequest& r : refreshes.requests) {
    // A link the step removed leaves nothing to refresh.
    if (const document::Layer* l = clone_layer_by_id(app, r.clone_id); l && l->clone_link) {
      queue_clone_refresh(app, r.clone_id, r.dirty);
    }
  }
  if (refreshes.all_clones) queue_refresh_of_all_clones(app);
}

bool run_clone_refresh_pass(AppState& app) {
  document::CloneRefreshQueue& queue = app.clone_layers.pending;
  if (queue.empty()) return false;
  const std::shared_ptr<render::GpuTileDevice> store = app.canvas.tile_store.device;
  if (!store || app.canvas.tile_store.cpu_copies_only || store->device_health() || !app.gpu) return false;
  document::CloneRefreshQueue taken = std::exchange(queue, {});
  if (in_animation_workspace(app) || !app.documents.document) return false;
  const std::uint32_t tile_count =
      document::clone_canvas_tile_count(app.documents.canvas_width, app.documents.canvas_height);
  std::vector<std::pair<std::uint64_t, document::CloneDirtyTiles>> entries(taken.begin(), taken.end());
  bool changed = false;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const std::uint64_t clone_id = entries[e].first;
    document::Layer* clone = clone_layer_by_id(app, clone_id);
    if (!clone || !clone->clone_link) continue;
    const document::CloneSource link = *clone->clone_link;
    const document::Layer* source = clone_layer_by_id(app, link.source_id);
    if (!source || !document::is_plain_pixel_layer(*source)) {
      drop_unusable_link(app, *clone);
      continue;
    }
    const std::vector<std::uint64_t> dests = document::clone_destination_tiles(
        entries[e].second, link.dx, link.dy, app.documents.canvas_width, app.documents.canvas_height);
    if (dests.empty()) continue;
    auto tiles = copy_clone_tiles(app, *store, *source, link, dests);
    if (!tiles) {
      // Retried on a later pass, nothing shown.
      for (std::size_t k = e; k < entries.size(); ++k) {
        document::merge_clone_refresh(queue, entries[k].first, std::move(entries[k].second), tile_count);
      }
      return changed;
    }
    for (auto& [index, tile] : *tiles) {
      if (index < clone->pixels.slots.size()) document::put_grid_tile(clone->pixels, index, std::move(tile));
    }
    render::mark_layer_tiles_dirty(app.canvas.invalidation.layer_changed_tiles,
                                   render::CanvasSize{app.documents.canvas_width, app.documents.canvas_height},
                                   clone_id, dests);
    render::mark_canvas_tiles_dirty(app.canvas.invalidation, dests);
    if (clone->effects) default_layer_change_services().queue_layer_effects_refresh(app, clone_id);
    changed = true;
  }
  if (changed) app.frame.redraw_requested = true;
  return changed;
}

}  // namespace tamsel::app
