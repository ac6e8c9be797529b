#pragma once
// Image files read for import as straight RGBA8: PNG files for now; the
// other formats come with the image import. Any thread.

#include <filesystem>

#include "common/result.h"
#include "common/thumbnail_textures.h"

namespace tamsel::app {

// Pictures with more pixels than this are refused before any is decoded.
inline constexpr std::uint64_t kMaxImportPixels = 1ull << 28;

// Opens the file without blocking (a FIFO or device is refused as not a
// regular file) and decodes it; fails with "cannot read this image: " and
// the reason, or "the image is too large".
Result<RgbaImage> load_image_file_for_import(const std::filesystem::path& path);

}  // namespace tamsel::app
