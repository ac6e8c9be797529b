#pragma once
// A painted document of 4096 x 4096 for the renderer's benchmarks: an opaque
// paper layer and painted layers above it whose tiles all differ.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "document/document.h"
#include "render/blend.h"

namespace tamsel::bench {

inline constexpr std::uint32_t kLayerDocumentSide = 4096;

// One painted tile: a soft disc of a colour that depends on the layer and the
// slot, crossed by line-art strokes whose spacing depends on them too, so no
// two tiles of the document are alike (the caches see as many distinct tiles
// as a real painting of this size).
inline std::vector<std::uint8_t> painted_tile_pixels(std::uint32_t layer, std::uint64_t slot) {
  std::vector<std::uint8_t> px(document::kTileBytes);
  const std::uint32_t seed = layer * 977u + static_cast<std::uint32_t>(slot) * 131u;
  const float colour[3] = {float(seed % 255) / 255.0f, float((seed / 7) % 255) / 255.0f,
                           float((seed / 49) % 255) / 255.0f};
  // Premultiplied colour stored sRGB-encoded, as tile pages hold it, for
  // every alpha byte.
  std::uint8_t encoded[3][256];
  for (int c = 0; c < 3; ++c) {
    for (int a = 0; a < 256; ++a) {
      encoded[c][a] = std::uint8_t(std::lround(render::linear_to_srgb(colour[c] * float(a) / 255.0f) * 255.0f));
    }
  }
  const std::uint32_t spacing = 23 + seed % 31;
  for (std::uint32_t y = 0; y < 256; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      std::uint8_t* p = px.data() + (std::size_t{y} * 256 + x) * 4;
      if ((x + 2 * y + seed) % spacing < 3) {
        p[0] = p[1] = p[2] = 20, p[3] = 255;
        continue;
      }
      const int dx = int(x) - 128, dy = int(y) - 128;
      const int a = std::clamp(255 - (dx * dx + dy * dy) * 255 / (150 * 150), 0, 255);
      for (int c = 0; c < 3; ++c) p[c] = encoded[c][a];
      p[3] = std::uint8_t(a);
    }
  }
  return px;
}

struct BenchDocument {
  document::Document doc;
  std::uint64_t composed_tiles = 0;  // non-empty slots of visible layers
  std::uint64_t empty_slots = 0;
  std::uint64_t solid_slots = 0;
};

// `layers` layers over 4096 x 4096: an opaque paper layer (solid tiles) and
// painted layers above it, a quarter of whose slots are empty; a few blend
// modes (or Normal throughout, as a painting's layers mostly are) and
// opacities.
inline BenchDocument build_bench_document(document::TileDevice& tiles, std::uint32_t layers, bool all_normal) {
  BenchDocument out{std::move(document::create_document_with_paper(tiles, kLayerDocumentSide, kLayerDocumentSide,
                                                                   document::LinearRgba{1, 1, 1, 1})
                                  .value())};
  const std::uint64_t slots = out.doc.grid_tile_count;
  out.composed_tiles = slots;
  out.solid_slots = slots;
  for (std::uint32_t n = 1; n < layers; ++n) {
    const std::size_t at = document::insert_new_raster_layer(out.doc, out.doc.layers.size());
    document::Layer& layer = out.doc.layers[at];
    for (std::uint64_t s = 0; s < slots; ++s) {
      if ((s * 7 + n) % 4 == 0) {
        ++out.empty_slots;
        continue;
      }
      (void)document::put_grid_tile(layer.pixels, s, tiles.new_tile_from_raw(painted_tile_pixels(n, s)));
      ++out.composed_tiles;
    }
    static constexpr document::BlendMode kModes[] = {document::BlendMode::normal, document::BlendMode::multiply,
                                                     document::BlendMode::screen, document::BlendMode::overlay};
    layer.blend_mode = all_normal ? document::BlendMode::normal : kModes[n % 4];
    if (n % 5 == 0) layer.opacity = 0.5f;
  }
  return out;
}

}  // namespace tamsel::bench
