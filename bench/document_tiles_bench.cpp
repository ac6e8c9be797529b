// Tile pack/unpack, reported in bytes per second beside the memory copy rate
// of the same machine measured in the same run (counters
// "memcpy_bytes_per_second" and "share_of_memcpy"), and the composite-order
// walk. The document flatten is measured on the renderer's own path in
// render_flatten_bench.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "common/once_cell.h"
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
