#pragma once
// Straight RGBA8 pixels to layer pixels and back. Layer pixels hold alpha
// premultiplied in linear light: each colour byte is the sRGB encoding of
// (linear colour x alpha). Alpha is never changed.
//
// Threads: callable from any thread. The whole-buffer forms follow the Bytes
// rule of `pixel_loops.h` (131,072 bytes and a pool of 2 or more threads: on
// the pool; otherwise on the calling thread); the bytes are the same either
// way. The conversion tables are built once, on first use.

#include <cstdint>
#include <span>

namespace tamsel::paint {

// One straight pixel to its premultiplied form, in place (the first 4 bytes).
// Alpha 0 zeroes the colour; alpha 255 leaves the pixel as it is.
void premultiply_srgb_pixel(std::span<std::uint8_t> pixel);

// One premultiplied pixel back to straight colour, in place. Alpha 0 and 255
// leave the pixel as it is; a colour brighter than its alpha allows gives 255.
void unpremultiply_srgb_pixel(std::span<std::uint8_t> pixel);

// Every whole pixel of the buffer, in place; bytes after the last whole pixel
// and buffers shorter than 4 bytes are left alone.
void par_premultiply_pixels(std::span<std::uint8_t> pixels);
void par_unpremultiply_pixels(std::span<std::uint8_t> pixels);

}  // namespace tamsel::paint
