#pragma once
// One 256x256 RGBA8 tile, its packed byte form and the tile store interface.
//
// Threads: packing and unpacking are pure and may run on any thread. A `Tile`
// guards its CPU copy and GPU state with its own lock, so a tile device may read
// it back from a worker; new references to tiles are made on the UI thread only,
// which is what makes the copy-on-write test (`use_count`) reliable.
//
// Ownership: tiles are shared by reference counting. Slots, history entries and
// snapshots hold `TileRef` (a shared pointer to a const tile), so nothing that
// merely holds a tile can change its pixels. A writable `WritableTile` comes only
// from `layer_tile_for_write` (tile_grid.h), which unshares first.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"

namespace tamsel::document {

inline constexpr uint32_t kTileSide = 256;
inline constexpr std::size_t kTilePixels = 256 * 256;
inline constexpr std::size_t kTileBytes = kTilePixels * 4;   // 262,144
inline constexpr std::size_t kPackedRawBytes = kTileBytes + 1;  // method byte + raw pixels

inline constexpr uint8_t kPackMethodRaw = 0;
inline constexpr uint8_t kPackMethodRuns = 1;

// Packed bytes are immutable once made and shared between a tile's CPU copy,
// history snapshots and the encoder.
using PackedTile = std::vector<uint8_t>;
using PackedBytes = std::shared_ptr<const PackedTile>;

// Packs exactly kTileBytes of RGBA8: runs when they are shorter than the raw
// form, raw otherwise. Panics on any other input length (a caller fault).
PackedTile pack_tile_rle(std::span<const uint8_t> rgba);
// The tile's pixels, or nothing when the bytes are not a valid packed tile.
std::optional<std::vector<uint8_t>> unpack_tile_strict(std::span<const uint8_t> packed);
// Always kTileBytes: short input is zero-filled, excess cut, unknown methods zero.
std::vector<uint8_t> unpack_tile_or_zero_fill(std::span<const uint8_t> packed);
// The same into a caller's buffer of exactly kTileBytes (no allocation).
void unpack_tile_or_zero_fill_into(std::span<const uint8_t> packed, std::span<uint8_t> out);
// The pixel of a tile packed as one run (a single-colour tile), else nothing.
std::optional<std::array<uint8_t, 4>> packed_single_color(std::span<const uint8_t> packed);

// The packed form of a fully transparent tile, built once and shared by every
// new blank tile.
const PackedBytes& packed_blank_tile();

struct GpuResidency {
  uint32_t page = 0;
  uint32_t slot = 0;  // slot s sits at x = (s mod 8) x 256, y = (s / 8) x 256 of its page
  friend bool operator==(const GpuResidency&, const GpuResidency&) = default;
};

class Tile {
 public:
  explicit Tile(PackedBytes packed);
  Tile(const Tile&) = delete;
  Tile& operator=(const Tile&) = delete;

  // The packed CPU copy (stale while `gpu_newer()`; a device reads it back first).
  PackedBytes packed() const;
  // Unpacked CPU copy (lenient: a stored tile always yields pixels).
  std::vector<uint8_t> rgba() const;

  // Writes: only through a unique, writable reference. A write also drops
  // the tile's GPU residency (its slot holds the old pixels) and GPU-newer mark.
  void replace_packed(PackedBytes packed);
  void write_rgba(std::span<const uint8_t> rgba);  // packs; exactly kTileBytes
  void mark_gpu_newer();

  bool gpu_newer() const;
  std::optional<GpuResidency> residency() const;

  // Tile-device bookkeeping. These keep the pixels the same (they move them
  // between the GPU and CPU copies), so they are allowed on shared tiles.
  void set_residency(std::optional<GpuResidency> residency) const;
  void complete_read_back(PackedBytes current) const;  // CPU copy := GPU pixels; not newer
  // The device lets the tile go: no slot, no GPU-newer mark, the CPU copy is
  // its only pixels. True when it was resident with newer GPU pixels, which
  // are then lost.
  bool detach_from_device() const;

 private:
  mutable std::mutex mu_;
  mutable PackedBytes packed_;
  mutable std::optional<GpuResidency> residency_;
  mutable bool gpu_newer_ = false;
};

using TileRef = std::shared_ptr<const Tile>;
using WritableTile = std::shared_ptr<Tile>;

// Linear RGBA colour (straight alpha) as the tile constructors take it.
struct LinearRgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// One premultiplied RGBA8 pixel of `solid_color_tile`.
std::array<uint8_t, 4> solid_color_pixel(const LinearRgba& color);

// The tile store as the document model needs it. The GPU implementation lives in
// the renderer; `CpuTileDevice` serves tests and GPU-less tools. UI thread only.
// A store keeps its list of live tiles with weak references: copy-on-write
// decides by the strong count, so a strong reference held by the store would
// make every write copy.
class TileDevice {
 public:
  virtual ~TileDevice() = default;

  // The recorded device failure, if any (device abandoned, an earlier error).
  virtual Status health() const = 0;
  // The store's own "no GPU read-back is needed" flag (a CPU-only store sets it).
  virtual bool read_back_not_needed() const = 0;
  // Packed CPU copies of the tiles, same order; GPU-newer tiles are read back first.
  virtual Result<std::vector<PackedBytes>> read_tiles_packed(std::span<const TileRef> tiles) = 0;
  // Every live tile whose GPU copy is newer is read back into its CPU copy.
  virtual Status read_back_gpu_newer_tiles() = 0;
  // A new unshared tile with the same pixels (a GPU copy when the GPU copy is newer).
  virtual Result<WritableTile> copy_tile(const Tile& tile) = 0;

  // Constructors. None of them fails.
  WritableTile new_blank_tile();
  WritableTile solid_color_tile(const LinearRgba& color);
  WritableTile new_tile_from_raw(std::span<const uint8_t> rgba);
  // Nothing when `unpack_tile_strict` refuses the bytes.
  WritableTile tile_from_packed_bytes(PackedBytes packed);
  // The slice zero-padded or cut to kTileBytes.
  WritableTile tile_from_rgba_bytes(std::span<const uint8_t> bytes);

  // Packed copies of the present tiles of `slots`, in slot order. The health
  // check is skipped only when both the caller and the store say no read-back
  // is needed.
  Result<std::vector<PackedBytes>> pack_present_tiles(bool no_read_back, std::span<const TileRef> slots);
};

// CPU tile store: tiles are never resident, so reads return the CPU copies.
// Faults can be injected for tests.
class CpuTileDevice final : public TileDevice {
 public:
  Status health() const override;
  bool read_back_not_needed() const override { return read_back_not_needed_; }
  Result<std::vector<PackedBytes>> read_tiles_packed(std::span<const TileRef> tiles) override;
  Status read_back_gpu_newer_tiles() override;
  Result<WritableTile> copy_tile(const Tile& tile) override;

  void set_health_error(std::optional<Error> error) { health_error_ = std::move(error); }
  // Fails `read_tiles_packed` (snapshots) / `read_back_gpu_newer_tiles` (pre-step read-back).
  void set_read_error(std::optional<Error> error) { read_error_ = std::move(error); }
  void set_read_back_error(std::optional<Error> error) { read_back_error_ = std::move(error); }
  void set_read_back_not_needed(bool v) { read_back_not_needed_ = v; }
  uint64_t read_calls() const { return read_calls_; }

 private:
  std::optional<Error> health_error_;
  std::optional<Error> read_error_;
  std::optional<Error> read_back_error_;
  bool read_back_not_needed_ = false;
  uint64_t read_calls_ = 0;
};

}  // namespace tamsel::document
