#pragma once
// What every tool or command that changed a layer's pixels tells the rest of
// the program: the changed tiles of the layer (thumbnails and dependent
// caches read them), the timelapse and autosave marks, and the layers that
// follow the changed one (generated effect layers, clones, dependent caches,
// the animation cel's thumbnail). The followers belong to subsystems that are
// reached through `LayerChangeServices`, whose defaults do nothing except for
// the clones, which queue their refresh.
//
// Calling order: change the tiles, record history, notify, then invalidate
// the canvas.
//
// Threads: UI thread only.

#include <cstdint>
#include <span>

namespace tamsel::app {

struct AppState;

class LayerChangeServices {
 public:
  virtual ~LayerChangeServices() = default;
  // Queues the owner for the effects refresh pass, pixels changed.
  virtual void queue_layer_effects_refresh(AppState& app, std::uint64_t layer_id);
  // A hand-edited generated effect layer leaves its owner's binding (effect_bundles.h).
  virtual void make_generated_layer_independent(AppState& app, std::uint64_t layer_id);
  virtual void detach_generated_layer_from_owner(AppState&, std::uint64_t /*layer_id*/,
                                                 std::uint64_t /*extra_layer_id*/) {}
  virtual void update_clones_of_source_layer(AppState& app, std::uint64_t layer_id,
                                             std::span<const std::uint64_t> tiles);
  virtual void invalidate_dependent_layer_caches(AppState&, std::uint64_t /*layer_id*/) {}
  // The Animation workspace's cel of the layer at the current frame.
  virtual void refresh_current_cel_thumbnail(AppState&, std::uint64_t /*layer_id*/) {}
};

LayerChangeServices& default_layer_change_services();

// The kind tools and commands pass; kind 0 and others come from the edit
// commands that know the layer's role.
inline constexpr std::uint64_t kToolPixelChange = 2;

// Every layer of the open document counts as wholly changed.
void mark_all_layers_changed(AppState& app);

void notify_layer_pixels_changed(AppState& app, LayerChangeServices& services, std::uint64_t layer_id,
                                 std::span<const std::uint64_t> tiles, bool skip_dependents, std::uint64_t kind,
                                 std::uint64_t extra_layer_id);

// The same for the active layer, its dependents left alone.
void notify_active_layer_pixels_changed(AppState& app, LayerChangeServices& services,
                                        std::span<const std::uint64_t> tiles);

}  // namespace tamsel::app
