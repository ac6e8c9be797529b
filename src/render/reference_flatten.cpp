#include "render/reference_flatten.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/parallel.h"
#include "render/blend.h"
#include "render/tile_grid_cell.h"

namespace tamsel::render {

namespace {
// The value stored in a half-float texel, rounded toward zero: Vulkan lets an
// implementation round either way, and the CPU device (lavapipe) the tests
// run on truncates.
float reference_half_float(float v) {
  _Float16 h = static_cast<_Float16>(v);
  if (std::abs(static_cast<float>(h)) > std::abs(v)) {
    std::uint16_t bits;
    std::memcpy(&bits, &h, sizeof bits);
    if ((bits & 0x7FFFu) != 0) --bits;  // one step toward zero in sign-magnitude
    std::memcpy(&h, &bits, sizeof bits);
  }
  return static_cast<float>(h);
}
}  // namespace

std::vector<std::uint8_t> reference_flatten_visible_layers(const document::Document& doc, std::uint32_t width,
                                                           std::uint32_t height) {
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  if (out.empty()) return out;
  const document::GridSize grid = document::canvas_grid_size(width, height);
  std::vector<std::size_t> visible;
  for (std::size_t i = 0; i < doc.layers.size(); ++i) {
    if (document::is_layer_effectively_visible(doc, i)) visible.push_back(i);
  }
  constexpr std::uint32_t kSide = document::kTileSide;
  parallel_for_rows(grid.tile_count, 4, [&](std::size_t begin, std::size_t end) {
    std::vector<Rgba> composite(document::kTilePixels);
    for (std::size_t t = begin; t < end; ++t) {
      const TileGridCell cell = render_tile_grid_cell(t, grid.columns, kSide, kSide);
      const auto x0 = static_cast<std::uint32_t>(cell.x), y0 = static_cast<std::uint32_t>(cell.y);
      std::fill(composite.begin(), composite.end(), Rgba{});
      for (const std::size_t li : visible) {
        const document::Layer& layer = doc.layers[li];
        if (t >= layer.pixels.slots.size() || !layer.pixels.slots[t]) continue;
        const std::vector<std::uint8_t> tile = layer.pixels.slots[t]->rgba();
        ReferenceCompose compose;
        compose.page = tile;
        compose.page_width = kSide;
        compose.opacity = layer.opacity;
        compose.mode = static_cast<BlendMode>(static_cast<std::uint8_t>(layer.blend_mode));
        compose.canvas_x = x0;
        compose.canvas_y = y0;
        compose_tile_reference(composite, kSide, kSide, compose);
        // The GPU keeps the composite between layers in half floats.
        for (Rgba& c : composite) c = {reference_half_float(c.r), reference_half_float(c.g), reference_half_float(c.b), reference_half_float(c.a)};
      }
      const std::uint32_t columns = std::min(kSide, width - x0), rows = std::min(kSide, height - y0);
      for (std::uint32_t y = 0; y < rows; ++y) {
        std::uint8_t* row = out.data() + (std::size_t{y0 + y} * width + x0) * 4;
        for (std::uint32_t x = 0; x < columns; ++x) encode_page_texel(composite[std::size_t{y} * kSide + x], row + x * 4);
      }
    }
  });
  return out;
}

}  // namespace tamsel::render
