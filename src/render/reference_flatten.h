#pragma once
// The document flattened on the CPU by the reference compositor (blend.h): the
// oracle the GPU flatten is checked against and its peer in the benchmarks.
//
// Scope: the layers in stack order (index 0 at the bottom), each effectively
// visible one laid over the composite with its opacity and blend mode. Masks,
// clipping and folder blending are not applied here. Between layers the
// composite is rounded toward zero to half floats, as the GPU's tile targets
// store it, so twenty stacked layers still agree with the GPU within a step.
//
// Reads the tiles' CPU copies: GPU-newer tiles must be read back first.
// Threads: any thread; the tiles are spread over the data-parallel pool.

#include <cstdint>
#include <vector>

#include "document/document.h"

namespace tamsel::render {

// W x H x 4 bytes, premultiplied sRGB-encoded as tiles store them.
std::vector<std::uint8_t> reference_flatten_visible_layers(const document::Document& doc, std::uint32_t width,
                                                           std::uint32_t height);

}  // namespace tamsel::render
