#pragma once
// The background save: the body of the thread that writes an encoded document
// to disk and then its thumbnail, and the messages of the export read-back
// check. The worker touches no application state; it owns its job and hands
// back its result.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.h"
#include "document/format/document_save.h"

namespace tamsel::format {

// A flattened picture of the document, saved as a PNG file after the document.
struct SaveThumbnail {
  Bytes rgba;  // width * height * 4 bytes, rows top to bottom
  std::filesystem::path png_path;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct BackgroundSaveJob {
  std::filesystem::path destination;
  NativeSaveBytes document;
  std::optional<SaveThumbnail> thumbnail;
};

struct BackgroundSaveSaved {
  std::optional<std::string> durability_warning;
};
struct BackgroundSaveFailed {
  std::string text;
};
using BackgroundSaveResult = std::variant<BackgroundSaveSaved, BackgroundSaveFailed>;

// Writes the document (write_native_document_file); only when that succeeded,
// writes the thumbnail, whose failure changes nothing in the result.
BackgroundSaveResult run_background_save(BackgroundSaveJob job);

// An 8-bit RGBA PNG of the pixels; refuses pixel data whose length is not
// width * height * 4 and a zero or oversized side.
Result<Bytes> encode_rgba_png(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);

// ---- Export read-back messages ----
// "it did not read back correctly ({detail}). It may be damaged, so export it again."
std::string export_readback_message(std::string_view detail);
std::string export_format_unreadable(std::string_view io_error);
std::string export_header_undecodable(std::string_view decode_error);
std::string export_reopen_failed(std::string_view io_error);
std::string export_read_failed(std::string_view io_error);
std::string export_pdf_trailer_missing();
std::string export_archive_unparsable(std::string_view zip_error);
std::string export_openraster_stack_missing();
std::string export_openraster_stack_unparsable(std::string_view xml_error);

// The big-endian u32 at `pos`, or nothing when the four bytes are not all
// inside `bytes`.
std::optional<uint32_t> read_u32_be_at(std::span<const uint8_t> bytes, size_t pos);

}  // namespace tamsel::format
