#pragma once
// Paste and Paste as New Layer: the pixel clipboard (pixel_clipboard.h) back
// into the document. The image is staged into the live stroke overlay (the
// canvas-sized buffer and texture the raster tools draw their live result
// into) at the position it was copied from, or centred when it no longer
// fits, and drawn on the GPU into new copies of the 256-pixel tiles it
// touches. Paste onto a plain pixel layer is one tile-replacement undo step;
// anything else becomes new layers, added all together or not at all, as one
// undo step that also restores the active layer and selected layers.
//
// UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "render/image_tiles.h"

namespace tamsel::app {

struct AppState;

// The Paste command: onto the active layer when it is a plain pixel layer
// other than the bottom one, else as new layers.
void paste_onto_active_layer(AppState& app);
// The Paste as New Layer command: one layer "Pasted", or one layer per copied
// layer named after it.
void paste_as_new_layer(AppState& app);

// Writes the image into the overlay at (x, y), or centred when it does not
// fit the canvas, cut at the canvas edges; pixels without alpha stay clear.
// The canvas tile indices it touches; none without a document or overlay.
std::optional<std::vector<std::uint64_t>> stage_image_at(AppState& app, std::uint64_t x, std::uint64_t y,
                                                         std::uint64_t width, std::uint64_t height,
                                                         std::span<const std::uint8_t> pixels);
// The same for the pixel clipboard's image at its position.
std::optional<std::vector<std::uint64_t>> stage_clipboard_image(AppState& app);
// New tiles holding the staged pixels at the listed indices (nothing else of
// the document is read or changed).
Result<std::vector<render::TileReplacement>> render_staged_tiles(AppState& app,
                                                                 std::span<const std::uint64_t> indices);
// Draws the pixel clipboard's image over the layer's tiles, as one
// tile-replacement undo step; an unknown layer changes nothing.
Status paste_into_layer(AppState& app, std::uint64_t layer_id);

}  // namespace tamsel::app
