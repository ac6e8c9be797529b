#pragma once
// The native document reader: recognises the two stored forms by their first
// eight bytes (a ZIP container, or the marker and a format version followed
// by one document record), decodes the record of any version from 29 to 70
// through the one shared decoder, runs the header and stored-record checks,
// and hands back the record lifted to version 70. Versions 1 to 28, whose
// flat layouts are not read yet, are refused. The memory reader and the
// file reader run the same procedure over different byte sources; only the
// source and the container path's copy differ, so they give the same results
// and the same failure texts.
//
// A failure whose code is ErrorCode::io is the I/O kind (reading the rest of a
// container file failed); every other failure is a message.
//
// Threading: one call on the caller's thread; nothing is kept between calls.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "document/format/doc_records.h"
#include "document/format/format_checks.h"

namespace tamsel::format {

// What a successful read yields before the document model is built.
struct DecodedNativeDocument {
  // The record in the version-70 form: sections the stored version lacks are
  // empty, `doc.format_version` is 70, the vector handles are dropped, layer
  // ids are unique and side records of repeated ids are removed.
  DocFileV70 record;
  uint32_t stored_version = 0;         // the version the stream declared
  CanvasHeader canvas;                 // as the canvas check accepted it
  std::vector<std::string> warnings;   // container damage warnings, in order
};

// The read buffer of the file reader.
inline constexpr size_t kFileReadBuffer = 262'144;

// Reads from `source`'s first byte; `byte_limit` bounds the record decoder's
// budget (raw stream) or the container's length.
Result<DecodedNativeDocument> read_native_document_from_memory(std::span<const uint8_t> source,
                                                               uint64_t byte_limit);

// Reads from an open file at its current position through a 256 KiB buffer;
// `byte_limit` is the file's length as the caller measured it. Takes over
// `fd`: it is closed exactly once, last, on every path.
Result<DecodedNativeDocument> read_native_document_from_file(int fd, uint64_t byte_limit);

// Opens `path` read-only, measures it and reads it with the file reader.
// An unopenable file is an I/O failure.
Result<DecodedNativeDocument> read_native_document_at_path(const std::filesystem::path& path);

// The file reader with a next step: `then` runs on the decoded document while
// the file is still open (it is closed after everything else, on every path).
// The result is the first failure, of the read or of `then`.
Status read_native_document_from_file_then(
    int fd, uint64_t byte_limit, const std::function<Status(DecodedNativeDocument&&)>& then);

// A whole container in memory: extraction with damage warnings, manifest,
// tile entries, the rebuilt raw stream, then the raw-stream reader on it.
Result<DecodedNativeDocument> read_native_container(std::span<const uint8_t> container);

// The decode of the record of `version` (29..70) from `reader`: the version
// table picks the layout, so versions sharing a layout share it. Failures
// read "decode failed: " and the decoder's text.
Result<DocFileV70> decode_doc_file_version(RecordReader& reader, uint32_t version);

}  // namespace tamsel::format
