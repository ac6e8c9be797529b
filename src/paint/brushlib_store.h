#pragma once
// The brush library file "brushes.dat" (and the single-brush ".tbrush" file of
// the same format): its reader for format versions 1 to 21, its writer
// (versions 17 to 21, the lowest that keeps every record's data), and the
// store's path, load and save.
//
// Reading is forgiving with values (clamped or defaulted) and strict with
// bytes: any malformed byte makes the whole file unreadable, and such a file,
// like a newer one, is protected (see brush_library.h). A save goes through a
// staging file, so a failed save leaves the previous file whole.
// Threads: the UI thread; the reader keeps no state between calls.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "paint/brush_data.h"
#include "paint/brush_library.h"

namespace tamsel::paint {

// The eight bytes every library and preset file starts with.
inline constexpr uint8_t kBrushLibraryMagic[8] = {0x42, 0x57, 0x42, 0x52, 0x55, 0x53, 0x48, 0x01};
inline constexpr uint32_t kNewestBrushLibraryVersion = 21;
inline constexpr uint64_t kMaxBrushRecords = 65535;
inline constexpr uint64_t kMaxBrushLibraryItems = 1000000;

BrushLibraryLoad read_brush_library_bytes(std::span<const uint8_t> bytes);
// The file bytes, or "encode refused: ..." when a list is over its limit.
Result<std::vector<uint8_t>> encode_brush_library(const std::vector<BrushData>& user_presets,
                                                  const std::vector<BrushData>& modified_builtins);

// "brushes.dat" in the settings folder (created when missing), or none.
std::optional<std::filesystem::path> brush_library_path();
// None, the library, or protected; sets or clears the process-wide protection.
BrushLibraryLoad load_brush_library();
BrushLibraryLoad load_brush_library_from(const std::filesystem::path& file);
// Refused while the library is protected; otherwise written through a staging
// file ("save failed: ..." on failure, the old file intact).
Status save_brush_library(const std::vector<BrushData>& user_presets,
                          const std::vector<BrushData>& modified_builtins);
Status save_brush_library_to(const std::filesystem::path& file, const std::vector<BrushData>& user_presets,
                             const std::vector<BrushData>& modified_builtins);

}  // namespace tamsel::paint
