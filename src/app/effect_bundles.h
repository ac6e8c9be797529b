#pragma once
// Live-effect bundles: an owner (a layer with live effects) and the generated
// effect layers its output list names. Structure commands keep a bundle
// whole, refuse one whose binding is damaged or ambiguous, or end the
// binding with undo when a command takes part of it away. Ending a binding
// changes no pixels: the generated layers stay as ordinary raster layers and
// the owner's attribute entry brings the binding back on undo.
//
// Lookups go by id: the layer with an id is the first one from the bottom.
//
// UI thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/layer.h"
#include "document/layer_snapshots.h"

namespace tamsel::app {

struct AppState;

struct BundleMember {
  std::size_t index = 0;
  std::uint64_t id = 0;
  friend bool operator==(const BundleMember&, const BundleMember&) = default;
};

// The members by ascending index, or the text of why the bundle is refused.
struct LiveEffectBundle {
  std::vector<BundleMember> members;
  std::optional<std::string> refusal;
};

// The owners whose bundles a set of layers splits, or the first refusal met.
struct SplitBundleOwners {
  std::vector<std::uint64_t> owners;
  std::optional<std::string> refusal;
};

inline constexpr const char* kLiveEffectsRasterizedTitle = "Live effects rasterized";
inline constexpr const char* kAmbiguousOwnersBody = "This generated effect layer is shared by ambiguous owners.";

// No text, strokes, vector objects, fill, adjustment, clone link or Colorize
// settings (a mask does not matter).
bool is_raster_only_layer(const document::Layer& layer);

// The layer is an owner, or some owner lists its id.
bool is_in_live_effect_bundle(std::span<const document::Layer> layers, std::uint64_t id);
// The bundle of the layer at `index`; a layer without effects is a bundle of one.
LiveEffectBundle collect_live_effect_bundle(std::span<const document::Layer> layers, std::size_t index);
// As above, and the members must be consecutive and in the owner's folder.
LiveEffectBundle duplicate_bundle_plan(std::span<const document::Layer> layers, std::size_t index);
// Owners (bottom first) with some but not all of their bundle among `ids`.
SplitBundleOwners find_split_bundle_owners(std::span<const document::Layer> layers,
                                           const std::unordered_set<std::uint64_t>& ids);

// The indices of the owners (bottom first) whose live effects list the layer
// as a generated output.
std::vector<std::size_t> generated_layer_owners(std::span<const document::Layer> layers, std::uint64_t id);
// True when the caller may edit the layer; false after a notice when two
// owners list it. A queued effects refresh of its owner runs first, so the
// edit starts from the current generated pixels.
bool refuse_ambiguous_effect_owner(AppState& app, std::uint64_t layer_id);
// After a generated layer's pixels were edited by hand: its owner's binding
// ends, undone in one step with the edit.
void make_generated_layer_independent(AppState& app, std::uint64_t layer_id);
// Ends the owner's binding with a `LayerAttributes` entry. `fold`: the entry
// joins the newest entry (or the open group's) that touched the generated
// layer, so the edit and the detach undo together.
void detach_edited_generated_layer(AppState& app, std::uint64_t generated_id, std::uint64_t owner_id, bool fold);
// The layer structure for a `LayerStack` entry; none after the notice when
// the tile device fails.
std::optional<document::LayerStructureSnapshot> capture_layer_structure_or_notify(AppState& app);
// Ends the owner's binding inside the caller's history group; the caller
// shows its own notice once its group is closed.
void release_live_binding(AppState& app, std::uint64_t owner_id);

}  // namespace tamsel::app
