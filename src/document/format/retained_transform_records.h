#pragma once
// Retained transforms read back from a document: each stored record that
// still holds goes back onto its layer so Edit Transform can reopen it. A
// record that fails a check is dropped without a word; the layer's pixels
// already show the transformed result, so the document opens either way.
//
// Threading: the reader's thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/edit_history.h"
#include "document/format/doc_records.h"
#include "document/format/layer_records.h"
#include "document/layer.h"

namespace tamsel::format {

// The stored row of a layer's record; none when a tile index does not fit the
// row's 32 bits (no canvas has that many tiles, so such a record could not be
// reopened anyway).
std::optional<RetainedTransformData> retained_record_from_transform(uint64_t layer_id,
                                                                    const document::RetainedTransform& record);

// Attaches every record that passes: its layer id listed once, an affine
// mode of 0..3, a source image and source tiles that unpack exactly, the
// canvas fit test, at most 256 MiB once unpacked (the source image, each
// present tile and 8 bytes per warp point), and a layer found once among
// the live layers and those the history keeps that is a plain pixel layer
// without effects.
void restore_retained_transforms(std::vector<document::Layer>& layers, document::EditHistory& history,
                                 const LayerIdIndex& index, uint32_t canvas_width, uint32_t canvas_height,
                                 std::vector<RetainedTransformData>&& records);

}  // namespace tamsel::format
