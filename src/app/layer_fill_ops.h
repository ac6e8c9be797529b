#pragma once
// Fill layers (a solid colour, a gradient or a tiled pattern drawn over the
// canvas from the layer's own settings), adjustment layers and the Color
// Lookup file load. Creating a layer records one undo step; adjustment edits
// coalesce while the same layer is dragged; live fill edits are not undoable
// (they mark the history irreversible instead).
//
// UI thread only.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "common/result.h"
#include "document/adjustment_params.h"
#include "document/layer_payloads.h"
#include "document/tile_grid.h"

namespace tamsel::app {

struct AppState;
struct OperationHandler;

// The Color Lookup file limit (64 MiB).
inline constexpr std::uint64_t kColorLookupFileLimit = 67'108'864;

// Whether a layer-creating command may go on, after the commit of whatever
// is pending; false (nothing done) without a document, while a live preview,
// a canvas edit, a stroke or a selection gesture is pending.
bool prepare_layer_command(AppState& app);

// The slots take the place of the layer's tiles (by id; nothing when it is
// gone); the canvas and the layers that follow this one are told.
void put_layer_slots(AppState& app, std::uint64_t layer_id, document::TileSlots slots);

// Commands 102 and 103.
void new_fill_layer(AppState& app, document::FillLayerSettings settings);
// Renders the settings into the active fill layer and keeps them; false
// (nothing changed) when the active layer is not a fill layer.
bool apply_fill_settings_to_active_layer(AppState& app, document::FillLayerSettings settings);
// Commands 108 to 111 on the active fill layer.
void set_fill_color(AppState& app, document::Rgba8 color);
void set_fill_gradient(AppState& app, std::uint8_t shape, std::uint8_t dither, document::GradientRamp stops);
void set_fill_gradient_direction(AppState& app, std::uint8_t direction);
void set_fill_pattern_placement(AppState& app, double scale, double offset_x, double offset_y);

// Commands 104 and 105.
void new_adjustment_layer(AppState& app, document::AdjustmentParams params);
void set_adjustment_params(AppState& app, document::AdjustmentParams params);

// A Color Lookup file's bytes: only a regular file is read, opened without
// blocking, so a FIFO or a device never holds the caller. Errors: the
// system's text, or "the file is larger than Tamsel's 64 MiB Color Lookup
// limit".
Result<std::vector<std::uint8_t>> read_color_lookup_file(const std::filesystem::path& path);
// Command 106: a new table for the active Color Lookup layer.
void load_color_lookup_file(AppState& app);

// The handlers of the fill, adjustment and Color Lookup commands.
std::span<const OperationHandler> fill_and_adjustment_operations();

}  // namespace tamsel::app
