#pragma once
// A tile store for layer-read tests without a GPU: it hands back each tile's
// CPU copy, counts what it was asked for, and can fail a given call (as a
// GPU read failure is recorded on the real store) or answer short.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/layer.h"
#include "document/tile.h"
#include "render/layer_readback.h"

namespace tamsel::render::testing {

class FakeTileReader final : public TileReader {
 public:
  std::optional<gpu::GpuTileError> health() const override { return health_; }
  std::optional<gpu::GpuTileError> last_failure() const override { return failure_; }
  Result<std::vector<std::vector<std::uint8_t>>> read_tiles_rgba(std::span<const document::TileRef> tiles) override {
    ++calls;
    tiles_read += tiles.size();
    if (fail_at_call && calls == *fail_at_call) {
      failure_ = gpu::GpuTileError::readback(gpu::kBufferMapFailed);
      health_ = failure_;
      return to_error(*failure_);
    }
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& t : tiles) out.push_back(t->rgba());
    if (short_read && !out.empty()) out.pop_back();
    return out;
  }

  // The store reports itself unusable without a recorded failure (abandoned).
  void set_abandoned() { health_ = gpu::GpuTileError::device_abandoned(); }

  std::optional<std::uint64_t> fail_at_call;
  bool short_read = false;
  std::uint64_t calls = 0;
  std::uint64_t tiles_read = 0;

 private:
  std::optional<gpu::GpuTileError> health_;
  std::optional<gpu::GpuTileError> failure_;
};

// A layer (or mask) grid of `slot_count` empty slots.
inline document::Layer empty_test_layer(std::uint64_t id, std::uint64_t slot_count) {
  document::Layer layer;
  layer.id = id;
  layer.pixels.slots.assign(slot_count, nullptr);
  return layer;
}

// A tile whose every pixel is (r, g, b, a).
inline document::TileRef solid_test_tile(document::TileDevice& store, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                         std::uint8_t a) {
  std::vector<std::uint8_t> rgba(document::kTileBytes);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = r;
    rgba[i + 1] = g;
    rgba[i + 2] = b;
    rgba[i + 3] = a;
  }
  return store.new_tile_from_raw(rgba);
}

}  // namespace tamsel::render::testing
