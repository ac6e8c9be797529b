#pragma once
// Fill layers to and from their stored records.
//
// Threading: the document's thread on save, the reader's thread on load.

#include <cstdint>
#include <vector>

#include "document/edit_history.h"
#include "document/format/doc_records.h"
#include "document/format/layer_records.h"
#include "document/layer.h"

namespace tamsel::format {

FillLayerEntry fill_record_from_settings(uint64_t layer_id, const document::FillLayerSettings& settings);
document::FillLayerSettings fill_settings_from_record(FillKind&& record);

// Gives each layer (live or kept by the history) that a record names its fill
// settings; the last record of a layer wins; records of unknown or shared ids
// are dropped.
void restore_fill_layers(std::vector<document::Layer>& layers, document::EditHistory& history,
                         const LayerIdIndex& index, std::vector<FillLayerEntry>&& records);

}  // namespace tamsel::format
