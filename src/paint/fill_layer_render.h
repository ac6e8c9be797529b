#pragma once
// A fill layer's pixels over the whole canvas: its solid colour, its gradient
// or its tiled pattern, as layer pixels (premultiplied, ready to become
// tiles).
//
// Threads: callable from any thread; the gradient and pattern rows and the
// premultiplication go to the data-parallel pool as their kernels say.

#include <cstdint>
#include <vector>

#include "document/layer_payloads.h"

namespace tamsel::paint {

// width x height x 4 bytes. A pattern whose checks fail leaves the canvas
// transparent. Gradient stops that follow the main colour take `main`.
std::vector<std::uint8_t> render_fill_layer_rgba(const document::FillLayerSettings& settings, std::uint32_t width,
                                                 std::uint32_t height, document::Rgb8 main);

}  // namespace tamsel::paint
