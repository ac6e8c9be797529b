#include "render/layer_thumbnails.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/panic.h"
#include "document/adjustment_color.h"
#include "document/document.h"
#include "document/srgb_profile.h"

namespace tamsel::render {

using document::kTileSide;

namespace {

constexpr std::uint64_t kThumbTileRowBytes = std::uint64_t{kTileSide} * 4;

std::uint8_t thumbnail_encode_srgb(float v) {
  const float scaled = std::round(document::srgb_encode(v) * 255.0f);  // halves away from zero
  return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

struct ThumbTileGeometry {
  std::uint64_t columns = 1;  // TX
  std::uint64_t total = 0;    // tile_total
};

ThumbTileGeometry thumb_tile_geometry(CanvasSize canvas) {
  const auto g = document::canvas_grid_size(canvas.width, canvas.height);
  return {std::max<std::uint64_t>(g.columns, 1), g.tile_count};
}

// Tile t's origin and the part of it inside the canvas (0 when outside).
struct ThumbTileExtent {
  std::uint64_t x0 = 0, y0 = 0, columns = 0, rows = 0;
};

ThumbTileExtent thumb_tile_extent(std::uint64_t t, std::uint64_t tiles_across, CanvasSize canvas) {
  ThumbTileExtent e;
  e.x0 = (t % tiles_across) * kTileSide;
  e.y0 = (t / tiles_across) * kTileSide;
  e.columns = e.x0 < canvas.width ? std::min<std::uint64_t>(kTileSide, canvas.width - e.x0) : 0;
  e.rows = e.y0 < canvas.height ? std::min<std::uint64_t>(kTileSide, canvas.height - e.y0) : 0;
  return e;
}

// The inclusive thumbnail pixel rectangle a canvas tile's pixels fall into.
struct ThumbFootprint {
  std::uint64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};

ThumbFootprint thumb_footprint(const ThumbTileExtent& e, CanvasSize canvas, ThumbnailSize size) {
  const std::uint64_t w = canvas.width, h = canvas.height, tw = size.width, th = size.height;
  return {tw * e.x0 / w, tw * (e.x0 + e.columns - 1) / w, th * e.y0 / h, th * (e.y0 + e.rows - 1) / h};
}

// Reads the wanted tiles and accumulates each with its extent.
Status accumulate_thumbnail_tiles(TileReader& tiles, std::span<const IndexedTile> wanted, CanvasSize canvas,
                                  ThumbnailAccumulator& acc, std::span<const std::uint8_t> filter) {
  const std::uint64_t across = thumb_tile_geometry(canvas).columns;
  return for_each_tile_rgba(tiles, wanted, [&](std::uint64_t t, std::span<const std::uint8_t> rgba) {
    const ThumbTileExtent e = thumb_tile_extent(t, across, canvas);
    accumulate_thumbnail_tile(rgba, e.x0, e.y0, e.columns, e.rows, canvas, acc, filter);
  });
}

std::vector<IndexedTile> present_thumbnail_tiles(const document::TileSlots& slots, CanvasSize canvas) {
  std::vector<IndexedTile> out;
  const std::uint64_t end = std::min<std::uint64_t>(slots.size(), thumb_tile_geometry(canvas).total);
  for (std::uint64_t t = 0; t < end; ++t) {
    if (slots[t]) out.push_back({t, slots[t]});
  }
  return out;
}

}  // namespace

ThumbnailSize thumbnail_size_for_canvas(CanvasSize canvas, std::uint32_t side) {
  const std::uint64_t w = std::max<std::uint32_t>(canvas.width, 1), h = std::max<std::uint32_t>(canvas.height, 1);
  if (w < h) return {static_cast<std::uint32_t>(std::max<std::uint64_t>(1, w * side / h)), side};
  return {side, static_cast<std::uint32_t>(std::max<std::uint64_t>(1, h * side / w))};
}

ThumbnailAccumulator::ThumbnailAccumulator(ThumbnailSize s) : size(s) {
  if (s.width == 0 || s.height == 0) panic("thumbnail of at least 1 x 1 pixels");
  const std::uint64_t pixels = std::uint64_t{s.width} * s.height;
  color.assign(pixels * 4, 0.0f);
  blocks.assign(pixels, 0.0f);
}

void ThumbnailAccumulator::clear() {
  std::fill(color.begin(), color.end(), 0.0f);
  std::fill(blocks.begin(), blocks.end(), 0.0f);
}

void accumulate_thumbnail_tile(std::span<const std::uint8_t> tile, std::uint64_t x0, std::uint64_t y0,
                               std::uint64_t columns, std::uint64_t rows, CanvasSize canvas,
                               ThumbnailAccumulator& acc, std::span<const std::uint8_t> filter) {
  if (columns == 0 || rows == 0 || x0 >= canvas.width || y0 >= canvas.height) return;
  // Blocks stay inside the tile and the canvas, so every representative
  // pixel maps to a thumbnail pixel.
  columns = std::min<std::uint64_t>({columns, kTileSide, canvas.width - x0});
  rows = std::min<std::uint64_t>({rows, kTileSide, canvas.height - y0});
  // A short tile or filter is left out rather than read past.
  if (tile.size() < rows * kThumbTileRowBytes) return;
  if (!filter.empty() && filter.size() < acc.blocks.size()) return;
  if (acc.color.size() < acc.blocks.size() * 4) return;
  const auto& linear = document::srgb_decode_table();
  const std::uint64_t w = canvas.width, h = canvas.height, tw = acc.size.width, th = acc.size.height;
  for (std::uint64_t by = 0; by < rows; by += 4) {
    const std::uint64_t ey = std::min(by + 4, rows);
    for (std::uint64_t bx = 0; bx < columns; bx += 4) {
      const std::uint64_t ex = std::min(bx + 4, columns);
      // The block's most opaque pixel, the first in row order.
      std::uint64_t px = bx, py = by;
      int best = -1;
      for (std::uint64_t y = by; y < ey && best < 255; ++y) {
        for (std::uint64_t x = bx; x < ex; ++x) {
          const int a = tile[y * kThumbTileRowBytes + x * 4 + 3];
          if (a > best) {
            best = a;
            px = x;
            py = y;
            if (a == 255) break;
          }
        }
      }
      const std::uint64_t b = (py + y0) * th / h * tw + (px + x0) * tw / w;
      if (!filter.empty() && filter[b] == 0) continue;
      const std::uint8_t* p = tile.data() + py * kThumbTileRowBytes + px * 4;
      if (p[3] != 0) {
        acc.color[b * 4 + 0] += linear[p[0]];
        acc.color[b * 4 + 1] += linear[p[1]];
        acc.color[b * 4 + 2] += linear[p[2]];
      }
      acc.color[b * 4 + 3] += static_cast<float>(p[3]);
      acc.blocks[b] += 1.0f;
    }
  }
}

void finish_thumbnail_pixels(const ThumbnailAccumulator& acc, std::span<std::uint8_t> out,
                             std::span<const std::uint8_t> filter) {
  const std::size_t n = acc.blocks.size();
  if (out.size() < n * 4 || acc.color.size() < n * 4) return;
  if (!filter.empty() && filter.size() < n) return;
  for (std::size_t j = 0; j < n; ++j) {
    if (!filter.empty() && filter[j] == 0) continue;
    std::uint8_t* o = out.data() + j * 4;
    o[0] = o[1] = o[2] = o[3] = 0;
    const float f = acc.blocks[j];
    if (!(f > 0.0f)) continue;
    const float a = acc.color[j * 4 + 3] / f;
    if (!(a > 0.5f)) continue;
    const auto alpha8 = static_cast<std::uint8_t>(std::clamp(a, 0.0f, 255.0f));
    if (alpha8 == 0) continue;
    for (int c = 0; c < 3; ++c) {
      const float v = std::clamp(acc.color[j * 4 + static_cast<std::size_t>(c)] / f * (255.0f / a), 0.0f, 1.0f);
      o[c] = thumbnail_encode_srgb(v);
    }
    o[3] = alpha8;
  }
}

Result<RgbaImage> build_tiles_thumbnail(TileReader& tiles, const document::TileSlots& slots, CanvasSize canvas,
                                        ThumbnailSize size) {
  if (Status h = tile_reader_health(tiles); !h) return h.error();
  ThumbnailAccumulator acc(size);
  // Slots past the canvas grid hold no pixel inside the canvas: leaving them
  // unread gives the same image.
  const auto wanted = present_thumbnail_tiles(slots, canvas);
  if (Status read = accumulate_thumbnail_tiles(tiles, wanted, canvas, acc, {}); !read) return read.error();
  RgbaImage image{std::vector<std::uint8_t>(std::uint64_t{size.width} * size.height * 4, 0), size.width,
                  size.height};
  finish_thumbnail_pixels(acc, image.pixels);
  return image;
}

Result<RgbaImage> build_layer_thumbnail(TileReader& tiles, std::span<const document::Layer> layers,
                                        CanvasSize canvas, std::uint64_t layer_index, ThumbnailSize size) {
  static const document::TileSlots kNoSlots;
  return build_tiles_thumbnail(tiles, layer_index < layers.size() ? layers[layer_index].pixels.slots : kNoSlots,
                               canvas, size);
}

RgbaImage mask_thumbnail_from_channel(std::span<const std::uint8_t> values, CanvasSize canvas, ThumbnailSize size) {
  const std::uint64_t w = canvas.width, h = canvas.height, tw = size.width, th = size.height;
  if (values.size() < w * h) panic("mask channel of one byte per canvas pixel");
  RgbaImage image{std::vector<std::uint8_t>(tw * th * 4, 0), size.width, size.height};
  for (std::uint64_t ty = 0; ty < th; ++ty) {
    const std::uint64_t y0 = ty * h / th;
    const std::uint64_t y1 = std::min(h, std::max(y0 + 1, (ty + 1) * h / th));
    for (std::uint64_t tx = 0; tx < tw; ++tx) {
      const std::uint64_t x0 = tx * w / tw;
      const std::uint64_t x1 = std::min(w, std::max(x0 + 1, (tx + 1) * w / tw));
      const std::uint64_t step = std::max<std::uint64_t>(1, std::max(x1 - x0, y1 - y0) / 8);
      std::uint64_t sum = 0, count = 0;
      for (std::uint64_t y = y0; y < y1; y += step) {
        for (std::uint64_t x = x0; x < x1; x += step) {
          sum += values[y * w + x];
          ++count;
        }
      }
      const auto v = static_cast<std::uint8_t>(sum / std::max<std::uint64_t>(count, 1));
      std::uint8_t* o = image.pixels.data() + (ty * tw + tx) * 4;
      o[0] = o[1] = o[2] = v;
      o[3] = 255;
    }
  }
  return image;
}

void release_layer_thumbnails(LayerThumbnailCache& cache, ThumbnailTextures& textures) {
  for (auto& [id, handle] : cache.layer_textures) textures.release_texture(handle);
  for (auto& [id, handle] : cache.mask_textures) textures.release_texture(handle);
  cache.layer_textures.clear();
  cache.mask_textures.clear();
  cache.pixels.clear();
}

namespace {

void store_thumbnail_texture(std::unordered_map<std::uint64_t, TextureHandle>& map, std::uint64_t id,
                             TextureHandle handle, ThumbnailTextures& textures) {
  auto [it, inserted] = map.try_emplace(id, handle);
  if (!inserted) {
    textures.release_texture(it->second);
    it->second = handle;
  }
}

void drop_thumbnail_texture(std::unordered_map<std::uint64_t, TextureHandle>& map, std::uint64_t id,
                            ThumbnailTextures& textures) {
  if (auto it = map.find(id); it != map.end()) {
    textures.release_texture(it->second);
    map.erase(it);
  }
}

bool layer_needs_thumbnail(const LayerThumbnailCache& cache, const TileChangeMap& changed,
                           const document::Layer& layer) {
  const bool has_mask = layer.mask.has_value();
  return changed.contains(layer.id) || !cache.layer_textures.contains(layer.id) ||
         has_mask != cache.mask_textures.contains(layer.id);
}

// Whether a later pass has work: a layer other than the exempt one needs it.
bool thumbnail_work_left(const LayerThumbnailCache& cache, const TileChangeMap& changed,
                         const LayerThumbnailInputs& in, std::optional<std::size_t> exempt) {
  for (std::size_t i = 0; i < in.layers.size(); ++i) {
    if (i != exempt && layer_needs_thumbnail(cache, changed, in.layers[i])) return true;
  }
  return false;
}

// One layer's refresh; false on a GPU failure (after the failure steps).
class LayerThumbnailRefresh {
 public:
  LayerThumbnailRefresh(LayerThumbnailCache& cache, TileChangeMap& changed, const LayerThumbnailInputs& in,
                        TileReader& tiles, ThumbnailTextures& textures)
      : cache_(cache), changed_(changed), in_(in), tiles_(tiles), textures_(textures),
        size_(thumbnail_size_for_canvas(in.canvas)) {}

  bool run(std::size_t i) {
    const std::uint64_t id = in_.layers[i].id;
    std::optional<TileChangeSet> change;
    if (auto it = changed_.find(id); it != changed_.end()) {
      change = std::move(it->second);
      changed_.erase(it);
    }
    const auto* tiles = change ? std::get_if<TileList>(&*change) : nullptr;
    std::optional<std::vector<std::uint8_t>> working;
    if (tiles && cache_.layer_textures.contains(id)) {
      if (auto it = cache_.pixels.find(id); it != cache_.pixels.end()) {
        working = std::move(it->second);
        cache_.pixels.erase(it);
      }
    }
    if (working) {
      if (tiles_.health()) {
        cache_.pixels[id] = std::move(*working);
        return fail(id);
      }
      const std::uint64_t expected = std::uint64_t{size_.width} * size_.height * 4;
      if (working->size() != expected) {
        cache_.pixels[id] = std::move(*working);
        working.reset();
      }
    }
    if (working) {
      if (!update_incrementally(in_.layers[i], *tiles, *working)) {
        cache_.pixels[id] = std::move(*working);
        return fail(id);
      }
      upload_layer(id, std::move(*working));
    } else {
      auto image = build_layer_thumbnail(tiles_, in_.layers, in_.canvas, i, size_);
      if (!image) return fail(id);
      upload_layer(id, std::move(image->pixels));
    }
    return refresh_mask(i);
  }

 private:
  // load_layer_thumbnail_texture, then keep the bytes as the next base.
  void upload_layer(std::uint64_t id, std::vector<std::uint8_t> pixels) {
    RgbaImage image{std::move(pixels), size_.width, size_.height};
    store_thumbnail_texture(cache_.layer_textures, id, textures_.load_texture(kLayerThumbnailTextureName, image),
                            textures_);
    cache_.pixels[id] = std::move(image.pixels);
  }

  bool update_incrementally(const document::Layer& layer, const TileList& listed, std::vector<std::uint8_t>& working) {
    const ThumbTileGeometry geo = thumb_tile_geometry(in_.canvas);
    const std::uint64_t tw = size_.width;
    std::vector<std::uint8_t> flags(std::uint64_t{size_.width} * size_.height, 0);
    bool any = false;
    for (std::uint64_t t : listed) {
      if (t >= geo.total) continue;
      const ThumbTileExtent e = thumb_tile_extent(t, geo.columns, in_.canvas);
      if (e.columns == 0 || e.rows == 0) continue;
      const ThumbFootprint f = thumb_footprint(e, in_.canvas, size_);
      for (std::uint64_t r = f.r0; r <= f.r1; ++r) {
        std::fill(flags.begin() + static_cast<std::ptrdiff_t>(r * tw + f.c0),
                  flags.begin() + static_cast<std::ptrdiff_t>(r * tw + f.c1 + 1), std::uint8_t{1});
      }
      any = true;
    }
    if (!any) return true;
    // Every tile that can reach a flagged pixel, so each flagged pixel gets
    // the sums a full rebuild would give it.
    std::vector<IndexedTile> wanted;
    for (const IndexedTile& candidate : present_thumbnail_tiles(layer.pixels.slots, in_.canvas)) {
      const ThumbTileExtent e = thumb_tile_extent(candidate.index, geo.columns, in_.canvas);
      if (e.columns == 0 || e.rows == 0) continue;
      const ThumbFootprint f = thumb_footprint(e, in_.canvas, size_);
      bool meets = false;
      for (std::uint64_t r = f.r0; r <= f.r1 && !meets; ++r) {
        for (std::uint64_t c = f.c0; c <= f.c1 && !meets; ++c) meets = flags[r * tw + c] != 0;
      }
      if (meets) wanted.push_back(candidate);
    }
    ThumbnailAccumulator acc(size_);
    if (!accumulate_thumbnail_tiles(tiles_, wanted, in_.canvas, acc, flags)) return false;
    finish_thumbnail_pixels(acc, working, flags);
    return true;
  }

  bool refresh_mask(std::size_t i) {
    const document::Layer& layer = in_.layers[i];
    std::optional<RgbaImage> mask_image;
    if (!tiles_.health() && layer.mask) {
      // A failed read is recorded on the store, which the check below sees.
      if (auto channel = read_tile_grid_rgba(tiles_, *layer.mask, in_.canvas)) {
        mask_image = mask_thumbnail_from_channel(channel->values, in_.canvas, size_);
      }
    }
    if (tiles_.last_failure()) return fail(layer.id);
    if (mask_image) {
      store_thumbnail_texture(cache_.mask_textures, layer.id,
                              textures_.load_texture(kMaskThumbnailTextureName, *mask_image), textures_);
    } else {
      drop_thumbnail_texture(cache_.mask_textures, layer.id, textures_);
    }
    return true;
  }

  bool fail(std::uint64_t id) {
    changed_[id] = WholeLayer{};
    return false;
  }

  LayerThumbnailCache& cache_;
  TileChangeMap& changed_;
  const LayerThumbnailInputs& in_;
  TileReader& tiles_;
  ThumbnailTextures& textures_;
  ThumbnailSize size_;
};

}  // namespace

ThumbnailPassOutcome refresh_layer_thumbnails(LayerThumbnailCache& cache, TileChangeMap& changed,
                                              const LayerThumbnailInputs& in, TileReader& tiles,
                                              ThumbnailTextures& textures) {
  ThumbnailPassOutcome outcome;
  const std::optional<std::size_t> exempt =
      in.stroke_active ? std::optional<std::size_t>(in.active_layer) : std::nullopt;
  // A clock that went backwards counts as no time passed.
  const Duration elapsed = in.now > cache.last_refresh ? in.now - cache.last_refresh : Duration::zero();
  if (elapsed < kLayerThumbnailInterval) {
    if (thumbnail_work_left(cache, changed, in, exempt)) outcome.redraw_after = kLayerThumbnailInterval - elapsed;
    return outcome;
  }

  cache.layer_ids.clear();
  for (const document::Layer& layer : in.layers) cache.layer_ids.push_back(layer.id);
  cache.sorted_ids.assign(cache.layer_ids.begin(), cache.layer_ids.end());
  std::sort(cache.sorted_ids.begin(), cache.sorted_ids.end());
  const auto gone = [&](std::uint64_t id) {
    return !std::binary_search(cache.sorted_ids.begin(), cache.sorted_ids.end(), id);
  };
  for (auto* map : {&cache.layer_textures, &cache.mask_textures}) {
    std::erase_if(*map, [&](const auto& entry) {
      if (!gone(entry.first)) return false;
      textures.release_texture(entry.second);
      return true;
    });
  }
  std::erase_if(changed, [&](const auto& entry) { return gone(entry.first); });
  std::erase_if(cache.pixels, [&](const auto& entry) { return gone(entry.first); });

  LayerThumbnailRefresh refresh(cache, changed, in, tiles, textures);
  for (std::size_t i = 0; i < in.layers.size(); ++i) {
    if (i == exempt || !layer_needs_thumbnail(cache, changed, in.layers[i])) continue;
    if (outcome.refreshed == kLayersPerThumbnailPass) {
      outcome.redraw_after = kLayerThumbnailInterval;  // the rest in the next pass
      break;
    }
    if (!refresh.run(i)) {
      outcome.failed = true;
      return outcome;
    }
    ++outcome.refreshed;
  }
  if (outcome.refreshed > 0) cache.last_refresh = in.now;
  return outcome;
}

}  // namespace tamsel::render
