#pragma once
// A layer's current pixels read into one image (through the tile store, so
// tiles whose GPU copy is newer are read back first), and the record of which
// 256-pixel tiles of each layer changed since its thumbnail was last made.
//
// Threads: UI thread only. Tile reads are synchronous; per-tile locking is the
// tile store's.
//
// Canvas tiles: TX = ceil(W / 256) across, TY = ceil(H / 256) down; tile t is
// column t mod TX, row t div TX; `tile_total` = TX x TY in 32-bit arithmetic
// (4,294,967,295 when the product does not fit). Slots at or past `tile_total`
// are never read.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "common/result.h"
#include "document/layer.h"
#include "gpu/tile_device_health.h"
#include "render/gpu_tile_device.h"

namespace tamsel::render {

// Tiles read in one request: 64 x 262,144 bytes (16 MiB) held at a time.
inline constexpr std::size_t kLayerReadBatchTiles = 64;

struct CanvasSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

// The tile store as the layer reads see it. `StoreTileReader` serves the
// application; tests give their own.
class TileReader {
 public:
  virtual ~TileReader() = default;
  // Nothing when the store is usable, else why not (abandonment included).
  virtual std::optional<gpu::GpuTileError> health() const = 0;
  // The failure recorded on the store, if any; abandonment alone is none.
  virtual std::optional<gpu::GpuTileError> last_failure() const = 0;
  // The current 262,144 bytes of each tile, in the order given.
  virtual Result<std::vector<std::vector<std::uint8_t>>> read_tiles_rgba(
      std::span<const document::TileRef> tiles) = 0;
};

// Over the application's tile store, with its read-back mode.
class StoreTileReader final : public TileReader {
 public:
  explicit StoreTileReader(TileStoreHandle store) : store_(std::move(store)) {}
  std::optional<gpu::GpuTileError> health() const override;
  std::optional<gpu::GpuTileError> last_failure() const override;
  Result<std::vector<std::vector<std::uint8_t>>> read_tiles_rgba(std::span<const document::TileRef> tiles) override;

 private:
  TileStoreHandle store_;
};

// `health()` as an Error (its display text).
Status tile_reader_health(const TileReader& tiles);

// A present tile with its canvas tile index.
struct IndexedTile {
  std::uint64_t index = 0;
  document::TileRef tile;
};
// Reads the tiles in batches of at most 64, in order, and hands each tile's
// 262,144 bytes to `use` before the next batch is requested (each batch's
// buffers are released first). A failed read, or a batch that comes back
// with fewer tiles or shorter buffers than asked for, ends it with an error.
Status for_each_tile_rgba(TileReader& tiles, std::span<const IndexedTile> wanted,
                          const std::function<void(std::uint64_t index, std::span<const std::uint8_t> rgba)>& use);

// The whole layer as W x H x 4 bytes, RGBA8, rows top to bottom; pixels no
// tile covers are 0. A layer index past the last layer gives the zero image
// without reading anything. Fails with the tile store's error (before anything
// is allocated when the store is unusable), and when the store hands back
// fewer tiles, or fewer bytes for a tile, than were asked for: a partial image
// would put transparent holes into whatever the caller writes from it.
Result<std::vector<std::uint8_t>> read_layer_rgba(TileReader& tiles, std::span<const document::Layer> layers,
                                                  CanvasSize canvas, std::uint64_t layer_index);

// A rectangle clipped to the canvas: x = min(x, W), x1 = min(W, x + width)
// (the sum saturating), and likewise down; empty sides are 0.
struct CanvasRegion {
  std::uint64_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const CanvasRegion&, const CanvasRegion&) = default;
};
CanvasRegion clip_region_to_canvas(CanvasSize canvas, std::uint64_t x, std::uint64_t y, std::uint64_t width,
                                   std::uint64_t height);

// The clipped rectangle of one layer as width x height x 4 bytes (the
// dimensions are those of `clip_region_to_canvas`). Reads only the tiles the
// rectangle touches; failures as `read_layer_rgba`.
Result<std::vector<std::uint8_t>> read_layer_region_rgba(TileReader& tiles, std::span<const document::Layer> layers,
                                                         CanvasSize canvas, std::uint64_t layer_index,
                                                         std::uint64_t x, std::uint64_t y, std::uint64_t width,
                                                         std::uint64_t height);

// A mask as one byte per canvas pixel (W x H, row-major): the red byte of
// each tile pixel, 255 where the mask has no tile; with the mask's flag.
struct MaskChannel {
  std::vector<std::uint8_t> values;
  bool enabled = true;
};
Result<MaskChannel> read_tile_grid_rgba(TileReader& tiles, const document::LayerMask& mask, CanvasSize canvas);

// ---- changed tiles per layer

// Every tile of the layer counts as changed.
struct WholeLayer {
  friend bool operator==(const WholeLayer&, const WholeLayer&) = default;
};
// Tile indices in any order, duplicates allowed until the list outgrows its
// limit, when it is sorted and freed of duplicates.
using TileList = std::vector<std::uint64_t>;
using TileChangeSet = std::variant<TileList, WholeLayer>;
// Layer id -> its recorded change; a layer without an entry has none.
using TileChangeMap = std::unordered_map<std::uint64_t, TileChangeSet>;

// max(64, tile_total div 2): the longest list kept before it turns into WholeLayer.
std::uint64_t tile_change_limit(CanvasSize canvas);

// Records that the listed tiles of the layer changed. A new entry keeps the
// list as given; appending to a list past the limit sorts and de-duplicates
// it, and makes it WholeLayer when it is still past the limit. A WholeLayer
// entry stays as it is. An empty list still makes the layer count as changed.
void mark_layer_tiles_dirty(TileChangeMap& changed, CanvasSize canvas, std::uint64_t layer_id,
                            std::span<const std::uint64_t> tile_indices);

}  // namespace tamsel::render
