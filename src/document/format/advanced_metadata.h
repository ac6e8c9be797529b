#pragma once
// The gate for the advanced document metadata (artboards, export sets and the
// parameters of advanced vector objects): every path that stores or loads it
// passes `check_advanced_metadata_size`, which bounds the object count and the
// encoded size and then runs the artboard and export-set rules without a
// canvas bound. The readers run `validate_artboards_and_export_sets` a second
// time against the document's own canvas.
//
// Threading: pure functions on the caller's thread; nothing is changed.

#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "document/format/doc_records.h"

namespace tamsel::format {

inline constexpr std::size_t kMaxAdvancedObjects = 4096;
inline constexpr uint64_t kMaxAdvancedMetadataBytes = 33'554'432;  // 32 MiB
inline constexpr std::size_t kMaxArtboards = 256;
inline constexpr std::size_t kMaxExportSets = 256;
inline constexpr std::size_t kMaxDeliverableNameBytes = 256;
inline constexpr std::size_t kMaxExportSetObjects = 4096;
// The canvas size that lifts the canvas bound of the artboard rule.
inline constexpr uint32_t kUnboundedCanvasSide = 4'294'967'295u;

inline constexpr std::string_view kAdvancedMetadataTooLarge = "advanced document metadata exceeds its size limit";

// Adds to `total` the bytes `parameters` take in the native record encoding.
void measure_advanced_parameters_size(const AdvancedParameters& parameters, uint64_t& total);

// The encoded size of the whole record, counted field by field.
uint64_t advanced_metadata_encoded_size(const AdvancedData& data);

// More than 4096 objects, or an encoded size above 32 MiB: "advanced document
// metadata exceeds its size limit"; otherwise the artboard and export-set
// rules with no canvas bound, whose message is returned unchanged.
Status check_advanced_metadata_size(const AdvancedData& data);

// The artboard and export-set rules, in order, stopping at the first broken:
// counts (256 each), identities and names (one id space, ids 1..next_id-1,
// names not blank and at most 256 bytes), artboard rectangles (finite, at
// least 1 x 1, inside the canvas), the active artboard, then per export set
// its scale (0.1..8) and an object scope of 1..4096 distinct non-zero ids.
Status validate_artboards_and_export_sets(const Deliverables& deliverables, uint32_t canvas_width,
                                          uint32_t canvas_height);

}  // namespace tamsel::format
