#pragma once
// Opening a stored document all the way to the document model: the native
// reader's checked record rebuilt into the document and its undo history.
// The notices are the container's damage warnings followed by the model's
// own. On the file path the file stays open until the document is built.
//
// Threading: the caller's thread (the tile store's).

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/result.h"
#include "document/format/model_decoder.h"
#include "document/tile.h"

namespace tamsel::format {

Result<LoadedDocumentModel> load_native_document_from_memory(document::TileDevice& tiles,
                                                              std::span<const uint8_t> source,
                                                              uint64_t byte_limit);
// Takes over `fd` as the file reader does.
Result<LoadedDocumentModel> load_native_document_from_file(document::TileDevice& tiles, int fd,
                                                           uint64_t byte_limit);
Result<LoadedDocumentModel> load_native_document_at_path(document::TileDevice& tiles,
                                                         const std::filesystem::path& path);

}  // namespace tamsel::format
