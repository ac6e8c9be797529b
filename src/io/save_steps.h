#pragma once
// Steps of the save and export orchestration that encode pictures and write
// bytes: the PNG of an exported image, the document thumbnail beside it and
// the staged write of finished bytes.
//
// Worker threads (any thread); nothing here touches the application state.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "common/thumbnail_textures.h"

namespace tamsel::io {

// The thumbnail pixels as PNG bytes; none when they cannot be encoded (a
// thumbnail is never worth failing a save for).
std::optional<std::vector<std::uint8_t>> thumbnail_png_step(const RgbaImage& thumbnail);

// Renders the document thumbnail from the shared snapshot the caller holds:
// an image of at most 256 pixels on its long side, or none.
using DocumentThumbnailRender = std::function<std::optional<RgbaImage>()>;

struct ImageAndThumbnailPng {
  std::vector<std::uint8_t> image_png;
  std::optional<std::vector<std::uint8_t>> thumbnail_png;  // none when no thumbnail was rendered
};

// Encodes the image as PNG, then renders the document thumbnail and encodes it
// too. The first encoding failure is passed on and stops the rest; an image
// that fails to encode renders no thumbnail.
Result<ImageAndThumbnailPng> image_and_thumbnail_png(const RgbaImage& image,
                                                     const DocumentThumbnailRender& render_thumbnail);

// Writes the bytes to `destination` through a staging file beside it (the
// destination is replaced whole or left as it was) and releases them.
Status staged_write_step(const std::filesystem::path& destination, std::vector<std::uint8_t>&& bytes);

}  // namespace tamsel::io
