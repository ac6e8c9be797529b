#pragma once
// Colorize layers to and from their stored rows. A row carries the output
// layer's id, its line layer's id, the hints, and three settings: the "Lines
// stop color" byte (stored as it is), the drop-leaks amount (optional) and
// the open-paper level (optional; absent means 16, the level every Colorize
// layer is made with). The wall level is not stored: the Colorize tool sets
// it to 64 with every change of "Lines stop color", so it is 64 on load.
//
// Threading: the document's thread on save, the reader's thread on load.

#include <cstdint>
#include <string>
#include <vector>

#include "document/edit_history.h"
#include "document/format/doc_records.h"
#include "document/format/layer_records.h"
#include "document/layer.h"

namespace tamsel::format {

inline constexpr uint8_t kStoredColorizeWallLevel = 64;
inline constexpr uint8_t kDefaultColorizeOpenLevel = 16;

// The stored row of a layer's Colorize settings.
ColorizeLayerData colorize_record_from_settings(uint64_t layer_id, const document::ColorizeSettings& settings);

// Stored rows checked against the loaded layers (live or kept by the
// history): each row that passes installs its settings, with its hints
// clipped to the canvas, on its output layer; a row that does not leaves the
// layer a plain pixel layer with its pixels, and adds a warning, except a row
// whose line layer id is not borne by exactly one layer, which goes silently.
void validate_colorize_layers(std::vector<document::Layer>& layers, document::EditHistory& history,
                              const LayerIdIndex& index, std::vector<ColorizeLayerData>&& records,
                              uint32_t canvas_width, uint32_t canvas_height, std::vector<std::string>& warnings);

}  // namespace tamsel::format
