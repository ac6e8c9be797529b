#pragma once
// The CPU reference of the layer-stack composition: the oracle every GPU
// render is checked against, and the CPU baseline of the renderer's
// benchmarks. It follows the same rules as the GPU walk (blend modes from the
// one blend table, layer and folder masks, clip bases per depth, hidden
// layers that still serve as clip bases, isolated folders and pass-through
// folders over a copy of their backdrop, eight deep) and rounds every
// intermediate composite to half precision, as the GPU's RGBA16F tile
// targets hold them. Layers drawn through animation transforms and
// adjustment layers are not part of it.
//
// Reads the tiles' CPU copies; any thread while the document is not changed.

#include <cstdint>
#include <span>
#include <vector>

#include "document/composite_order.h"
#include "document/document.h"
#include "render/blend.h"

namespace tamsel::render {

// One tile's composite over `clear` (256 x 256 premultiplied linear, rows top
// to bottom) for the entries of `order`.
std::vector<Rgba> reference_compose_tile(const document::Document& document,
                                         std::span<const document::CompositeOrderEntry> order, std::uint64_t tile,
                                         std::uint32_t tiles_per_row, Rgba clear);

// The whole canvas as the canvas texture stores it: RGBA8, sRGB-encoded
// premultiplied colour, rows of width x 4 bytes. Tiles are composed in
// parallel on the data-parallel pool.
std::vector<std::uint8_t> reference_compose_canvas(const document::Document& document, std::uint32_t width,
                                                   std::uint32_t height, Rgba clear);

// The live Gaussian blur over a whole width x height image (premultiplied
// linear, rows top to bottom): two passes of exp(-i^2 / (2 radius^2)) weights
// for i in -margin..margin, edge pixels repeated, each pass rounded to half
// precision as the GPU's neighbourhood textures hold it.
void reference_gaussian_blur(std::vector<Rgba>& image, std::uint32_t width, std::uint32_t height, float radius,
                             std::uint32_t margin);

// A colour rounded to half precision per channel.
Rgba round_to_half(Rgba c);

}  // namespace tamsel::render
