#pragma once
// Applying a history entry by exchange: the entry's recorded state is installed
// and an entry holding the replaced state (the reversing entry) comes back, so
// one mechanism serves undo and redo. Also the whole-document exchange of canvas
// snapshots and the rollback that an aborted group uses. UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "document/edit_history.h"
#include "document/history_entry.h"
#include "document/selection_mask.h"

namespace tamsel::document {

struct VectorRegion {
  uint64_t layer_id = 0;
  std::array<float, 4> rect{};  // min x, min y, max x, max y in canvas pixels
  friend bool operator==(const VectorRegion&, const VectorRegion&) = default;
};

struct ViewRestore {
  ViewContext view;
  uint32_t width = 0;
  uint32_t height = 0;
  float dpi = 72;
};

struct StepOutcome {
  std::optional<ViewRestore> view;
  std::vector<uint64_t> dirty_tiles;
  std::vector<VectorRegion> vector_regions;
};

// Cel-key storage of the animation timeline, which lives with the animation model.
class CelKeyStore {
 public:
  virtual ~CelKeyStore() = default;
  // Removes keys at `frame` (and the next frame when `second`) that repeat the
  // exposure before them; true when something was removed.
  virtual bool drop_redundant_cel_keys(AnimationTimeline& timeline, const Layer& layer, uint32_t frame,
                                       bool second) = 0;
  // Stores the layer's pixels as a new key at `frame`; the flag for the
  // reversing entry, or nothing when it does nothing.
  virtual std::optional<bool> store_cel_key_at_frame(AnimationTimeline& timeline, const Layer& layer,
                                                     uint32_t frame, TileDevice& tiles) = 0;
};

struct ApplyContext {
  // Decoded channel masks in the order the step re-creates channels; `plan_next`
  // is the next one to take.
  SelectionChannelRestorePlan plan;
  std::size_t plan_next = 0;
  std::optional<RulerSnapshot>* ruler_handover = nullptr;
  uint64_t canvas_tile_count = 0;
  AnimationTimeline* timeline = nullptr;
  CelKeyStore* cel_keys = nullptr;
  // The canvas DPI as the step found it. A `CanvasDpi` member of a group is
  // exchanged with it (and `canvas_dpi_changed` set) so that the DPI edit is
  // not lost from the history; the step then reports the DPI in `view`.
  std::optional<float> canvas_dpi;
  bool canvas_dpi_changed = false;
};

struct Applied {
  HistoryEntry reversing;
  StepOutcome outcome;
};

// Nothing when the entry could not be applied (the document is then as it was,
// except that a group keeps the members that applied). The entry is consumed,
// except when a tile read failed before anything changed: then it is handed
// back through `back` (when given) so that the step can be tried again.
std::optional<Applied> apply_history_entry(Document& doc, SelectionMask& selection, std::vector<ComicPanel>& panels,
                                           EditHistory& history, TileDevice& tiles, HistoryEntry e, ApplyContext& ctx,
                                           HistoryEntry* back = nullptr);

// Exchanges the whole canvas-dependent state with the entry's.
Applied apply_canvas_snapshot(Document& doc, AnimationTimeline& timeline, const CanvasRecord& current,
                              entry::CanvasSnapshot snapshot, ViewContext current_view);

// Reverses an entry recorded inside a cancelled group, without a reversing
// entry. Appends the canvas tiles it touched and sets `changed`. Selection
// changes go back into `selection` when one is given.
void rollback_history_entry(HistoryEntry e, Document& doc, AnimationTimeline& timeline, TileDevice& tiles,
                            std::vector<uint64_t>& touched, bool& changed, CelKeyStore* cel_keys = nullptr,
                            SelectionMask* selection = nullptr);

// Indices 0 .. n-1 (n capped at kMaxGridTileCount).
std::vector<uint64_t> all_canvas_tiles(uint64_t tile_count);

}  // namespace tamsel::document
