#pragma once
// Clone layers in the running application: New Clone Layer, Break Link, the
// clone offset, the refusal of edits of a clone's pixels, the queue of
// pending clone refreshes that every change of a source feeds, and the pass
// that carries the queue out by copying source tiles into the clones on the
// GPU (whole 256-pixel tiles split into at most four pieces; pixels never
// travel through the CPU).
//
// The link, the queue's merge rules and the copy geometry are in
// document/clone_refresh.h; this file owns what needs the state, the history
// and the tile store.
//
// Threads: UI thread only; the copies are submitted to the device queue.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "document/clone_refresh.h"
#include "document/history_entry.h"
#include "gpu/device.h"

namespace tamsel::app {

struct AppState;

struct CloneLayerState {
  // Pending refreshes by clone layer id, drained by `run_clone_refresh_pass`.
  document::CloneRefreshQueue pending;
  // The 256 x 256 texture every piece passes through (a copy may not read and
  // write one page texture), made on first use.
  std::optional<gpu::Texture> scratch;
};

// "new_clone_layer": a clone of the active layer directly above it, as one undo step.
void add_clone_layer(AppState& app);
// "break_clone_link": the layer keeps the pixels it shows as an ordinary raster layer.
void break_clone_link(AppState& app, std::uint64_t layer_id);
// The active clone's offset from a packed value (x in the low 32 bits, y in
// the high 32 bits, each clamped to -16384..16384); a run of changes of one
// clone is one undo step.
void set_clone_offset(AppState& app, std::uint64_t packed);

// Removes the layer at `index` with undo, first ending what depends on it:
// its clones keep the pixels they show as ordinary raster layers, and the
// Colorize layers over it lose their settings and keep the colours they show.
// The callers (layer deletion and merging) open the history group around it,
// so the removal and the unlinking are one undo step. Nothing happens for an
// index past the stack or the last remaining layer.
void repair_clone_and_colorize_links(AppState& app, std::size_t index);

// The canvas notice refusing `operation` (a display name such as "Fill
// Selection") on the active clone layer, naming its source.
void clone_edit_refusal_message(AppState& app, std::string_view operation);

// Records that a clone must be refreshed (nothing in the Animation workspace).
void queue_clone_refresh(AppState& app, std::uint64_t clone_id, document::CloneDirtyTiles dirty);
// Whole refreshes for every clone of the document (after a workspace switch or a canvas resize).
void queue_refresh_of_all_clones(AppState& app);
// The listed source tiles (every tile when none) of each clone of the source.
void update_clones_of_source_layer(AppState& app, std::uint64_t source_id,
                                   std::optional<std::span<const std::uint64_t>> tiles);
// Whole refreshes for every clone of the source.
void refresh_clones_of_source(AppState& app, std::uint64_t source_id);

// The refreshes an undo or redo of `entry` calls for, gathered before the
// step: each changed layer's clones get the changed tiles, a changed link
// refreshes its clone whole, and a change of the layer stack or the canvas
// refreshes every clone.
struct CloneRefreshRequest {
  std::uint64_t clone_id = 0;
  document::CloneDirtyTiles dirty;
};
struct HistoryCloneRefreshes {
  std::vector<CloneRefreshRequest> requests;
  bool all_clones = false;
};
HistoryCloneRefreshes clone_refreshes_of_entry(const AppState& app, const document::HistoryEntry& entry);
// Queued after the step, in order.
void queue_clone_refreshes_from_history(AppState& app, const HistoryCloneRefreshes& refreshes);

// Carries out the queued refreshes; true when a clone got new tiles. Skipped
// (the queue kept) while the GPU tile store is missing or unhealthy; in the
// Animation workspace the queue is dropped. A tile store failure puts the
// unfinished entries back for a later pass.
bool run_clone_refresh_pass(AppState& app);

}  // namespace tamsel::app
