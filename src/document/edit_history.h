#pragma once
// The undo and redo record of one open document: two stacks of entries, groups
// that gather a multi-step operation into one step, the memory budget and the
// saved-state marker. UI thread only. Entries are moved in and out, never copied.
//
// Invariants: `undo_bytes` and `redo_bytes` equal the sums of their stacks'
// entry sizes (subtraction saturates at 0); `open_group` is present whenever
// `group_depth` > 0; entries in the open group are not counted until it closes.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/history_entry.h"

namespace tamsel::document {

inline constexpr std::size_t kMaxUndoEntries = 256;
inline constexpr uint64_t kHistoryByteBudget = 134'217'728;  // per stack

struct SelectionMask;

struct EditHistory {
  std::vector<HistoryEntry> undo;  // oldest first; the next to undo is last
  std::vector<HistoryEntry> redo;  // the next to redo is last
  std::optional<std::vector<HistoryEntry>> open_group;
  uint64_t group_depth = 0;
  uint64_t undo_bytes = 0;
  uint64_t redo_bytes = 0;
  uint64_t saved_change_count = 0;
  bool saved_state_unreachable = false;
  uint64_t revision = 0;
  bool merge_layer_settings = false;
  std::optional<std::pair<uint64_t, uint64_t>> artboard_merge_key;
  bool merge_paper = false;
  bool merge_canvas_dpi = false;
  bool merge_attributes = false;
  std::optional<uint32_t> edit_frame;
  ObjectSelection selection_handover;
  std::optional<RulerSnapshot> ruler_handover;
  std::optional<std::string> channel_restore_failure;
  // Left by a step whose tile read-back failed; the entry stayed on its stack.
  std::optional<std::string> tile_read_failure;
};

// Number of entries that count as a change (groups recurse).
uint64_t effective_change_count(const std::vector<HistoryEntry>& entries);

void push_history_entry(EditHistory& h, HistoryEntry e);
void begin_history_group(EditHistory& h);
void end_history_group(EditHistory& h);
// Reverses and discards the open group's entries (ruler entries are kept as one
// group); returns the sorted unique canvas tile indices to redraw. Selection
// changes of the group go back into `selection` when one is given.
std::vector<uint64_t> abort_history_group(EditHistory& h, Document& doc, AnimationTimeline& timeline,
                                          TileDevice& tiles, SelectionMask* selection = nullptr);
void clear_redo_stack(EditHistory& h);
void trim_history_to_budget(EditHistory& h);
void push_redo_entry(EditHistory& h, HistoryEntry e);
bool has_unsaved_changes(const EditHistory& h);
void mark_history_saved(EditHistory& h);
EditHistory history_from_saved_lists(std::vector<HistoryEntry> undo, std::vector<HistoryEntry> redo);
void restore_history_totals(EditHistory& h);
void record_change_without_undo(EditHistory& h);

}  // namespace tamsel::document
