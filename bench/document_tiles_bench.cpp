// Tile pack/unpack and layer-tree flattening, each reported in bytes per second
// beside the memory copy rate of the same machine measured in the same run
// (counters "memcpy_bytes_per_second" and "share_of_memcpy").
//
//   document_tiles_bench --benchmark_filter=Flatten

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "common/once_cell.h"
#include "common/parallel.h"
#include "document/composite_order.h"
#include "document/document.h"

namespace {

using namespace tamsel;
using namespace tamsel::document;

// Bytes per second of memcpy over `bytes`, best of several passes.
double memcpy_rate(std::size_t bytes) {
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  double best = 0;
  for (int pass = 0; pass < 12; ++pass) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s > 0) best = std::max(best, double(bytes) / s);
  }
  return best;
}

const double& memcpy_rate_64mib() {
  static OnceCell<double> cell;
  return cell.get_or_init([] { return memcpy_rate(std::size_t(64) << 20); });
}

// Wall time of the measured loop, for the share of the memcpy rate.
class LoopClock {
 public:
  LoopClock() : start_(std::chrono::steady_clock::now()) {}
  double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  std::chrono::steady_clock::time_point start_;
};

void report(benchmark::State& state, double bytes_per_iteration, const LoopClock& clock) {
  const double seconds = clock.seconds();
  const double rate = memcpy_rate_64mib();
  const double bytes = bytes_per_iteration * double(state.iterations());
  state.SetBytesProcessed(int64_t(bytes));
  state.counters["memcpy_bytes_per_second"] = rate;
  state.counters["share_of_memcpy"] = seconds > 0 ? bytes / seconds / rate : 0.0;
}

enum Fixture { kTransparent, kFlat, kLineArt, kNoise };

std::vector<uint8_t> fixture_pixels(int kind) {
  std::vector<uint8_t> px(kTileBytes, 0);
  std::mt19937 rng(7);
  for (std::size_t i = 0; i < kTilePixels; ++i) {
    uint8_t* p = px.data() + 4 * i;
    const std::size_t x = i % 256, y = i / 256;
    switch (kind) {
      case kTransparent: break;
      case kFlat: p[0] = 200, p[1] = 180, p[2] = 160, p[3] = 255; break;
      case kLineArt:
        // Dark strokes on transparency, a few pixels wide, antialiased at the edges.
        if ((x + 2 * y) % 37 < 3 || (3 * x + y) % 53 < 2) p[0] = p[1] = p[2] = 20, p[3] = uint8_t(180 + (x % 3) * 30);
        break;
      case kNoise:
        for (int c = 0; c < 4; ++c) p[c] = uint8_t(rng());
        break;
    }
  }
  return px;
}

void BM_Memcpy(benchmark::State& state) {
  const std::size_t bytes = std::size_t(state.range(0));
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  memcpy_rate_64mib();
  const LoopClock clock;
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  report(state, double(bytes), clock);
}
BENCHMARK(BM_Memcpy)->Arg(kTileBytes)->Arg(64 << 20);

void BM_PackTile(benchmark::State& state) {
  const auto px = fixture_pixels(int(state.range(0)));
  memcpy_rate_64mib();
  const LoopClock clock;
  for (auto _ : state) benchmark::DoNotOptimize(pack_tile_rle(px));
  report(state, double(kTileBytes), clock);
}
BENCHMARK(BM_PackTile)->ArgName("fixture")->DenseRange(kTransparent, kNoise);

void BM_UnpackTileStrict(benchmark::State& state) {
  const auto packed = pack_tile_rle(fixture_pixels(int(state.range(0))));
  memcpy_rate_64mib();
  const LoopClock clock;
  for (auto _ : state) benchmark::DoNotOptimize(unpack_tile_strict(packed));
  report(state, double(kTileBytes), clock);
}
BENCHMARK(BM_UnpackTileStrict)->ArgName("fixture")->DenseRange(kTransparent, kNoise);

// A 4096 x 4096 document with 20 layers. Slots share a handful of tiles (as
// pasted and duplicated content does), so the fixture stays small while every
// slot is still unpacked and composited.
struct FlattenFixture {
  CpuTileDevice dev;
  Document doc;
  FlattenFixture() : doc(std::move(create_document_with_paper(dev, 4096, 4096, LinearRgba{1, 1, 1, 1}).value())) {
    TileRef kinds[] = {nullptr, dev.new_tile_from_raw(fixture_pixels(kFlat)),
                       dev.new_tile_from_raw(fixture_pixels(kLineArt)), dev.new_tile_from_raw(fixture_pixels(kNoise))};
    for (int n = 1; n < 20; ++n) {
      const std::size_t at = insert_new_raster_layer(doc, doc.layers.size());
      Layer& l = doc.layers[at];
      for (uint64_t s = 0; s < l.pixels.slots.size(); ++s) l.pixels.slots[s] = kinds[(s + n) % 4];
      l.pixels.occupancy = summarize_tile_occupancy(l.pixels.slots, doc.grid_columns);
      if (n % 5 == 0) l.opacity = 0.5f;
    }
    // Two folders, one pass-through, so the walk sees nesting.
    const uint64_t f = create_folder(doc), g = create_folder(doc);
    doc.folders[0].blend_mode = BlendMode::pass_through;
    doc.folders[1].parent = f;
    for (std::size_t i = 5; i < 12; ++i) doc.layers[i].folder = i < 8 ? f : g;
  }
};

inline uint32_t div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }  // exact for x <= 65535

// Source-over of premultiplied RGBA8 with a layer opacity, in place.
void blend_over(uint8_t* __restrict dst, const uint8_t* __restrict src, uint32_t opacity) {
  if (opacity == 255) {
    for (std::size_t i = 0; i < kTileBytes; i += 4) {
      const uint32_t inv = 255 - src[i + 3];
      for (int c = 0; c < 4; ++c) dst[i + c] = uint8_t(src[i + c] + div255(dst[i + c] * inv));
    }
    return;
  }
  for (std::size_t i = 0; i < kTileBytes; i += 4) {
    const uint32_t inv = 255 - div255(src[i + 3] * opacity);
    for (int c = 0; c < 4; ++c) dst[i + c] = uint8_t(div255(src[i + c] * opacity) + div255(dst[i + c] * inv));
  }
}

void blend_color_over(uint8_t* dst, std::array<uint8_t, 4> px, uint32_t opacity) {
  for (auto& c : px) c = uint8_t(div255(c * opacity));
  if (px[3] == 0) return;
  const uint32_t inv = 255 - px[3];
  if (inv == 0) {
    for (std::size_t i = 0; i < kTileBytes; i += 4) std::memcpy(dst + i, px.data(), 4);
    return;
  }
  for (std::size_t i = 0; i < kTileBytes; i += 4)
    for (int c = 0; c < 4; ++c) dst[i + c] = uint8_t(px[c] + div255(dst[i + c] * inv));
}

// Bytes of layer pixels composited per iteration: every slot of every layer.
void BM_FlattenLayerTree4096(benchmark::State& state) {
  static FlattenFixture fx;
  const std::size_t threads = std::size_t(state.range(0));
  const Document& doc = fx.doc;
  const uint64_t tiles = doc.grid_tile_count;
  memcpy_rate_64mib();
  const LoopClock clock;
  run_with_pool_threads(threads, [&] {
    for (auto _ : state) {
      const auto order = build_composite_order(doc);
      std::vector<std::size_t> layers;
      for (const auto& e : order)
        if (e.kind == CompositeKind::layer && is_layer_effectively_visible(doc, e.layer_index))
          layers.push_back(e.layer_index);
      parallel_for_rows(tiles, 8, [&](std::size_t begin, std::size_t end) {
        std::vector<uint8_t> out(kTileBytes), px(kTileBytes);
        for (std::size_t s = begin; s < end; ++s) {
          std::fill(out.begin(), out.end(), 0);
          for (std::size_t li : layers) {
            const Layer& l = doc.layers[li];
            const TileRef& t = l.pixels.slots[s];
            if (!t) continue;
            const uint32_t opacity = uint32_t(std::lround(std::clamp(l.opacity, 0.0f, 1.0f) * 255.0f));
            const PackedBytes packed = t->packed();
            if (auto color = packed_single_color(*packed)) {
              blend_color_over(out.data(), *color, opacity);
              continue;
            }
            unpack_tile_or_zero_fill_into(*packed, px);
            blend_over(out.data(), px.data(), opacity);
          }
          benchmark::DoNotOptimize(out.data());
        }
      });
    }
  });
  report(state, double(tiles) * double(kTileBytes) * double(doc.layers.size()), clock);
}
BENCHMARK(BM_FlattenLayerTree4096)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The structural walks alone at 10,000 layers and folders nested 8 deep.
void BM_CompositeOrderLarge(benchmark::State& state) {
  CpuTileDevice dev;
  Document doc = std::move(create_document_with_paper(dev, 256, 256, std::nullopt).value());
  for (int i = 0; i < 64; ++i) create_folder(doc);
  for (std::size_t i = 0; i < doc.folders.size(); ++i)
    if (i % 8 != 0) doc.folders[i].parent = doc.folders[i - 1].id;
  for (int i = 1; i < 10000; ++i) {
    Layer l = new_raster_layer(doc.next_layer_id++, "L", 1, 1);
    l.folder = doc.folders[std::size_t(i / 157) % doc.folders.size()].id;
    doc.layers.push_back(std::move(l));
  }
  for (auto _ : state) benchmark::DoNotOptimize(build_composite_order(doc));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(doc.layers.size()));
}
BENCHMARK(BM_CompositeOrderLarge)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
