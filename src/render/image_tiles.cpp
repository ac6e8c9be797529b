#include "render/image_tiles.h"

#include <algorithm>
#include <limits>

namespace tamsel::render {

namespace {

std::uint64_t tiles_across_of(std::uint32_t width) { return (std::uint64_t{width} + document::kTileSide - 1) / document::kTileSide; }

bool image_matches_canvas(std::span<const std::uint8_t> image, CanvasSize canvas) {
  return canvas.width != 0 && canvas.height != 0 &&
         image.size() == std::uint64_t{canvas.width} * canvas.height * 4;
}

// The tile's pixel rectangle clipped to the canvas; empty when it lies outside.
struct ImageTileRect {
  std::uint32_t x0 = 0, y0 = 0, width = 0, height = 0;
};

ImageTileRect image_tile_rect(CanvasSize canvas, std::uint64_t index) {
  const std::uint64_t across = tiles_across_of(canvas.width);
  if (across == 0) return {};
  const std::uint64_t x0 = (index % across) * document::kTileSide, y0 = (index / across) * document::kTileSide;
  if (x0 >= canvas.width || y0 >= canvas.height) return {};
  return {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
          static_cast<std::uint32_t>(std::min<std::uint64_t>(canvas.width - x0, document::kTileSide)),
          static_cast<std::uint32_t>(std::min<std::uint64_t>(canvas.height - y0, document::kTileSide))};
}

}  // namespace

std::uint32_t canvas_tile_total(CanvasSize canvas) {
  const std::uint64_t down = (std::uint64_t{canvas.height} + document::kTileSide - 1) / document::kTileSide;
  const std::uint64_t total = tiles_across_of(canvas.width) * down;
  return total > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                           : static_cast<std::uint32_t>(total);
}

bool image_tile_has_alpha(std::span<const std::uint8_t> image, CanvasSize canvas, std::uint64_t index) {
  if (!image_matches_canvas(image, canvas)) return false;
  const ImageTileRect r = image_tile_rect(canvas, index);
  const std::uint64_t stride = std::uint64_t{canvas.width} * 4;
  for (std::uint32_t y = 0; y < r.height; ++y) {
    const std::uint8_t* row = image.data() + (r.y0 + y) * stride + std::uint64_t{r.x0} * 4;
    for (std::uint32_t x = 0; x < r.width; ++x)
      if (row[x * 4 + 3] != 0) return true;
  }
  return false;
}

Result<std::vector<TileReplacement>> upload_image_tiles(GpuTileDevice& tiles, std::span<const std::uint8_t> image,
                                                        CanvasSize canvas,
                                                        std::span<const std::uint64_t> indices) {
  if (Status h = tiles.health(); !h) return h.error();
  if (!image_matches_canvas(image, canvas))
    return make_error(ErrorCode::invalid, "the image does not have the canvas size");
  gpu::Queue queue = tiles.gpu_device().queue();
  std::vector<TileReplacement> out;
  out.reserve(indices.size());
  for (const std::uint64_t index : indices) {
    if (!image_tile_has_alpha(image, canvas, index)) {
      out.push_back({index, nullptr});
      continue;
    }
    const ImageTileRect r = image_tile_rect(canvas, index);
    document::WritableTile tile = tiles.solid_color_tile({0, 0, 0, 0});
    TilePins pins(tiles);
    auto where = tiles.ensure_tile_resident_for_write(tile, pins);
    if (!where) return std::move(where).error();  // `out` releases the tiles made so far
    const std::uint64_t offset = (std::uint64_t{canvas.width} * r.y0 + r.x0) * 4;
    queue.write_texture({where->page.texture, 0, {where->column * document::kTileSide, where->row * document::kTileSide, 0}},
                        image, {offset, canvas.width * 4, r.height}, {r.width, r.height, 1});
    pins.release();
    out.push_back({index, std::move(tile)});
  }
  return out;
}

}  // namespace tamsel::render
