#pragma once
// Saving a native document from its encoded version-70 record: the choice
// between the container and the raw stream (the classic-save switch, and the
// silent fallback to a raw stream when a container cannot be built), and the
// staged write of either form to disk (written beside the destination, read
// back and checked, flushed, then moved over it; a symbolic link at the
// destination is refused).
//
// Threading: the bytes are built on the thread that owns the document;
// `write_native_document_file` runs on the background save thread (or the
// caller's thread for recovery copies). The fault hook is process-wide.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "common/result.h"
#include "document/format/doc_records.h"
#include "document/format/model_encoder.h"
#include "document/format/version_select.h"

namespace tamsel::format {

// The finished archive; its capacity equals its length.
struct NativeContainer {
  Bytes bytes;
};
// The versioned record, written as "KELVARIN" + its record.
struct NativeClassic {
  VersionedDocument document;
};
using NativeSaveBytes = std::variant<NativeContainer, NativeClassic>;

// The raw-stream payload of an encoded document: the version chosen by content.
NativeClassic build_classic_payload(DocFileV70 encoded);

// The bytes of a save from the encoded document record and an optional PNG
// thumbnail. With `classic_requested` (the process's classic-save switch) the
// raw-stream payload. Otherwise the container: version 70, every layer, mask
// and folder-mask tile moved into its tile entry. When the container cannot be
// built (size overflow, the 4 GiB or 65,535-entry ZIP32 ceilings, memory) the
// tiles go back into their slots and the raw-stream payload is returned
// instead, without a message. The only error is "native manifest encode
// failed: {}" (a record check of the manifest).
Result<NativeSaveBytes> build_native_save_bytes(DocFileV70 encoded,
                                                std::optional<std::span<const uint8_t>> thumbnail,
                                                bool classic_requested);

// The same from the open document: `encode_document_model` first (its error is
// returned unchanged), then the choice above. `classic_requested` is the
// process's classic-save switch, read by the caller.
Result<NativeSaveBytes> write_native_container(document::TileDevice& tiles,
                                               const document::Document& doc,
                                               const document::EditHistory& history,
                                               ModelEncodeInput input,
                                               std::optional<std::span<const uint8_t>> thumbnail,
                                               bool classic_requested);
// The raw-stream payload of the open document (the Book page form).
Result<NativeClassic> build_classic_payload(document::TileDevice& tiles,
                                            const document::Document& doc,
                                            const document::EditHistory& history,
                                            ModelEncodeInput input);

// Writes a save's bytes to `destination` through a staging file beside it:
// inspect, create, copy mode and ACL, write (the raw form streams through a
// 256 KiB buffer), read back and check, fsync, then replace the destination
// (write-through) if it is still the file inspected. Either the destination is
// replaced whole or it is left as it was. The inspection and creation texts
// come unchanged; every later failure reads "write failed: {cause}" (with the
// kept-staging-file sentence when the staging file could not be proven this
// save's own). On success, an optional durability warning.
Result<std::optional<std::string>> write_native_document_file(
    const std::filesystem::path& destination, const NativeSaveBytes& payload);

// Test seam: points of `write_native_document_file` where a hook runs with the
// staging file's handle. `writing` follows every write call that reached the
// file (with the running byte count); `written` comes after the last byte and
// before the read-back; `checked` after the read-back; `synced` after the
// fsync, before the commit. A returned error fails that step with its text.
enum class NativeSaveStep { writing, written, checked, synced };
using NativeSaveFaultHook = std::function<Status(NativeSaveStep, uint64_t bytes, int staging_fd)>;
void set_native_save_fault_hook(NativeSaveFaultHook hook);

}  // namespace tamsel::format
