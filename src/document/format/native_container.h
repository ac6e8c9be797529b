#pragma once
// The native container from and to the version-70 record: the manifest
// decoders of versions 42 to 70, the container writer's record half (tiles
// moved into their own entries, the manifest encoded behind "KELVARIN"), and
// the reader's rebuild of one raw stream for the native document reader.
//
// Threading: pure functions on the caller's thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "document/format/doc_records.h"
#include "document/format/limited_buffer.h"
#include "document/format/zip_container.h"

namespace tamsel::format {

// Decodes a "manifest.bin" record (the bytes from the version on) in the
// layout of `version` (42..70) under a budget of its length, refusing bytes
// left over, and lifts it to version 70 (later sections empty). Errors are
// the decoder's texts, without the caller's prefix.
Result<DocFileV70> decode_manifest_entry(uint32_t version, std::span<const uint8_t> record);

// Appends the version-70 record (every field and section, tiles inline) to a
// buffer that already holds the marker.
Status reencode_container_as_raw_stream(Bytes& out, const DocFileV70& record);

// The container of a document: a version-70 manifest whose layer, layer-mask
// and folder-mask tiles are moved into tile entries, then the archive. The
// record is left as it came (tiles back in their slots). On failure the text
// says why; the caller then
// saves a raw stream instead (except for a manifest encode failure, which is
// "native manifest encode failed: ...").
Result<Bytes> write_native_container(DocFileV70& record,
                                     std::optional<std::span<const uint8_t>> thumbnail);

// What the container reader hands on to the native document reader.
struct ContainerReadResult {
  Bytes raw_stream;                   // "KELVARIN" + the version-70 record with its tiles
  std::vector<std::string> warnings;  // damage warnings, closed by the omitted-count line
};

// Steps of the container read up to the rebuilt raw stream: ZIP framing and
// extraction, mimetype, manifest (framing, decode, lift), tile entries, and
// the re-encode. Every failure text is the one the open reports.
Result<ContainerReadResult> read_native_container_stream(std::span<const uint8_t> bytes);

}  // namespace tamsel::format

namespace tamsel::format {

// The raw native stream of a document in the layout of `version` (29..70),
// built in a LimitedDocumentBuffer: "KELVARIN" then the record. Failures read
// "encode failed: " and the encoder's text, for example "encode failed: io
// error: document exceeds the 128 MiB safety limit".
Result<Bytes> encode_document_raw_stream(const DocFileV70& record, uint32_t version,
                                         uint64_t limit = kBookPageStreamLimit);

}  // namespace tamsel::format
