// The Colorize solve on 2048x2048 and 4096x4096 line art: circles of
// anti-aliased 3-pixel lines, one in four with a gap, a colour hint in every
// circle and one on the paper around them, leak dropping on. Reported: the
// canvas megapixels solved per second and the peak of the memory the solve
// holds at once (`peak_MiB`, counted by this program's allocator hooks,
// against 8 bytes a pixel that the solver's memory check allows for).
//
// No library offers this solve, so the peer row is the least a solve must
// do: one copy of the line pixels into fresh memory (the solve writes a fresh
// result of the same size). Rows on one core (the pool held to one thread)
// and on the whole pool; only the un-premultiply step uses the pool.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/parallel.h"
#include "paint/colorize_solver.h"

namespace {

std::atomic<std::int64_t> g_cz_live{0};
std::atomic<std::int64_t> g_cz_peak{0};

void cz_note_alloc(std::size_t n) {
  const std::int64_t now = g_cz_live.fetch_add(static_cast<std::int64_t>(n)) + static_cast<std::int64_t>(n);
  std::int64_t peak = g_cz_peak.load();
  while (now > peak && !g_cz_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// Each block carries its size in a 16-byte header so the hooks can count frees.
void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  cz_note_alloc(n);
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - 16;
  g_cz_live.fetch_sub(static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(base)));
  std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using tamsel::document::ColorizeHint;
using tamsel::document::ColorizeSettings;

constexpr std::uint32_t kCzCell = 512;

std::vector<std::uint8_t> cz_line_art(std::uint32_t side) {
  std::vector<std::uint8_t> v(std::size_t{side} * side * 4, 0);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const double cx = (x % kCzCell) + 0.5 - 256, cy = (y % kCzCell) + 0.5 - 256;
      const double d = std::fabs(std::hypot(cx, cy) - 200.0);
      const bool gap = (x / kCzCell + y / kCzCell) % 4 == 0 && std::fabs(cx) < 2.0 && cy > 0;
      if (d >= 2.5 || gap) continue;
      const auto a = static_cast<std::uint8_t>(255.0 * std::min(1.0, 2.5 - d));
      std::uint8_t* p = &v[(std::size_t{y} * side + x) * 4];
      p[0] = p[1] = p[2] = 0;
      p[3] = a;
    }
  }
  return v;
}

ColorizeSettings cz_hints(std::uint32_t side) {
  ColorizeSettings s;
  s.drop_leaks = 0.5f;
  s.hints.push_back(ColorizeHint{{{4.0f, 4.0f}, {60.0f, 8.0f}}, {240, 240, 230, 255}, 12.0f});
  for (std::uint32_t cy = 0; cy < side / kCzCell; ++cy) {
    for (std::uint32_t cx = 0; cx < side / kCzCell; ++cx) {
      const float x = cx * kCzCell + 256.0f, y = cy * kCzCell + 256.0f;
      s.hints.push_back(ColorizeHint{{{x - 40.0f, y}, {x + 40.0f, y + 20.0f}},
                                     {static_cast<std::uint8_t>(cx * 40), 90, static_cast<std::uint8_t>(cy * 40), 255},
                                     16.0f});
    }
  }
  return s;
}

void cz_run(benchmark::State& state, bool one_core) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  const std::vector<std::uint8_t> art = cz_line_art(side);
  const ColorizeSettings settings = cz_hints(side);
  std::int64_t peak = 0;
  const auto body = [&] {
    for (auto _ : state) {
      state.PauseTiming();
      std::vector<std::uint8_t> line = art;
      const std::int64_t base = g_cz_live.load();
      g_cz_peak.store(base);
      state.ResumeTiming();
      std::vector<std::uint8_t> out = tamsel::paint::solve_colorize(line, side, side, settings);
      benchmark::DoNotOptimize(out.data());
      state.PauseTiming();
      // The line pixels the solve reads count too: the application reads them for it.
      peak = std::max(peak, g_cz_peak.load() - base + static_cast<std::int64_t>(line.size()));
      out = {};
      line = {};
      state.ResumeTiming();
    }
  };
  if (one_core) {
    tamsel::ScopedSerialPool serial;
    body();
  } else {
    body();
  }
  const double px = double(side) * side;
  state.counters["Mpx/s"] = benchmark::Counter(px / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["peak_B/px"] = static_cast<double>(peak) / px;
}

void BM_ColorizeSolveOneCore(benchmark::State& state) { cz_run(state, true); }
void BM_ColorizeSolveAllCores(benchmark::State& state) { cz_run(state, false); }

// The peer: the line pixels copied once into fresh memory.
void BM_ColorizeCopyLinePixels(benchmark::State& state) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  const std::vector<std::uint8_t> art = cz_line_art(side);
  for (auto _ : state) {
    auto* dst = static_cast<std::uint8_t*>(std::malloc(art.size()));
    std::memcpy(dst, art.data(), art.size());
    benchmark::DoNotOptimize(dst);
    std::free(dst);
  }
  const double px = double(side) * side;
  state.counters["Mpx/s"] = benchmark::Counter(px / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ColorizeSolveOneCore)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorizeSolveAllCores)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorizeCopyLinePixels)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
