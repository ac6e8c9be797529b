#pragma once
// Checks the native reader runs on decoded stored records before any document
// model is built: the saved timeline against its keys and cels, the repair of
// repeated layer ids, the adjustment kinds against the stored version, and
// the refusal of a layerless document. Each failure is the text that ends
// the load; the file on disk is never touched.
//
// Threading: pure functions on the caller's thread.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/result.h"
#include "document/format/doc_records.h"

namespace tamsel::format {

inline constexpr uint32_t kMaxTimelineFrames = 10'000;

// The message failure of a reader check.
Error reader_error_message(std::string text);

// "the document's manifest failed to decode: " and the decoder's text.
Error manifest_decode_error(const Error& decoder_error);

// A new copy of the text that refuses a timeline whose cel ids are used up.
std::string cel_ids_exhausted_text();

// Frame count 1..10000 and an active frame below it.
Status check_saved_active_frame(uint32_t frame_count, uint32_t active_frame);

bool any_layer_key_outside_timeline(std::span<const LayerKeyTrackData> tracks,
                                    uint32_t frame_count);
bool any_saved_key_outside_timeline(std::span<const PropertyKeyTrackData> tracks,
                                    uint32_t frame_count);

// The format version that introduced adjustment kind `kind` (0..20).
uint32_t adjustment_min_version(size_t kind);
// The largest minimum version over the records, 0 for an empty list.
uint32_t max_adjustment_required_version(std::span<const AdjustmentLayerEntry> adjustments);

// Gives every repeated layer a fresh id and discards the saved history when
// ids were not unique; returns the ids whose references elsewhere can no
// longer be trusted (empty when nothing was wrong).
Result<std::unordered_set<uint64_t>> check_monotonic_layer_ids(std::vector<LayerData>& layers,
                                                               SavedHistory& history);

// Removes every side-record entry naming one of `ids`, in every per-layer
// list the reader trusts by layer id (locks, labels, texts, masks, strokes,
// vector layers, fills, adjustments, vector masks, effects, cel keys, key
// tracks, rulers, folder members). Layers, cels and later sections are kept.
void prune_repeated_layer_ids(DocFileV70& record, const std::unordered_set<uint64_t>& ids);

// The first phase of the document assembly, in its fixed order: timeline,
// layer ids (repairing them in place), adjustment kinds, at least one layer.
Status check_stored_document(DocFileV70& record, uint32_t stored_version);

// The ids of a list of stored records, in order.
template <class R>
std::vector<uint64_t> record_ids(std::span<const R> records) {
  std::vector<uint64_t> out;
  out.reserve(records.size());
  for (const R& r : records) out.push_back(r.id);
  return out;
}

}  // namespace tamsel::format
