#pragma once
// Live layer effects in the running application: the effects editor session
// (open, preview, apply, cancel), the binding of a rendered stack to the
// owner's generated effect layers, and the refresh queue with its per-frame
// pass that keeps outputs in step with later edits of their owners.
//
// Edits do not refresh outputs themselves: they queue the owner (pixels
// changed or attributes only) and the pass renders each queued owner once.
// Every preview rewrites the outputs for real; Apply turns the session into
// one undo group and Cancel puts every touched layer back from the session.
//
// UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/history_entry.h"
#include "document/layer_effects.h"
#include "document/layer_snapshots.h"
#include "document/tile_snapshots.h"

namespace tamsel::commands {
struct AppCommand;
}
namespace tamsel::document {
class TileDevice;
}

namespace tamsel::app {

struct AppState;

// An output slot and the layer that shows it.
struct OutputBinding {
  std::uint64_t instance = 0;
  document::EffectKind kind = document::EffectKind::drop_shadow;
  std::uint64_t layer_id = 0;
  friend bool operator==(const OutputBinding&, const OutputBinding&) = default;
};

// Where an instance of the working stack came from: instance `existing` of
// its kind when the session opened, or new (none).
struct EntryOrigin {
  std::optional<std::uint64_t> existing;
  friend bool operator==(const EntryOrigin&, const EntryOrigin&) = default;
};
struct EffectEntry {
  std::string key;
  std::vector<EntryOrigin> origins;
  friend bool operator==(const EffectEntry&, const EffectEntry&) = default;
};
using EffectEntryMap = std::vector<EffectEntry>;

// Every key in key order with Existing 0 .. n-1.
EffectEntryMap initial_effect_entry_map(const document::LayerEffects& stack);
// Appends New to the key's list (adding the key first when missing).
void entry_map_push_new(EffectEntryMap& map, std::string_view key);

struct GeneratedLayerSnapshot {
  document::LayerAttributeSnapshot attributes;
  document::TileSnapshotList tiles;
  std::uint64_t layer_id = 0;
};

struct EffectsSession {
  document::LayerAttributeSnapshot owner_before;
  std::vector<GeneratedLayerSnapshot> outputs_before;
  std::vector<OutputBinding> initial_bindings;
  std::vector<OutputBinding> current_bindings;  // outputs created by this session, still in use
  EffectEntryMap entry_map;                     // of the last successful render
  std::shared_ptr<const std::vector<std::uint8_t>> source_pixels;  // the owner at open, canvas RGBA8
  std::uint64_t owner_id = 0;
  bool rendered = false;
};

// What the editor dialog shows and edits (owned by the UI once it lands).
struct LayerEffectsDialog {
  std::uint64_t owner_id = 0;
  std::string owner_name;
  document::LayerEffects stack;
  EffectEntryMap entries;
  std::optional<std::string> note;  // while set, Add and Remove do nothing
};

struct LayerEffectsRuntime {
  std::optional<LayerEffectsDialog> dialog;
  std::optional<EffectsSession> session;
  // Owner id to "pixels changed"; a later attribute-only request never
  // cancels a pending pixel refresh.
  std::unordered_map<std::uint64_t, bool> refresh_queue;
  // The device generated layers are read from and written to; the canvas
  // tile store's when unset.
  std::shared_ptr<document::TileDevice> tile_device;
};

// The translated reason the layer's effects may not be edited; none when they may.
std::optional<std::string> layer_effects_reason_for_layer(const AppState& app, std::size_t layer_index);

void open_layer_effects_editor(AppState& app, std::uint64_t owner_id);
void open_layer_effects_editor_for_active_layer(AppState& app);
void preview_layer_effects(AppState& app, std::uint64_t owner_id, document::LayerEffects stack,
                           const EffectEntryMap& entry_map);
void apply_layer_effects(AppState& app, std::uint64_t owner_id, document::LayerEffects stack,
                         const EffectEntryMap& entry_map);
// Only for the session's owner.
void cancel_layer_effects_editor(AppState& app, std::uint64_t owner_id);
// Whatever its owner (file operations close the editor this way).
void abort_layer_effects_editor(AppState& app);

// Renders the stack from the owner's pixels into its outputs, creating,
// reusing and hiding layers; nothing or the failure text.
std::optional<std::string> render_layer_effect_outputs(AppState& app, std::uint64_t owner_id,
                                                       const document::LayerEffects& stack,
                                                       const EffectEntryMap& entry_map,
                                                       std::span<const std::uint8_t> source_pixels);

// The editor's commands: 97 open for a layer id, 98 open for the active layer,
// 99 preview, 100 apply (both with the stack in its saved form), 101 cancel
// (for the owner given, else whatever the owner). False for other codes.
bool run_layer_effects_command(AppState& app, const commands::AppCommand& command);

// ---- refresh queue and pass
void queue_layer_effects_refresh(AppState& app, std::uint64_t layer_id, bool pixels_changed);
void queue_layer_effects_refreshes(AppState& app, std::span<const std::pair<std::uint64_t, bool>> targets);
// The owners an undone or redone entry touched, in first-seen order.
void collect_effect_refresh_targets(const document::HistoryEntry& entry,
                                    std::vector<std::pair<std::uint64_t, bool>>& targets);
// Once per frame: re-renders owners queued with pixels changed, and brings
// every queued owner's outputs' opacity, blend mode, visibility and clip flag
// in line with the owner.
void refresh_queued_layer_effects(AppState& app);

}  // namespace tamsel::app
