#pragma once
// Pieces of PDF text that the PDF writers share.
//
// Pure; any thread.

#include <cstdint>
#include <span>
#include <string>

#include "document/gradient.h"

namespace tamsel::io {

// The colour's operands for a shading function's /C0 and /C1 arrays: each
// channel divided by 255, written by `format_trimmed_number`, in the order
// red, green, blue, joined by one blank ("1 0 0" for pure red).
std::string pdf_rgb_operands(document::Rgb8 colour);

// The entries of a resource sub-dictionary for the listed objects: each object
// n is named R<n> ("/R12 12 0 R"), the entries joined by one blank; an empty
// list gives an empty text. Content streams name a resource "/R" + its object
// number, so the name must carry the object number, not the entry's position.
std::string pdf_resource_refs(std::span<const std::uint64_t> object_numbers);

}  // namespace tamsel::io
