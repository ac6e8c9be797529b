#pragma once
// Layer and mask thumbnails: small pictures of every layer and layer mask for
// the panels that list layers, kept current while the user works without
// stalling the frame. A pass runs at most every 350 ms and refreshes at most
// four layers; when only some tiles of a layer changed it recomputes just the
// thumbnail pixels those tiles cover, with exactly the values a full rebuild
// would give them.
//
// What a thumbnail pixel shows: every tile is cut into 4x4 blocks, each block
// represented by its most opaque pixel (the first in row order with the
// highest alpha) and counted for the thumbnail pixel under that pixel. The
// alpha is the mean alpha of the blocks that reached the pixel (transparent
// blocks of present tiles included; empty slots add none), truncated; the
// colour is the sum of the linear colours of its non-transparent blocks times
// 255 over the sum of their alphas, clamped and encoded back to sRGB.
//
// Threads: UI thread only, inside the frame.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "common/thumbnail_textures.h"
#include "document/layer.h"
#include "render/layer_readback.h"

namespace tamsel::render {

inline constexpr std::uint32_t kLayerThumbnailSide = 40;
inline constexpr std::size_t kLayersPerThumbnailPass = 4;
inline constexpr Duration kLayerThumbnailInterval = std::chrono::milliseconds(350);
inline constexpr std::string_view kLayerThumbnailTextureName = "layer_thumb";
inline constexpr std::string_view kMaskThumbnailTextureName = "mask_thumb";

struct ThumbnailSize {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  friend bool operator==(const ThumbnailSize&, const ThumbnailSize&) = default;
};

// The long side is `side` pixels, the other in proportion and at least 1.
ThumbnailSize thumbnail_size_for_canvas(CanvasSize canvas, std::uint32_t side = kLayerThumbnailSide);

// ---- the two kernels every thumbnail is made with

// Per thumbnail pixel: linear red, green and blue sums and the alpha sum
// (0..255 units) in `color` (4 floats a pixel), and the block count.
struct ThumbnailAccumulator {
  ThumbnailSize size;
  std::vector<float> color;
  std::vector<float> blocks;
  explicit ThumbnailAccumulator(ThumbnailSize s);
  void clear();
};

// Adds the 4x4 blocks of one tile (rows of 1,024 bytes) whose origin on the
// canvas is (x0, y0) and of which `columns` x `rows` pixels lie inside the
// canvas; blocks are cut to that part. With a filter (one byte per thumbnail
// pixel), blocks of pixels whose byte is 0 are left out. A tile shorter than
// its rows, or a filter or accumulator shorter than the thumbnail, adds
// nothing.
void accumulate_thumbnail_tile(std::span<const std::uint8_t> tile, std::uint64_t x0, std::uint64_t y0,
                               std::uint64_t columns, std::uint64_t rows, CanvasSize canvas,
                               ThumbnailAccumulator& acc, std::span<const std::uint8_t> filter = {});

// Writes the thumbnail pixels (4 bytes each) from the sums; with a filter
// only the pixels whose byte is not 0, leaving the others as they are. An
// output or filter shorter than the thumbnail is left alone.
void finish_thumbnail_pixels(const ThumbnailAccumulator& acc, std::span<std::uint8_t> out,
                             std::span<const std::uint8_t> filter = {});

// ---- builders (the timeline's thumbnails use them too)

// The layer's current pixels as a thumbnail of exactly `size`; a layer index
// past the last layer gives a fully transparent image.
Result<RgbaImage> build_layer_thumbnail(TileReader& tiles, std::span<const document::Layer> layers,
                                        CanvasSize canvas, std::uint64_t layer_index, ThumbnailSize size);
// The same for any list of tile slots (slot s standing for canvas tile s).
Result<RgbaImage> build_tiles_thumbnail(TileReader& tiles, const document::TileSlots& slots, CanvasSize canvas,
                                        ThumbnailSize size);

// A mask as an opaque grey thumbnail: each pixel the mean of about 8 x 8
// samples of its source rectangle of `values` (one byte per canvas pixel).
RgbaImage mask_thumbnail_from_channel(std::span<const std::uint8_t> values, CanvasSize canvas, ThumbnailSize size);

// ---- the per-frame refresh

// What the application state keeps for the layer thumbnails. The panels read
// the two texture maps by layer id.
struct LayerThumbnailCache {
  std::unordered_map<std::uint64_t, TextureHandle> layer_textures;
  std::unordered_map<std::uint64_t, TextureHandle> mask_textures;
  // The bytes of each layer's last layer thumbnail: the base of the
  // incremental update.
  std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> pixels;
  // The last pass that refreshed at least one layer.
  Instant last_refresh{};
  // Reused by every pass.
  std::vector<std::uint64_t> layer_ids;
  std::vector<std::uint64_t> sorted_ids;

  explicit LayerThumbnailCache(Instant created) : last_refresh(created) {}
};

// Releases every texture of the cache and empties it.
void release_layer_thumbnails(LayerThumbnailCache& cache, ThumbnailTextures& textures);

struct LayerThumbnailInputs {
  std::span<const document::Layer> layers;
  std::size_t active_layer = 0;
  CanvasSize canvas;
  // A raster brush stroke, or a Clone, Smudge or Blur stroke, is in progress:
  // the active layer waits until it ends.
  bool stroke_active = false;
  Instant now{};
};

struct ThumbnailPassOutcome {
  std::size_t refreshed = 0;
  // A tile read failed on the GPU; the layer was marked WholeLayer and the
  // pass ended there.
  bool failed = false;
  // Work is left that only a later pass may do: the frame asks for a redraw
  // after this long, so thumbnails do not wait for the next input event.
  std::optional<Duration> redraw_after;
};

// Once per frame. Prunes the entries of layers that are gone, then refreshes
// up to four layers that changed, have no thumbnail yet, or whose mask
// appeared or went away. A GPU failure marks the layer WholeLayer and ends
// the pass without restarting the 350 ms interval.
ThumbnailPassOutcome refresh_layer_thumbnails(LayerThumbnailCache& cache, TileChangeMap& changed,
                                              const LayerThumbnailInputs& inputs, TileReader& tiles,
                                              ThumbnailTextures& textures);

}  // namespace tamsel::render
