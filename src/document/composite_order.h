#pragma once
// The layer tree made explicit: rows for the layers panel (top of the stack
// first, with an opening and a closing row per folder), the composite order for
// the renderer (bottom first, each folder marked pass-through or isolated), and
// the first live filter layer that sizes the margin of dirty regions.
// Pure functions of the document; UI thread (or any thread holding a copy).

#include <cstdint>
#include <optional>
#include <vector>

#include "document/adjustment_params.h"
#include "document/document.h"

namespace tamsel::document {

enum class TreeRowKind : uint8_t { layer = 0, folder_open = 1, folder_close = 2 };

struct LayerTreeEntry {
  TreeRowKind kind = TreeRowKind::layer;
  uint8_t depth = 0;
  uint64_t id = 0;  // layer index for a layer row, folder id for a folder row
  uint64_t first_layer = 0, last_layer = 0;  // folder opening rows only
  uint64_t reserved = 0;
  friend bool operator==(const LayerTreeEntry&, const LayerTreeEntry&) = default;
};

enum class CompositeKind : uint8_t { layer = 0, folder_begin = 1, folder_end = 2 };

struct CompositeOrderEntry {
  CompositeKind kind = CompositeKind::layer;
  uint64_t layer_index = 0;
  uint64_t folder_id = 0;
  uint64_t folder_index = 0;
  bool visible = false;
  bool pass_through = false;
  bool pass_through_isolated = false;
  uint64_t isolation_depth = 0;
  friend bool operator==(const CompositeOrderEntry&, const CompositeOrderEntry&) = default;
};

struct LiveFilterHit {
  std::size_t position = 0;  // in the composite order
  std::size_t layer_index = 0;
  uint32_t margin = 0;
  AdjustmentParams params;
};

// The folders on a layer's path, outermost first (empty at the top level).
std::vector<uint64_t> layer_folder_path(const Document& doc, const Layer& layer);

std::vector<LayerTreeEntry> flatten_layer_tree(const Document& doc);
std::vector<CompositeOrderEntry> build_composite_order(const Document& doc);
std::optional<LiveFilterHit> first_live_filter_layer(const std::vector<Layer>& layers,
                                                     const std::vector<CompositeOrderEntry>& order);

}  // namespace tamsel::document
