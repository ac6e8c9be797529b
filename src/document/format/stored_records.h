#pragma once
// Stored forms of the pixel records: what the native format writes for a
// raster layer, a mask and an animation cel. These are file records, not the
// document model; the model's builder and loader convert to and from them.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "document/format/record_codec.h"

namespace tamsel::format {

// One entry per 256x256 tile slot of the canvas, row-major; an absent entry is
// an empty slot, a present one the tile's packed bytes.
using TileList = std::vector<std::optional<Bytes>>;

struct LayerData {
  uint64_t id = 0;
  std::string name;
  uint32_t blend_mode = 0;
  float opacity = 1.0f;
  bool visible = true;
  TileList tiles;

  static constexpr const char* wire_name = "LayerData";
  static constexpr auto wire_fields() {
    return std::tuple{field(&LayerData::id, "id"), field(&LayerData::name, "name"),
                      field(&LayerData::blend_mode, "blend_mode"),
                      field(&LayerData::opacity, "opacity"), field(&LayerData::visible, "visible"),
                      field(&LayerData::tiles, "tiles")};
  }
};

struct MaskData {
  uint64_t id = 0;
  bool enabled = true;
  TileList tiles;

  static constexpr const char* wire_name = "MaskData";
  static constexpr auto wire_fields() {
    return std::tuple{field(&MaskData::id, "id"), field(&MaskData::enabled, "enabled"),
                      field(&MaskData::tiles, "tiles")};
  }
};

struct CelData {
  uint64_t id = 0;
  TileList tiles;

  static constexpr const char* wire_name = "CelData";
  static constexpr auto wire_fields() {
    return std::tuple{field(&CelData::id, "id"), field(&CelData::tiles, "tiles")};
  }
};

// The saved undo history: three kinds of step have a stored form.
struct TilesChanged {
  uint64_t layer_id = 0;
  std::vector<std::pair<uint64_t, std::optional<Bytes>>> tiles;  // (slot, content to put back)
  static constexpr const char* wire_name = "SavedEdit::TilesChanged";
  static constexpr auto wire_fields() {
    return std::tuple{field(&TilesChanged::layer_id, "layer_id"),
                      field(&TilesChanged::tiles, "tiles")};
  }
};

struct LayerAdded {
  uint64_t layer_index = 0;
  static constexpr const char* wire_name = "SavedEdit::LayerAdded";
  static constexpr auto wire_fields() {
    return std::tuple{field(&LayerAdded::layer_index, "layer_index")};
  }
};

struct LayerRemoved {
  uint64_t layer_index = 0;
  LayerData layer;
  static constexpr const char* wire_name = "SavedEdit::LayerRemoved";
  static constexpr auto wire_fields() {
    return std::tuple{field(&LayerRemoved::layer_index, "layer_index"),
                      field(&LayerRemoved::layer, "layer")};
  }
};

using SavedEdit = std::variant<TilesChanged, LayerAdded, LayerRemoved>;

struct SavedHistory {
  std::vector<SavedEdit> undo_edits;  // bottom first
  std::vector<SavedEdit> redo_edits;
  static constexpr const char* wire_name = "SavedHistory";
  static constexpr auto wire_fields() {
    return std::tuple{field(&SavedHistory::undo_edits, "undo_edits"),
                      field(&SavedHistory::redo_edits, "redo_edits")};
  }
};

// Number of tile slots of a canvas: ceil(w/256) * ceil(h/256).
constexpr uint64_t tile_slot_count(uint32_t width, uint32_t height) {
  return ((uint64_t{width} + 255) / 256) * ((uint64_t{height} + 255) / 256);
}

}  // namespace tamsel::format
