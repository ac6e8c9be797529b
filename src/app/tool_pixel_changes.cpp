#include "app/tool_pixel_changes.h"

#include "app/app_state.h"
#include "app/clone_layers.h"
#include "app/effect_bundles.h"
#include "app/layer_effects_session.h"
#include "common/panic.h"

namespace tamsel::app {

void LayerChangeServices::update_clones_of_source_layer(AppState& app, std::uint64_t layer_id,
                                                        std::span<const std::uint64_t> tiles) {
  app::update_clones_of_source_layer(app, layer_id, tiles);
}

void LayerChangeServices::make_generated_layer_independent(AppState& app, std::uint64_t layer_id) {
  ::tamsel::app::make_generated_layer_independent(app, layer_id);
}

void LayerChangeServices::queue_layer_effects_refresh(AppState& app, std::uint64_t layer_id) {
  ::tamsel::app::queue_layer_effects_refresh(app, layer_id, true);
}

LayerChangeServices& default_layer_change_services() {
  static LayerChangeServices services;
  return services;
}

void mark_all_layers_changed(AppState& app) {
  if (!app.documents.document) return;
  for (const document::Layer& layer : app.documents.document->layers) {
    app.canvas.invalidation.layer_changed_tiles[layer.id] = render::WholeLayer{};
  }
}

void notify_layer_pixels_changed(AppState& app, LayerChangeServices& services, std::uint64_t layer_id,
                                 std::span<const std::uint64_t> tiles, bool skip_dependents, std::uint64_t kind,
                                 std::uint64_t extra_layer_id) {
  render::CanvasInvalidation& inv = app.canvas.invalidation;
  inv.timelapse_layers_changed = true;
  inv.last_edit_time = app.clock->now();
  render::mark_layer_tiles_dirty(inv.layer_changed_tiles,
                                 render::CanvasSize{app.documents.canvas_width, app.documents.canvas_height}, layer_id,
                                 tiles);
  if (!skip_dependents) {
    if (kind == 0) {
      services.queue_layer_effects_refresh(app, layer_id);
    } else if (kind == kToolPixelChange) {
      services.make_generated_layer_independent(app, layer_id);
      services.queue_layer_effects_refresh(app, layer_id);
    } else {
      services.detach_generated_layer_from_owner(app, layer_id, extra_layer_id);
    }
    services.update_clones_of_source_layer(app, layer_id, tiles);
    queue_dependent_colorize_solves(app, layer_id);
    services.invalidate_dependent_layer_caches(app, layer_id);
  }
  if (app.shell.workspace_mode == ui::WorkspaceMode::animation) services.refresh_current_cel_thumbnail(app, layer_id);
}

void notify_active_layer_pixels_changed(AppState& app, LayerChangeServices& services,
                                        std::span<const std::uint64_t> tiles) {
  const auto& doc = app.documents.document;
  if (!doc || doc->active_layer >= doc->layers.size()) panic("active layer inside the layer list");
  notify_layer_pixels_changed(app, services, doc->layers[doc->active_layer].id, tiles, true, kToolPixelChange, 0);
}

}  // namespace tamsel::app
