#pragma once
// An axis-aligned rectangle of an RGBA8 image (exactly W x H x 4 bytes)
// painted with one opaque colour. Pure; any thread.

#include <cstdint>
#include <span>

namespace tamsel::paint {

// Writes (R, G, B, 255) into every pixel of the inclusive rectangle (x0, y0)
// .. (x1, y1); `rgb` holds R in its low byte, then G, then B. Refuses (false,
// nothing written) an empty image, a buffer of another length, a corner past
// the image or a reversed rectangle.
bool fill_rect_opaque(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, std::uint32_t x0,
                      std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint32_t rgb);

}  // namespace tamsel::paint
