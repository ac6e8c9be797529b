#pragma once
// The read-back check of a staged native file: before a written file replaces
// the destination, its headers are read again through the same handle and
// must look like a native file. Only headers are read: nothing is
// decompressed, checksummed or decoded.
//
// Threading: runs on the thread that owns the staging file's handle.

#include <string>
#include <string_view>

#include "common/result.h"

namespace tamsel::format {

// `fd` is open for reading and positioned at the end of what was written; the
// position is moved. Nothing is changed in the file. The error text is the
// save's failure text: "the file did not read back correctly ({reason}).
// Nothing was saved, so the previous version is intact. Please save again,
// ideally somewhere else.", or, when the written length cannot be taken or the
// file cannot be rewound, "the staged file's length could not be read ({})" /
// "the staged file could not be rewound ({})".
Status verify_staged_native_file(int fd);

// The frame around a read-back reason.
std::string readback_failure_text(std::string_view reason);

}  // namespace tamsel::format
