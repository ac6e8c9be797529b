#include "render/layer_readback.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "document/document.h"
#include "render/tile_grid_cell.h"

namespace tamsel::render {

using document::kTileBytes;
using document::kTileSide;

namespace {

constexpr std::uint64_t kLayerReadRowBytes = std::uint64_t{kTileSide} * 4;

// The store answered with less than it was asked for.
constexpr std::string_view kShortTileRead = "the tile store returned fewer tiles or bytes than asked";

std::uint64_t readback_tile_total(CanvasSize canvas) {
  return document::canvas_grid_size(canvas.width, canvas.height).tile_count;
}

std::uint64_t readback_columns(CanvasSize canvas) {
  return document::canvas_grid_size(canvas.width, canvas.height).columns;
}

// The present slots below both the slot count and `tile_total`, ascending.
std::vector<IndexedTile> present_canvas_tiles(const document::TileSlots& slots, CanvasSize canvas) {
  std::vector<IndexedTile> out;
  const std::uint64_t end = std::min<std::uint64_t>(slots.size(), readback_tile_total(canvas));
  for (std::uint64_t t = 0; t < end; ++t) {
    if (slots[t]) out.push_back({t, slots[t]});
  }
  return out;
}

}  // namespace

std::optional<gpu::GpuTileError> StoreTileReader::health() const { return store_.device->device_health(); }

std::optional<gpu::GpuTileError> StoreTileReader::last_failure() const {
  return store_.device->health_record().last_failure();
}

Result<std::vector<std::vector<std::uint8_t>>> StoreTileReader::read_tiles_rgba(
    std::span<const document::TileRef> tiles) {
  return store_.device->read_tiles_rgba(store_.cpu_copies_only, tiles);
}

Status tile_reader_health(const TileReader& tiles) {
  if (auto h = tiles.health()) return to_error(*h);
  return ok_status();
}

Status for_each_tile_rgba(TileReader& tiles, std::span<const IndexedTile> wanted,
                          const std::function<void(std::uint64_t, std::span<const std::uint8_t>)>& use) {
  std::vector<document::TileRef> batch;
  for (std::size_t begin = 0; begin < wanted.size(); begin += kLayerReadBatchTiles) {
    const std::size_t n = std::min(kLayerReadBatchTiles, wanted.size() - begin);
    batch.clear();
    for (std::size_t k = 0; k < n; ++k) batch.push_back(wanted[begin + k].tile);
    auto read = tiles.read_tiles_rgba(batch);
    if (!read) return std::move(read).error();
    if (read->size() < n) return to_error(gpu::GpuTileError::readback(kShortTileRead));
    for (std::size_t k = 0; k < n; ++k) {
      if ((*read)[k].size() < kTileBytes) return to_error(gpu::GpuTileError::readback(kShortTileRead));
    }
    for (std::size_t k = 0; k < n; ++k) use(wanted[begin + k].index, std::span((*read)[k]).first(kTileBytes));
  }
  return ok_status();
}

Result<std::vector<std::uint8_t>> read_layer_rgba(TileReader& tiles, std::span<const document::Layer> layers,
                                                  CanvasSize canvas, std::uint64_t layer_index) {
  if (Status h = tile_reader_health(tiles); !h) return h.error();
  const std::uint64_t w = canvas.width, h = canvas.height;
  std::vector<std::uint8_t> image(w * h * 4, 0);
  if (layer_index >= layers.size()) return image;
  const std::uint64_t columns = readback_columns(canvas);
  const auto present = present_canvas_tiles(layers[layer_index].pixels.slots, canvas);
  Status read = for_each_tile_rgba(tiles, present, [&](std::uint64_t t, std::span<const std::uint8_t> rgba) {
    const auto [c0, r0, x0, y0] = render_tile_grid_cell(t, columns, kTileSide, kTileSide);
    const std::uint64_t cols = std::min<std::uint64_t>(kTileSide, w - x0);
    const std::uint64_t rows = std::min<std::uint64_t>(kTileSide, h - y0);
    for (std::uint64_t k = 0; k < rows; ++k) {
      std::memcpy(image.data() + ((y0 + k) * w + x0) * 4, rgba.data() + k * kLayerReadRowBytes, cols * 4);
    }
  });
  if (!read) return read.error();
  return image;
}

CanvasRegion clip_region_to_canvas(CanvasSize canvas, std::uint64_t x, std::uint64_t y, std::uint64_t width,
                                   std::uint64_t height) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t w = canvas.width, h = canvas.height;
  const std::uint64_t x0 = std::min(x, w), y0 = std::min(y, h);
  const std::uint64_t x1 = std::min(w, width > kMax - x ? kMax : x + width);
  const std::uint64_t y1 = std::min(h, height > kMax - y ? kMax : y + height);
  return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

Result<std::vector<std::uint8_t>> read_layer_region_rgba(TileReader& tiles, std::span<const document::Layer> layers,
                                                         CanvasSize canvas, std::uint64_t layer_index,
                                                         std::uint64_t x, std::uint64_t y, std::uint64_t width,
                                                         std::uint64_t height) {
  if (Status h = tile_reader_health(tiles); !h) return h.error();
  const CanvasRegion r = clip_region_to_canvas(canvas, x, y, width, height);
  std::vector<std::uint8_t> image(r.width * r.height * 4, 0);
  if (r.width == 0 || r.height == 0 || layer_index >= layers.size()) return image;
  const std::uint64_t x1 = r.x + r.width, y1 = r.y + r.height;
  const std::uint64_t columns = readback_columns(canvas);
  const document::TileSlots& slots = layers[layer_index].pixels.slots;
  std::vector<IndexedTile> wanted;
  for (std::uint64_t row = r.y / kTileSide; row <= (y1 - 1) / kTileSide; ++row) {
    for (std::uint64_t col = r.x / kTileSide; col <= (x1 - 1) / kTileSide; ++col) {
      const std::uint64_t t = row * columns + col;
      if (t < slots.size() && slots[t]) wanted.push_back({t, slots[t]});
    }
  }
  Status read = for_each_tile_rgba(tiles, wanted, [&](std::uint64_t t, std::span<const std::uint8_t> rgba) {
    const auto [tc, tr, tx, ty] = render_tile_grid_cell(t, columns, kTileSide, kTileSide);
    const std::uint64_t xs = std::max(r.x, tx), xe = std::min(tx + kTileSide, x1);
    for (std::uint64_t py = std::max(r.y, ty); py < std::min(ty + kTileSide, y1); ++py) {
      std::memcpy(image.data() + ((py - r.y) * r.width + (xs - r.x)) * 4,
                  rgba.data() + (py - ty) * kLayerReadRowBytes + (xs - tx) * 4, (xe - xs) * 4);
    }
  });
  if (!read) return read.error();
  return image;
}

Result<MaskChannel> read_tile_grid_rgba(TileReader& tiles, const document::LayerMask& mask, CanvasSize canvas) {
  if (Status h = tile_reader_health(tiles); !h) return h.error();
  const std::uint64_t w = canvas.width, h = canvas.height;
  MaskChannel out{std::vector<std::uint8_t>(w * h, 255), mask.enabled};
  const std::uint64_t columns = readback_columns(canvas);
  const auto present = present_canvas_tiles(mask.slots, canvas);
  Status read = for_each_tile_rgba(tiles, present, [&](std::uint64_t t, std::span<const std::uint8_t> rgba) {
    const auto [c0, r0, x0, y0] = render_tile_grid_cell(t, columns, kTileSide, kTileSide);
    const std::uint64_t cols = std::min<std::uint64_t>(kTileSide, w - x0);
    const std::uint64_t rows = std::min<std::uint64_t>(kTileSide, h - y0);
    for (std::uint64_t k = 0; k < rows; ++k) {
      std::uint8_t* dst = out.values.data() + (y0 + k) * w + x0;
      const std::uint8_t* src = rgba.data() + k * kLayerReadRowBytes;
      for (std::uint64_t j = 0; j < cols; ++j) dst[j] = src[j * 4];
    }
  });
  if (!read) return read.error();
  return out;
}

std::uint64_t tile_change_limit(CanvasSize canvas) {
  return std::max<std::uint64_t>(64, readback_tile_total(canvas) / 2);
}

void mark_layer_tiles_dirty(TileChangeMap& changed, CanvasSize canvas, std::uint64_t layer_id,
                            std::span<const std::uint64_t> tile_indices) {
  const std::uint64_t limit = tile_change_limit(canvas);
  auto it = changed.find(layer_id);
  if (it == changed.end()) {
    changed.emplace(layer_id, TileList(tile_indices.begin(), tile_indices.end()));
    return;
  }
  auto* list = std::get_if<TileList>(&it->second);
  if (list == nullptr) return;  // WholeLayer already
  list->insert(list->end(), tile_indices.begin(), tile_indices.end());
  if (list->size() <= limit) return;
  std::sort(list->begin(), list->end());
  list->erase(std::unique(list->begin(), list->end()), list->end());
  if (list->size() > limit) it->second = WholeLayer{};
}

}  // namespace tamsel::render
