#include "document/edit_history.h"

#include <algorithm>

#include "common/saturating_cast.h"
#include "document/apply_history_entry.h"

namespace tamsel::document {

namespace {

uint64_t stack_bytes(const std::vector<HistoryEntry>& s) {
  uint64_t n = 0;
  for (const auto& e : s) n = saturating_add(n, history_entry_size_bytes(e));
  return n;
}

void trim_redo_by_bytes(EditHistory& h, bool track_saved_state) {
  while (h.redo.size() >= 2 && h.redo_bytes > kHistoryByteBudget) {
    HistoryEntry first = std::move(h.redo.front());
    h.redo.erase(h.redo.begin());
    h.redo_bytes = saturating_sub(h.redo_bytes, history_entry_size_bytes(first));
    if (track_saved_state && !h.saved_state_unreachable &&
        h.saved_change_count > effective_change_count(h.undo) + effective_change_count(h.redo))
      h.saved_state_unreachable = true;
  }
}

}  // namespace

uint64_t effective_change_count(const std::vector<HistoryEntry>& entries) {
  uint64_t n = 0;
  for (const auto& e : entries) n += entry_counts_as_change(e) ? 1 : 0;
  return n;
}

void push_history_entry(EditHistory& h, HistoryEntry e) {
  h.revision += 1;
  h.artboard_merge_key.reset();
  const HistoryKind k = e.kind();
  if (k != HistoryKind::AdjustmentSettings && k != HistoryKind::CloneLink) h.merge_layer_settings = false;
  if (k != HistoryKind::PaperSettings) h.merge_paper = false;
  if (k != HistoryKind::LayerAttributes && k != HistoryKind::FolderAttributes) h.merge_attributes = false;
  if (h.open_group) {
    if (entry_clears_redo_in_group(e)) clear_redo_stack(h);
    h.open_group->push_back(std::move(e));
    return;
  }
  clear_redo_stack(h);
  h.undo_bytes = saturating_add(h.undo_bytes, history_entry_size_bytes(e));
  h.undo.push_back(std::move(e));
  trim_history_to_budget(h);
}

void clear_redo_stack(EditHistory& h) {
  if (!h.saved_state_unreachable && h.saved_change_count > effective_change_count(h.undo))
    h.saved_state_unreachable = true;
  h.redo.clear();
  h.redo_bytes = 0;
}

void trim_history_to_budget(EditHistory& h) {
  std::size_t drop = 0;
  uint64_t bytes = h.undo_bytes;
  while (h.undo.size() - drop > kMaxUndoEntries || (h.undo.size() - drop >= 2 && bytes > kHistoryByteBudget)) {
    const HistoryEntry& oldest = h.undo[drop];
    bytes = saturating_sub(bytes, history_entry_size_bytes(oldest));
    if (!h.saved_state_unreachable && entry_counts_as_change(oldest)) {
      if (h.saved_change_count == 0)
        h.saved_state_unreachable = true;
      else
        h.saved_change_count -= 1;
    }
    ++drop;
  }
  if (drop == 0) return;
  h.undo.erase(h.undo.begin(), h.undo.begin() + std::ptrdiff_t(drop));
  h.undo_bytes = bytes;
}

void push_redo_entry(EditHistory& h, HistoryEntry e) {
  h.redo_bytes = saturating_add(h.redo_bytes, history_entry_size_bytes(e));
  h.redo.push_back(std::move(e));
  trim_redo_by_bytes(h, true);
}

void begin_history_group(EditHistory& h) {
  h.merge_layer_settings = h.merge_paper = h.merge_canvas_dpi = h.merge_attributes = false;
  h.artboard_merge_key.reset();
  if (h.group_depth == 0) h.open_group.emplace();
  h.group_depth += 1;
}

void end_history_group(EditHistory& h) {
  const uint64_t before = h.group_depth;
  h.group_depth = before > 0 ? before - 1 : 0;
  if (before > 1) return;
  if (!h.open_group) return;
  std::vector<HistoryEntry> members = std::move(*h.open_group);
  h.open_group.reset();
  if (members.empty()) return;
  push_history_entry(h, HistoryEntry(entry::Group{std::move(members)}));
}

std::vector<uint64_t> abort_history_group(EditHistory& h, Document& doc, AnimationTimeline& timeline,
                                          TileDevice& tiles, SelectionMask* selection) {
  std::vector<HistoryEntry> taken;
  if (h.open_group) taken = std::move(*h.open_group);
  h.open_group.reset();
  std::vector<HistoryEntry> kept;
  std::vector<HistoryEntry> rest = split_out_ruler_entries(std::move(taken), kept);
  h.group_depth = 0;
  h.merge_layer_settings = h.merge_paper = h.merge_attributes = false;
  h.artboard_merge_key.reset();
  for (const auto& e : rest)
    if (entry_clears_redo_in_group(e)) h.saved_state_unreachable = true;
  std::vector<uint64_t> touched;
  bool changed = false;
  for (auto it = rest.rbegin(); it != rest.rend(); ++it)
    rollback_history_entry(std::move(*it), doc, timeline, tiles, touched, changed, nullptr, selection);
  if (changed) doc.revision += 1;
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  if (!kept.empty()) push_history_entry(h, HistoryEntry(entry::Group{std::move(kept)}));
  return touched;
}

bool has_unsaved_changes(const EditHistory& h) {
  if (h.saved_state_unreachable) return true;
  if (effective_change_count(h.undo) != h.saved_change_count) return true;
  if (h.open_group)
    for (const auto& e : *h.open_group)
      if (entry_counts_as_change(e)) return true;
  return false;
}

void mark_history_saved(EditHistory& h) {
  h.merge_layer_settings = h.merge_paper = h.merge_attributes = false;
  h.artboard_merge_key.reset();
  h.saved_change_count = effective_change_count(h.undo);
  h.saved_state_unreachable = false;
}

EditHistory history_from_saved_lists(std::vector<HistoryEntry> undo, std::vector<HistoryEntry> redo) {
  EditHistory h;
  h.undo = std::move(undo);
  h.redo = std::move(redo);
  h.undo_bytes = stack_bytes(h.undo);
  h.redo_bytes = stack_bytes(h.redo);
  h.saved_change_count = effective_change_count(h.undo);
  return h;
}

void restore_history_totals(EditHistory& h) {
  h.undo_bytes = stack_bytes(h.undo);
  h.redo_bytes = stack_bytes(h.redo);
  trim_history_to_budget(h);
  trim_redo_by_bytes(h, false);
  h.saved_change_count = effective_change_count(h.undo);
  h.saved_state_unreachable = false;
}

void record_change_without_undo(EditHistory& h) {
  h.revision += 1;
  h.merge_layer_settings = h.merge_paper = h.merge_attributes = false;
  h.artboard_merge_key.reset();
  h.saved_state_unreachable = true;
  if (!h.open_group) {
    h.redo.clear();
    h.redo_bytes = 0;
  }
}

}  // namespace tamsel::document
