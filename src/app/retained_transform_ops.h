#pragma once
// The retained transform a committed Transform or Mesh Warp leaves on a plain
// raster layer, and the commands that act on it: keeping it (within its
// budget), forgetting it silently (merges) or with a canvas notice (bake,
// Rasterize Transform), and Edit Transform, which puts the layer back as it
// stood just before the commit and re-opens the operation.
//
// Every change of a layer's record is a retained-transform history entry, so
// undo brings a forgotten record back.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "document/layer_payloads.h"

namespace tamsel::app {

struct AppState;

// The lifted pixels as `pack_rgba8_image` packs them and where they sat.
struct RetainedSource {
  std::vector<std::uint8_t> packed_pixels;
  std::array<std::uint32_t, 4> rect{};  // x, y, width, height
};

// Called by a Transform or Mesh Warp commit for each committed layer, after
// its new pixels are in place and inside the commit's history group. The
// layer (a plain pixel layer without live effects) keeps a record of the
// inputs and a fingerprint of its tiles at the footprint now; over the
// budget it keeps none and a canvas notice says Edit Transform will not
// offer it. An unknown or unsuitable layer, or tiles that cannot be read,
// change nothing.
void retain_layer_transform(AppState& app, std::uint64_t layer_id, RetainedSource source,
                            std::vector<std::pair<std::uint64_t, std::optional<std::vector<std::uint8_t>>>> original_tiles,
                            std::variant<document::RetainedAffineParams, document::RetainedWarpParams> params);

// Forgets the layer's record with a history entry and no word (merges).
void drop_retained_transform(AppState& app, std::uint64_t layer_id);

// Forgets the layer's record with a history entry (when it had one), then
// the long canvas notice "Transform rasterized" with `body`.
void bake_retained_transform(AppState& app, std::uint64_t layer_id, std::string_view body);

// Edit Transform is available: a document open, no Transform or Mesh Warp
// session, and an unlocked plain pixel layer above the bottom one, active,
// with a record.
bool can_edit_retained_transform(const AppState& app);

// Rasterize Transform: the active layer's record is baked.
void rasterize_retained_transform(AppState& app);

// Edit Transform.
void edit_retained_transform(AppState& app);

}  // namespace tamsel::app
