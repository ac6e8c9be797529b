#pragma once
// Image operations on flattened document pixels: the document thumbnail that
// saves and exports store beside the document, its PNG form with the
// built-in colour profile, and the crop of an image to its visible pixels.
//
// Images are RGBA8, rows top to bottom without gaps, width x height x 4 bytes.
// Pure functions: any thread (a save worker may encode the thumbnail).

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"

namespace tamsel::render {

// The long side of a document thumbnail at most.
inline constexpr std::uint32_t kDocumentThumbnailSide = 256;

struct ThumbnailImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Scales the image so its long side is at most 256 (never enlarging), each
// side at least 1, with a triangle filter. Fails with "thumbnail source did
// not fit its buffer" when `pixels` holds fewer than width x height x 4 bytes,
// or none while width and height are both non-zero.
Result<ThumbnailImage> render_document_thumbnail(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                 std::uint32_t height);

// An 8-bit RGBA PNG (fast compression, adaptive row filters) carrying the
// built-in ICC profile. Fails with "PNG encode failed: " and the encoder's
// text.
Result<std::vector<std::uint8_t>> encode_png_thumbnail(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                       std::uint32_t height);

struct AlphaCrop {
  std::vector<std::uint8_t> pixels;
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};

// The image cut to the bounds of its pixels whose alpha is not 0; at least
// 1 x 1 (a fully transparent image gives its top-left pixel). `pixels` must
// hold width x height x 4 bytes: a shorter buffer is a broken invariant.
AlphaCrop crop_to_alpha_bounds(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height);

}  // namespace tamsel::render
