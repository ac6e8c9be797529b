#include "app/colorize_work.h"

#include <algorithm>
#include <utility>

#include "app/app_state.h"
#include "app/clone_layers.h"
#include "app/layer_effects_session.h"
#include "app/notice.h"
#include "document/edit_history.h"
#include "paint/colorize_solver.h"
#include "paint/filter_tiles.h"
#include "render/canvas_invalidation.h"
#include "render/colorize_dependents.h"
#include "render/document_lookups.h"
#include "render/layer_readback.h"

namespace tamsel::app {

namespace {

bool colorize_in_animation(const AppState& app) {
  return app.shell.workspace_mode == ui::WorkspaceMode::animation;
}

document::Layer* colorize_layer_with_id(document::Document& doc, std::uint64_t id) {
  for (document::Layer& l : doc.layers) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

// The line layer stops being there: the Colorize layer keeps the colours it
// shows as an ordinary raster layer, a change the undo history does not hold.
void release_colorize_layer(AppState& app, document::Layer& layer) {
  layer.colorize.reset();
  document::Document& doc = *app.documents.document;
  doc.revision += 1;
  document::record_change_without_undo(app.documents.history);
  app.documents.modified = true;
  set_notice(app, "Colorize hints removed",
             "'" + layer.name +
                 "' solved over a line layer that is no longer there, so it keeps the color it shows as an "
                 "ordinary raster layer.");
}

// Every tile slot of the layer replaced by the solved colours.
void write_colorize_result(AppState& app, std::uint64_t layer_id, std::span<const std::uint8_t> result) {
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  const std::vector<std::uint64_t> all = paint::all_canvas_tiles(w, h);
  auto tiles = paint::cut_layer_tiles(*app.canvas.tile_store.device, result, w, h, all);
  document::Document& doc = *app.documents.document;
  document::Layer* layer = colorize_layer_with_id(doc, layer_id);
  if (!layer) return;
  for (auto& [index, tile] : tiles) {
    if (index < layer->pixels.slots.size()) (void)document::put_grid_tile(layer->pixels, index, std::move(tile));
  }
  const render::CanvasSize canvas{w, h};
  render::mark_layer_tiles_dirty(app.canvas.invalidation.layer_changed_tiles, canvas, layer_id, all);
  render::mark_canvas_tiles_dirty(app.canvas.invalidation, all);
  app.frame.redraw_requested = true;

  ColorizeFollowerServices& followers = colorize_followers(app);
  for (const std::uint64_t clone : render::clone_layers_of_source(doc.layers, layer_id)) {
    followers.queue_whole_clone_refresh(app, clone);
  }
  if (layer->effects) followers.queue_layer_effects_refresh(app, layer_id);
}

// One id of the Colorize pass; true when the layer was solved or released.
bool solve_one_colorize_layer(AppState& app, std::uint64_t id, std::vector<std::uint64_t>& retry) {
  document::Document& doc = *app.documents.document;
  document::Layer* layer = colorize_layer_with_id(doc, id);
  if (!layer || !layer->colorize) return false;
  const document::ColorizeSettings settings = *layer->colorize;
  const std::string name = layer->name;

  const std::uint64_t n = std::uint64_t{app.documents.canvas_width} * app.documents.canvas_height;
  if (n > kMaxColorizePixels) {
    set_notice(app, "Colorize needs more memory",
               "Solving '" + name + "' needs " + colorize_memory_text(n) +
                   " of temporary memory, more than the 4096 MiB Tamsel can safely use right now, so its colors "
                   "were not updated. Close other documents or use a smaller canvas, then change a hint or the lines "
                   "to solve again.");
    return false;
  }

  std::optional<std::size_t> line_index;
  for (std::size_t i = 0; i < doc.layers.size(); ++i) {
    if (doc.layers[i].id == settings.source_layer_id && !doc.layers[i].colorize) {
      line_index = i;
      break;
    }
  }
  if (!line_index) {
    release_colorize_layer(app, *layer);
    return true;
  }

  render::StoreTileReader reader(app.canvas.tile_store);
  auto line = render::read_layer_rgba(reader, doc.layers,
                                      render::CanvasSize{app.documents.canvas_width, app.documents.canvas_height},
                                      *line_index);
  if (!line.ok()) {
    retry.push_back(id);
    return false;
  }
  const std::vector<std::uint8_t> result =
      paint::solve_colorize(*line, app.documents.canvas_width, app.documents.canvas_height, settings);
  *line = {};
  write_colorize_result(app, id, result);
  return true;
}

// Takes the whole queue; true when any layer was solved or released.
bool run_colorize_pass(AppState& app) {
  std::unordered_set<std::uint64_t> taken = std::exchange(app.colorize.pending, {});
  if (taken.empty() || !app.documents.document || colorize_in_animation(app)) return false;
  // Sorted, so that notices come in the same order on every run.
  std::vector<std::uint64_t> ids(taken.begin(), taken.end());
  std::sort(ids.begin(), ids.end());
  std::vector<std::uint64_t> retry;
  bool worked = false;
  for (const std::uint64_t id : ids) worked = solve_one_colorize_layer(app, id, retry) || worked;
  app.colorize.pending.insert(retry.begin(), retry.end());
  return worked;
}

bool colorize_device_healthy(const AppState& app) {
  const auto& device = app.canvas.tile_store.device;
  return device && device->health().ok();
}

}  // namespace

bool ColorizeFollowerServices::refresh_queued_layer_effects(AppState& app) {
  const bool queued = !app.layer_effects.refresh_queue.empty();
  ::tamsel::app::refresh_queued_layer_effects(app);
  return queued;
}

bool ColorizeFollowerServices::run_clone_refresh_pass(AppState& app) { return ::tamsel::app::run_clone_refresh_pass(app); }

void ColorizeFollowerServices::queue_whole_clone_refresh(AppState& app, std::uint64_t clone_id) {
  queue_clone_refresh(app, clone_id, document::CloneDirtyTiles::all());
}

void ColorizeFollowerServices::queue_layer_effects_refresh(AppState& app, std::uint64_t layer_id) {
  ::tamsel::app::queue_layer_effects_refresh(app, layer_id, true);
}

ColorizeFollowerServices& colorize_followers(AppState& app) {
  static ColorizeFollowerServices none;
  return app.colorize.followers ? *app.colorize.followers : none;
}

std::string colorize_memory_text(std::uint64_t pixels) {
  if (pixels >= (std::uint64_t{1} << 61)) return "more";
  return "about " + std::to_string((pixels + 131'071) / 131'072) + " MiB";
}

void solve_pending_colorize_layers(AppState& app) {
  ColorizeFollowerServices& followers = colorize_followers(app);
  for (int cycle = 0; cycle < kColorizeSolveCycles; ++cycle) {
    bool worked = false;
    if (colorize_device_healthy(app)) worked = run_colorize_pass(app);
    worked = followers.refresh_queued_layer_effects(app) || worked;
    if (colorize_device_healthy(app)) worked = followers.run_clone_refresh_pass(app) || worked;
    // A layer whose read-back failed is tried again in the next cycle.
    if (!worked && app.colorize.pending.empty()) return;
  }
}

void queue_colorize_solves(AppState& app, std::span<const std::uint64_t> layer_ids) {
  if (colorize_in_animation(app)) return;
  for (const std::uint64_t id : layer_ids) {
    app.colorize.pending.insert(id);
    app.frame.redraw_requested = true;
  }
}

void queue_all_colorize_solves(AppState& app) {
  if (!app.documents.document) return;
  std::vector<std::uint64_t> ids;
  for (const document::Layer& l : app.documents.document->layers) {
    if (l.colorize) ids.push_back(l.id);
  }
  queue_colorize_solves(app, ids);
}

void queue_dependent_colorize_solves(AppState& app, std::uint64_t layer_id) {
  if (!app.documents.document) return;
  queue_colorize_solves(app, render::colorize_layers_referencing(app.documents.document->layers, layer_id));
}

void flush_deferred_colorize_solve(AppState& app) {
  const std::optional<std::uint64_t> id = std::exchange(app.colorize.deferred_solve, std::nullopt);
  if (id) queue_colorize_solves(app, std::span(&*id, 1));
}

}  // namespace tamsel::app
