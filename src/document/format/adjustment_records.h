#pragma once
// Adjustment layers and clone links to and from their stored records.
//
// The stored adjustment record uses the model's kind tag as its variant
// index; the values move field by field. Two stored values have no place in
// the model and are written as their neutral value: the channel the Curves
// editor shows (composite) and the auto flag of the integer Brightness/Contrast
// (off). On load they are ignored.
//
// Threading: the document's thread on save, the reader's thread on load.

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "document/adjustment_params.h"
#include "document/clone_refresh.h"
#include "document/document.h"
#include "document/edit_history.h"
#include "document/format/doc_records.h"
#include "document/format/layer_records.h"

namespace tamsel::format {

// The stored record of a layer's adjustment. Flag bytes are written as 0 or 1
// and two-way choices (Selective Color method, Color Lookup orders) as 0 or
// 1, so the record always reads back.
AdjustmentParams adjustment_record_from_params(const document::AdjustmentParams& params);

// A stored record as model parameters, not yet sanitised. A Color Lookup
// record goes through the Color Lookup builder, whose failure (a name or data
// over its limit, a cube that does not parse) is returned with its text.
Result<document::AdjustmentParams> adjustment_params_from_record(AdjustmentParams&& record);

// What the reader would refuse in a layer's adjustment: a Color Lookup whose
// names or data are over their limits or whose cube does not parse.
Status check_adjustment_readable(const document::AdjustmentParams& params);

// Every record is converted first (a failure ends the load); then each record
// whose id leads to exactly one layer, live or kept by the history, gives that
// layer its sanitised parameters and their compiled form. A later record of
// the same layer replaces an earlier one; records of other ids are dropped.
Status restore_adjustment_layers(std::vector<document::Layer>& layers,
                                 document::EditHistory& history, const LayerIdIndex& index,
                                 std::vector<AdjustmentLayerEntry>&& records);

// Stored clone links checked against the loaded layers; every link that passes
// sets its clone layer's link, the others are dropped without a message:
// a clone id listed twice or equal to its source; a clone that is also a
// source, or a source that is also a clone (so links never chain); either id
// not borne by exactly one layer; an offset outside -16384..16384; a clone that
// is a generated effect layer or has effects of its own; a clone or source
// that is not a plain pixel layer.
using document::kMaxCloneOffset;
void validate_clone_links(std::vector<document::Layer>& layers, document::EditHistory& history,
                          const LayerIdIndex& index, std::vector<CloneLayerLinkData>&& links);

// The stored link of a layer: (layer id, source id, offset x and y as their
// 32-bit patterns).
CloneLayerLinkData clone_link_record(uint64_t layer_id, const document::CloneSource& link);

}  // namespace tamsel::format
