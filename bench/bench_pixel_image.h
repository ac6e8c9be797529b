#pragma once
// The harness of the pixel kernel benchmarks: each iteration restores the
// image from its source (not timed) and runs the kernel on a pool of
// state.range(0) threads; rates are reported per pixel (items/s) and per
// byte, so they read beside the memcpy row of the same program.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/parallel.h"

namespace tamsel::bench {

template <class Fn>
void run_on_pixels(benchmark::State& state, const std::vector<std::uint8_t>& source, std::size_t pixels, Fn&& fn) {
  std::vector<std::uint8_t> img = source;
  run_with_pool_threads(static_cast<std::size_t>(state.range(0)), [&] {
    for (auto _ : state) {
      state.PauseTiming();
      std::memcpy(img.data(), source.data(), source.size());
      state.ResumeTiming();
      fn(img);
      benchmark::DoNotOptimize(img.data());
      benchmark::ClobberMemory();
    }
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

}  // namespace tamsel::bench
