#pragma once
// Putting a layer's new pixels back into its tiles: commands that compute a
// layer's result as one canvas-sized image (merging, rasterizing, applying a
// mask, redrawing a fill layer, applying a filter) turn it into new GPU tiles,
// swap them in with undo, and tell the layers that follow it. Cancelled or
// applied previews put packed tile snapshots back the same way.
//
// Images are W x H x 4 bytes of stored tile values (see render/image_tiles.h);
// an image of any other length is refused before anything is made.
//
// UI thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "document/tile_snapshots.h"
#include "render/gpu_tile_device.h"
#include "render/image_tiles.h"

namespace tamsel::app {

struct AppState;
class LayerChangeServices;

// The open document's canvas tile indices 0 .. tile count - 1.
std::vector<std::uint64_t> all_canvas_tile_indices(const AppState& app);

// New tiles for the listed indices from the image (one replacement per index,
// in order); touches no layer. Fails without a document or tile store, with
// an image of the wrong length, or with the tile store's error.
Result<std::vector<render::TileReplacement>> render_to_new_tile_grid(AppState& app,
                                                                     std::span<const std::uint8_t> image,
                                                                     std::span<const std::uint64_t> indices);

// Swaps the replacements into the layer with that id (first from the bottom),
// keeping its occupancy; indices outside its grid are skipped. Then the
// revision rises by one and the dirty tiles (those inside the canvas) are
// marked. An unknown id changes nothing.
void replace_layer_tiles(AppState& app, std::uint64_t layer_id, std::vector<render::TileReplacement> replacements,
                         std::span<const std::uint64_t> dirty);

// Ends a pixel operation whose new tiles were prepared (render::
// prepare_tile_copies): the copies' previous tiles become one layer-tiles
// history entry (joining an open history group), then their replacements are
// swapped into the layer with that id (`replace_layer_tiles` with `tiles` as
// the dirty list). History first, so a swap never happens without its undo
// state. Telling the layer's dependants is the caller's.
void record_tile_replacement(AppState& app, std::uint64_t layer_id, render::TileCopies copies,
                             std::span<const std::uint64_t> tiles);

// The whole operation: the layer's every tile from the image, its old tiles in
// one layer-tiles history entry, the swap, and the dependants told (a
// generated effect layer becomes an ordinary layer). A layer shared by
// ambiguous effect owners (the services refuse it after their notice), or an
// unknown id, is success without a change. A failed upload or snapshot
// changes nothing and records nothing.
Status replace_layer_pixels_from_render(AppState& app, LayerChangeServices& services, std::uint64_t layer_id,
                                        std::span<const std::uint8_t> image);

// Puts the snapshots back into the layer (no history entry: callers record
// their own); indices outside its grid are skipped, and the revision rises and
// the snapshots' tiles are marked dirty. An unknown id changes nothing.
void restore_layer_tiles_from_snapshots(AppState& app, std::uint64_t layer_id,
                                        const document::TileSnapshotList& snapshots);

}  // namespace tamsel::app
