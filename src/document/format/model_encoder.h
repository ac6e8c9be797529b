#pragma once
// The open document as its complete stored record of the current format
// (`EncodedDocument`, version 70): layers with their pixels, folders and
// their masks, layer masks and flags, the saved undo history, selection
// channels. Saving is refused here, with a message that names the limit,
// when the document breaks one.
//
// Adjustment layers and clone links are written with their layers. Sections
// whose record kinds belong to other subsystems (vector objects and their
// side tables, text, brushes and strokes, animation, effects, fills,
// Colorize, retained transforms, comic panels, rulers, the reference board)
// are written empty. A Color Lookup adjustment whose table does not parse is
// refused with the table reader's text, since no reader could open the file.
//
// Threading: the document's thread; the document is only read.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "common/result.h"
#include "document/document.h"
#include "document/edit_history.h"
#include "document/format/doc_records.h"

namespace tamsel::format {

using EncodedDocument = DocFileV70;

inline constexpr int kMaxObjectNesting = 128;

// Root lists with groups nested up to 127 deep pass; a group with a child at
// level 128 fails with "Vector artwork exceeds the 128-level nesting limit.
// Ungroup the deepest groups before saving." Walks with its own stack.
Status check_object_nesting_depth(std::span<const document::VectorNodeRef> roots);

struct ModelEncodeInput {
  uint32_t width = 0;
  uint32_t height = 0;
  float dpi = 72;
  // Set when the tile store may serve CPU copies without the device health
  // check (an abandoned device); otherwise a recorded device error ends the save.
  bool skip_device_check = false;
  std::vector<NumberedBlobData> extra_records;  // field 10, taken over
  std::pair<uint64_t, uint64_t> doc_state{};    // field 15, copied
  std::vector<RulerData> rulers;                // the application state's rulers, taken over
  std::vector<GuideData> guides;                // and guides, taken over
};

// The stored record of the document (format version field 30; the writers
// put their own version there). The document and history are unchanged.
Result<EncodedDocument> encode_document_model(document::TileDevice& tiles,
                                              const document::Document& doc,
                                              const document::EditHistory& history,
                                              ModelEncodeInput input);

}  // namespace tamsel::format
