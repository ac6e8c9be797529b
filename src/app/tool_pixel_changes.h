#pragma once
// What every tool or command that changed a layer's pixels tells the rest of
// the program: the changed tiles of the layer (thumbnails and dependent
// caches read them), the timelapse and autosave marks, and the layers that
// follow the changed one (generated effect layers, clones, dependent caches,
// the animation cel's thumbnail). The followers belong to subsystems that are
// reached through `LayerChangeServices`, whose defaults do nothing.
//
// Calling order: change the tiles, record history, notify, then invalidate
// the canvas.
//
// Threads: UI thread only.

#include <cstdint>
#include <span>

#include "common/result.h"
#include "paint/tile_scratch.h"
#include "render/layer_readback.h"

namespace tamsel::app {

struct AppState;

class LayerChangeServices {
 public:
  virtual ~LayerChangeServices() = default;
  virtual void queue_layer_effects_refresh(AppState&, std::uint64_t /*layer_id*/) {}
  virtual void make_generated_layer_independent(AppState&, std::uint64_t /*layer_id*/) {}
  virtual void detach_generated_layer_from_owner(AppState&, std::uint64_t /*layer_id*/,
                                                 std::uint64_t /*extra_layer_id*/) {}
  virtual void update_clones_of_source_layer(AppState&, std::uint64_t /*layer_id*/,
                                             std::span<const std::uint64_t> /*tiles*/) {}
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

// Reads the listed tiles of layer `layer_index` into `work` as the Blur and
// Heal tools average them: straight sRGB colour premultiplied again in gamma
// space (each colour byte = (c x a + 127) / 255). A tile the layer does not
// hold (or an index past the last layer) reads as zeros. Fails with the tile
// store's error (tiles of earlier batches stay written), or when a tile of
// `work` cannot be allocated.
Status read_layer_tiles_gamma_premultiplied(render::TileReader& reader, std::span<const document::Layer> layers,
                                            std::uint64_t layer_index, std::span<const std::uint64_t> tiles,
                                            paint::RgbaTileScratch& work);

}  // namespace tamsel::app
