#pragma once
// The painting the autosave tests repeat in a child process and in the test
// itself: step n writes one tile of the bottom layer with pixels that only
// step n gives, so a restored document shows which snapshot it came from.

#include <cstdint>
#include <vector>

#include "document/document.h"
#include "document/tile_grid.h"

namespace tamsel::app::testing {

inline constexpr std::uint32_t kAutosavePaintSide = 512;  // four tiles

inline void paint_autosave_step(document::Document& doc, document::TileDevice& tiles, std::uint32_t step) {
  std::vector<std::uint8_t> rgba(document::kTileBytes);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = static_cast<std::uint8_t>(step * 37);
    rgba[i + 1] = static_cast<std::uint8_t>(i / 1024);
    rgba[i + 2] = static_cast<std::uint8_t>(step);
    rgba[i + 3] = 255;
  }
  (void)document::put_grid_tile(doc.layers[0].pixels, step % 4, tiles.new_tile_from_raw(rgba));
  doc.revision += 1;
}

// The pixels of every layer, tile by tile (empty slots as no bytes).
inline std::vector<std::vector<std::uint8_t>> autosave_layer_pixels(const document::Document& doc) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const document::Layer& layer : doc.layers) {
    for (const document::TileRef& tile : layer.pixels.slots) out.push_back(tile ? tile->rgba() : std::vector<std::uint8_t>{});
  }
  return out;
}

}  // namespace tamsel::app::testing
