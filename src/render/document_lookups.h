#pragma once
// Read-only queries over the document where the canvas and its commands meet
// the layer model: the topmost vector object under a canvas point, the clone
// layers of a source and those an undo or redo must refresh, whether a tile of
// a flat image has any visible pixel, and a text layer's name from its text.
// None of them changes the document.
//
// Threads: UI thread (they read the live document).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "document/document.h"
#include "document/history_entry.h"
#include "document/layer_payloads.h"

namespace tamsel::render {

// ---- Vector pick

struct PickedObject {
  std::uint64_t layer_index = 0;  // in the document's layer list
  std::uint64_t object_id = 0;
  friend bool operator==(const PickedObject&, const PickedObject&) = default;
};

// An object-tree node as the pick reads it.
struct VectorNodeFlags {
  bool group = false;
  bool hidden = false;
  bool locked = false;
};

// A pickable leaf with its world transform (group transforms composed).
struct VectorPickLeaf {
  const document::VectorNode* node = nullptr;
  document::Affine2D world;
};

// Axis-aligned box: min x, min y, max x, max y.
using ObjectBounds = std::array<float, 4>;

// What the pick needs of the vector geometry and its object bounds cache.
class VectorPickServices {
 public:
  virtual ~VectorPickServices() = default;
  virtual VectorNodeFlags node_flags(const document::VectorNode& node) const = 0;
  // The pickable leaves under `nodes` in drawing order (hidden and locked
  // nodes skipped), each with `start` composed into its world transform.
  virtual std::vector<VectorPickLeaf> editable_node_leaves(std::span<const document::VectorNodeRef> nodes,
                                                           const document::Affine2D& start) const = 0;
  // The cached box of the object's geometry under `world` (computed and
  // stored when missing); the cache is held only for this call.
  virtual std::optional<ObjectBounds> cached_object_bounds(const document::VectorNode& object,
                                                           const document::Affine2D& world) = 0;
  // The precise test: the point lies within the stroke of the object's outline.
  virtual bool hit_test_vector_object(const document::VectorNode& object, const document::Affine2D& world,
                                      std::array<float, 2> point, float tolerance) = 0;
};

struct VectorPickScope {
  const document::Document& doc;
  // Group ids from the active layer's roots down to the isolated group; empty
  // when no group is isolated (then every layer is searched).
  std::span<const std::uint64_t> isolation_path;
  // Objects the tools exclude from picking (the one being edited, say).
  std::span<const std::uint64_t> excluded_ids;
};

// The topmost vector object under `point` (canvas pixels): layers top first,
// skipping locked and hidden ones; within a layer the leaves top first; a leaf
// is tested precisely only when the point lies in its box widened by `margin`
// (edges included). While a group is isolated only the active layer is
// searched, from that group; a path that no longer leads to a visible,
// unlocked group picks nothing.
std::optional<PickedObject> pick_vector_object_at(const VectorPickScope& scope, VectorPickServices& services,
                                                  std::array<float, 2> point, float margin, float tolerance);

// ---- Clone layers

// The ids of the layers whose clone link names `source_id`, in layer order.
std::vector<std::uint64_t> clone_layers_of_source(std::span<const document::Layer> layers, std::uint64_t source_id);

struct AllTiles {
  friend bool operator==(const AllTiles&, const AllTiles&) = default;
};
// Which tiles of a clone layer to bring up to date: all, or tile indices in
// the order collected (repeats kept).
using CloneRefreshTiles = std::variant<AllTiles, std::vector<std::uint64_t>>;

struct CloneRefresh {
  std::uint64_t layer_id = 0;
  CloneRefreshTiles tiles;
  friend bool operator==(const CloneRefresh&, const CloneRefresh&) = default;
};

// Adds to `out` the clone layers an applied history entry leaves stale: the
// clones of a layer whose tiles the entry restores (those tiles), a restored
// whole layer or a changed clone link that has a link (all tiles); groups are
// walked in order. An element already in `out` for the same layer is merged
// into (all stays all, lists are concatenated).
void collect_clone_refreshes(const document::HistoryEntry& entry, std::span<const document::Layer> layers,
                             std::vector<CloneRefresh>& out);

// ---- Flat images and text layers

// Whether tile `index` (row-major, `tiles_per_row` across) of an RGBA8 image
// of width x height holds a pixel whose alpha is not 0. Tiles below the image
// have none. A zero `tiles_per_row` or a slice too short for the tile's rows
// is a broken invariant.
bool tile_has_visible_pixels(std::span<const std::uint8_t> rgba, std::uint64_t index, std::uint64_t width,
                             std::uint64_t height, std::uint64_t tiles_per_row);

// The text's first line, trimmed of white space, cut to 20 characters (with
// "…" appended when longer); "Text" when nothing is left.
std::string text_layer_name_from_text(std::string_view text);

}  // namespace tamsel::render
