#pragma once
// Fill Selection (the edit command and its shortcut): the pixel selection of
// the active layer, or of its mask while the mask is being edited, takes the
// foreground colour as one stroke with one history entry. Each pixel takes
// the colour by its selection byte (255 wholly, 0 not at all, between them
// in part), so a soft or round selection fills its own shape, not its
// bounding box.
//
// And the reference layer: the Fill tool, the Magic Wand and Enclose and
// Fill read the lines of the layer marked as the reference layer instead of
// the active layer's.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/layer_readback.h"

namespace tamsel::app {

struct AppState;
class ToolPressServices;

void fill_selection(AppState& app);
// The same with the animation's frame services (key transforms, drawing on a held frame).
void fill_selection(AppState& app, ToolPressServices& services);

// The pixels (RGBA8 of the canvas size, as the layer stores them) of the
// lowest visible layer marked as the reference layer; none without such a
// layer or when its read fails (the callers then read the active layer).
std::shared_ptr<const std::vector<std::uint8_t>> reference_layer_pixels(AppState& app);
std::shared_ptr<const std::vector<std::uint8_t>> reference_layer_pixels(AppState& app, render::TileReader& reader);

}  // namespace tamsel::app
