#pragma once
// PNG data of the system clipboard: the header check that runs before any
// foreign image is decoded, and the encoder and decoder (libpng).

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "platform/system_clipboard.h"

namespace tamsel::platform {

struct PngImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size in the IHDR chunk that must open the data after the PNG signature.
// `parse` when the signature or the chunk is missing or malformed, or an edge
// is 0 or past 2^31 - 1 (the PNG limit).
Result<PngImageSize> read_png_image_size(std::span<const std::uint8_t> png);

// Straight-alpha RGBA8 (width x height x 4 bytes) as PNG data.
Result<std::vector<std::uint8_t>> encode_clipboard_png(std::uint32_t width, std::uint32_t height,
                                                       std::span<const std::uint8_t> rgba);

// PNG data as straight-alpha RGBA8. The header is checked first: an edge past
// `edge_limit` gives an image with `over_edge_limit` set and no pixels, and
// nothing is decoded. `parse` for data that is not a readable PNG image.
Result<ClipboardImage> decode_clipboard_png(std::span<const std::uint8_t> png,
                                            std::uint32_t edge_limit = kClipboardImageEdgeLimit);

}  // namespace tamsel::platform
