#pragma once
// Merge Down and Merge Visible: the layers taking part are composed alone
// through the canvas renderer (on a copy of the document, so nothing of the
// document is flipped and restored), the image becomes the target layer's new
// tiles, the target loses what could no longer describe the merged picture
// (strokes, fill and adjustment settings, clone link, Colorize settings,
// editable transform, blend mode and opacity) and the merged-away layers are
// removed; all of it is one undo step. Both refuse, with a notice naming the
// remedy, whatever would not keep the picture or would break a live-effect
// bundle.
//
// UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "render/isolated_render.h"

namespace tamsel::document {
struct Layer;
}

namespace tamsel::app {

struct AppState;

// The composite of an isolation request as W x H x 4 stored tile values,
// after the queued fills ran; none when there is no GPU canvas or the render
// or read-back failed. The canvas is invalidated afterwards.
std::optional<std::vector<std::uint8_t>> render_isolated_layers(AppState& app, const render::IsolationRequest& request);

// The listed layers alone, without the paper, with the folders enclosing the
// target drawn neutral (no mask, Normal, opacity 1): the layers' own composite,
// which the target then carries at its place where its folders apply again.
std::optional<std::vector<std::uint8_t>> render_layers_for_merge(AppState& app, std::span<const std::size_t> indices,
                                                                 std::size_t target);

// Records the layer's attributes, then sets its blend mode to Normal and its
// opacity to 1.
void reset_merged_layer_blend(AppState& app, std::uint64_t layer_id);

// A merge cannot bake into a layer with an enabled mask, clipping, text,
// vector objects or live effects.
bool refuses_merge_target(const document::Layer& layer);

void merge_down(AppState& app);
void merge_visible(AppState& app);

// Takes a generated layer's source out with undo (inside the caller's group):
// its fill settings and adjustment (an adjustment layer's blend mode becomes
// Normal first) and its Colorize settings. True when Colorize settings went.
bool strip_generated_layer_content(AppState& app, std::uint64_t layer_id);

// Rasterize Layer: a clone layer's link is broken; a fill or Colorize layer
// keeps its pixels and loses its source, as one undo step. Adjustment layers
// with parameters are not baked yet and are left as they are.
void rasterize_layer(AppState& app);

}  // namespace tamsel::app
