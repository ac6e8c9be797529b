#include "document/format/reader_checks.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>
#include <variant>

namespace tamsel::format {

namespace {

constexpr uint64_t kMaxId = std::numeric_limits<uint64_t>::max();

// Minimum format version of each adjustment kind, indexed by kind.
constexpr std::array<uint32_t, 21> kAdjustmentMinVersion = {
    26, 26, 26, 26, 26, 26, 26, 26,  // 0..7
    32, 32,                          // 8, 9
    33, 33, 33,                      // 10..12
    34,                              // 13
    35, 35, 35,                      // 14..16
    41,                              // 17
    65, 65, 65,                      // 18..20
};
static_assert(std::variant_size_v<AdjustmentParams> == kAdjustmentMinVersion.size());

template <class F>
void for_each_kept_saved_layer(const std::vector<SavedEdit>& edits, F&& f) {
  for (const SavedEdit& e : edits)
    if (const auto* removed = std::get_if<LayerRemoved>(&e)) f(removed->layer);
}

template <class T, class Id>
void erase_by_id(std::vector<T>& v, const std::unordered_set<uint64_t>& ids, Id&& id_of) {
  std::erase_if(v, [&](const T& x) { return ids.contains(id_of(x)); });
}

}  // namespace

Error reader_error_message(std::string text) {
  return make_error(ErrorCode::invalid, std::move(text));
}

Error manifest_decode_error(const Error& decoder_error) {
  return make_error(decoder_error.code,
                    "the document's manifest failed to decode: " + decoder_error.message);
}

std::string cel_ids_exhausted_text() {
  return "The saved animation has exhausted its cel IDs. Keep the original file for recovery.";
}

Status check_saved_active_frame(uint32_t frame_count, uint32_t active_frame) {
  if (frame_count == 0 || frame_count > kMaxTimelineFrames) {
    return reader_error_message(
        "This animation has " + std::to_string(frame_count) +
        " frames. Tamsel currently supports 1 to " + std::to_string(kMaxTimelineFrames) +
        " frames per document. The original file has not been changed. Keep it for recovery; "
        "this version cannot safely open or split an oversized timeline.");
  }
  if (active_frame < frame_count) return ok_status();
  return reader_error_message(
      "The saved animation's active frame is outside its timeline. The original file has not "
      "been changed; keep it for recovery.");
}

bool any_layer_key_outside_timeline(std::span<const LayerKeyTrackData> tracks,
                                    uint32_t frame_count) {
  for (const LayerKeyTrackData& t : tracks)
    for (const LayerKeyData& k : t.keys)
      if (k.frame >= frame_count) return true;
  return false;
}

bool any_saved_key_outside_timeline(std::span<const PropertyKeyTrackData> tracks,
                                    uint32_t frame_count) {
  for (const PropertyKeyTrackData& t : tracks)
    for (const PropertyKeyData& k : t.keys)
      if (k.frame >= frame_count) return true;
  return false;
}

uint32_t adjustment_min_version(size_t kind) {
  return kind < kAdjustmentMinVersion.size() ? kAdjustmentMinVersion[kind]
                                             : std::numeric_limits<uint32_t>::max();
}

uint32_t max_adjustment_required_version(std::span<const AdjustmentLayerEntry> adjustments) {
  uint32_t best = 0;
  for (const AdjustmentLayerEntry& a : adjustments)
    best = std::max(best, adjustment_min_version(a.params.index()));
  return best;
}

Result<std::unordered_set<uint64_t>> check_monotonic_layer_ids(std::vector<LayerData>& layers,
                                                               SavedHistory& history) {
  for (const LayerData& l : layers)
    if (l.id == kMaxId)
      return reader_error_message("file has no monotonic layer id available after a live layer");

  // Counts saturate at 2, which is all the repair needs to know.
  std::unordered_map<uint64_t, uint8_t> counts;
  auto count = [&](const LayerData& l) {
    uint8_t& c = counts[l.id];
    if (c < 2) ++c;
  };
  for (const LayerData& l : layers) count(l);
  for_each_kept_saved_layer(history.undo_edits, count);
  for_each_kept_saved_layer(history.redo_edits, count);

  std::unordered_set<uint64_t> repeated;
  for (const auto& [id, c] : counts)
    if (c >= 2) repeated.insert(id);
  bool kept_max = false;
  auto note_max = [&](const LayerData& l) { kept_max = kept_max || l.id == kMaxId; };
  for_each_kept_saved_layer(history.undo_edits, note_max);
  for_each_kept_saved_layer(history.redo_edits, note_max);
  if (kept_max) repeated.insert(kMaxId);
  if (repeated.empty()) return repeated;

  history.undo_edits.clear();
  history.redo_edits.clear();

  std::unordered_set<uint64_t> in_use;
  in_use.reserve(counts.size());
  for (const auto& [id, c] : counts) in_use.insert(id);
  std::unordered_set<uint64_t> met;
  uint64_t candidate = 0;
  for (LayerData& l : layers) {
    if (met.insert(l.id).second) continue;
    while (in_use.contains(candidate)) {
      if (candidate == kMaxId) return reader_error_message("file exhausts the layer id space");
      ++candidate;
    }
    if (candidate == kMaxId)
      return reader_error_message("file has no monotonic layer id available after remapping");
    l.id = candidate;
    in_use.insert(candidate);
    repeated.insert(candidate);
  }
  return repeated;
}

void prune_repeated_layer_ids(DocFileV70& record, const std::unordered_set<uint64_t>& ids) {
  if (ids.empty()) return;
  DocFile& d = record.doc;
  auto self = [](uint64_t id) { return id; };
  auto first = [](const auto& p) { return p.first; };
  auto layer_id = [](const auto& x) { return x.layer_id; };
  erase_by_id(d.locked_layers, ids, self);
  erase_by_id(d.alpha_locked_layers, ids, self);
  erase_by_id(d.clipped_layers, ids, self);
  erase_by_id(d.reference_layers, ids, self);
  erase_by_id(d.layer_color_labels, ids, first);
  erase_by_id(d.text_layers, ids, layer_id);
  erase_by_id(record.text_epochs, ids, first);
  erase_by_id(d.masks, ids, [](const MaskData& m) { return m.id; });
  erase_by_id(d.vector_strokes, ids, layer_id);
  erase_by_id(d.vector_layers, ids, layer_id);
  erase_by_id(d.fill_layers, ids, layer_id);
  erase_by_id(d.adjustments, ids, layer_id);
  erase_by_id(record.vector_masks, ids, layer_id);
  erase_by_id(d.exposures, ids, layer_id);
  erase_by_id(d.layer_key_tracks, ids, layer_id);
  erase_by_id(d.rulers, ids, layer_id);
  for (LayerGroupData& g : d.groups) erase_by_id(g.member_layer_ids, ids, self);
  erase_by_id(record.layer_effects, ids, layer_id);
}

Status check_stored_document(DocFileV70& record, uint32_t stored_version) {
  DocFile& d = record.doc;
  if (d.timeline) {
    const uint32_t frames = d.timeline->frame_count;
    if (auto st = check_saved_active_frame(frames, d.timeline->current_frame); !st) return st;
    const bool camera_out = std::any_of(d.camera_keys.begin(), d.camera_keys.end(),
                                        [&](const CameraKeyData& k) { return k.frame >= frames; });
    if (camera_out || any_layer_key_outside_timeline(d.layer_key_tracks, frames) ||
        any_saved_key_outside_timeline(record.key_tracks, frames)) {
      return reader_error_message(
          "The saved animation contains keyframes outside its timeline. Keep the original file "
          "for recovery.");
    }
  } else if (!d.exposures.empty() || !d.cels.empty()) {
    return reader_error_message(
        "The file contains animation cels without timeline metadata. Keep the original file for "
        "recovery.");
  }

  auto repeated = check_monotonic_layer_ids(d.layers, d.history);
  if (!repeated) return repeated.error();
  prune_repeated_layer_ids(record, *repeated);

  if (!d.adjustments.empty()) {
    const uint32_t required = max_adjustment_required_version(d.adjustments);
    if (required > stored_version) {
      return reader_error_message("document version " + std::to_string(stored_version) +
                                  " contains an adjustment that requires version " +
                                  std::to_string(required));
    }
  }
  if (d.layers.empty()) return reader_error_message("file has no layers");
  return ok_status();
}

}  // namespace tamsel::format
