#include "paint/pixel_loops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "common/parallel.h"
#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

TEST(PixelLoops, RulesPickThePoolAtTheirThresholds) {
  struct Case {
    LoopRule rule;
    std::uint64_t size;
    bool with_one, with_eight;
  };
  const Case cases[] = {
      {LoopRule::Bytes, 131'071, false, false},  {LoopRule::Bytes, 131'072, false, true},
      {LoopRule::Area, 32'767, false, false},    {LoopRule::Area, 32'768, false, true},
      {LoopRule::Share, 32'767, false, false},   {LoopRule::Share, 32'768, false, true},  // 262,144 / 8
      {LoopRule::MaskArea, 65'535, false, false}, {LoopRule::MaskArea, 65'536, false, true},
      {LoopRule::Count, 7, false, false},        {LoopRule::Count, 8, true, true},
      {LoopRule::Always, 0, true, true},
  };
  for (const Case& c : cases) {
    bool one = false, eight = false;
    run_with_pool_threads(1, [&] { one = loop_runs_on_pool(c.rule, c.size); });
    run_with_pool_threads(8, [&] { eight = loop_runs_on_pool(c.rule, c.size); });
    EXPECT_EQ(one, c.with_one) << int(c.rule) << " " << c.size;
    EXPECT_EQ(eight, c.with_eight) << int(c.rule) << " " << c.size;
  }
}

TEST(PixelLoops, ZippedEnumeratedChunksMatchOnAnyThreadCount) {
  // Rows of an RGBA8 buffer zipped with a float plane whose last row is short:
  // the loop runs as many chunks as the shortest view, each once, with the
  // absolute row index.
  const std::size_t w = 37, h = 300;
  auto run = [&] {
    std::vector<std::uint8_t> rgba(w * h * 4, 0);
    std::vector<float> plane(w * (h - 1) + 5, 0.0f);
    for_each_chunk(
        true, 10,
        [&](std::uint64_t y, std::span<std::uint8_t> row, std::span<float> prow) {
          for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(y * 7 + i + row[i]);
          for (float& v : prow) v += static_cast<float>(y);
        },
        chunks(std::span(rgba), w * 4), chunks(std::span(plane), w));
    return std::pair{rgba, plane};
  };
  const auto [one, many] = on_one_and_many_threads(run);
  EXPECT_EQ(one, many);
  EXPECT_EQ(one.first[0], 70);                      // row 0 has index 10
  EXPECT_EQ(one.second.back(), 10.0f + (h - 1));    // the short last chunk ran once
}

TEST(PixelLoops, OrAndCollectForms) {
  std::vector<std::uint8_t> bytes(1000, 0);
  auto changed_only_at = [&](std::size_t hit) {
    return any_chunk(
        true, 0, [&](std::uint64_t k, std::span<std::uint8_t>) { return k == hit; }, chunks(std::span(bytes), 1));
  };
  run_with_pool_threads(8, [&] {
    EXPECT_TRUE(changed_only_at(999));
    EXPECT_FALSE(changed_only_at(5000));
    EXPECT_FALSE(any_chunk(true, 0, [](std::uint64_t, std::span<std::uint8_t>) { return true; },
                           chunks(std::span<std::uint8_t>(), 4)));
    const auto squares = collect_chunks<std::uint64_t>(true, 500, [](std::size_t k) { return k * k; });
    ASSERT_EQ(squares.size(), 500u);
    for (std::size_t k = 0; k < squares.size(); ++k) ASSERT_EQ(squares[k], k * k);
  });
}

TEST(PixelLoops, DabRowLoopCombinesRowFlags) {
  // One row: a single kernel call on the calling thread. A wide rectangle goes
  // to the pool and still reports a change made by one row only.
  const auto caller = std::this_thread::get_id();
  std::vector<float> plane(64, 0.0f);
  std::vector<std::uint8_t> rgba(256, 0);
  int calls = 0;
  run_with_pool_threads(8, [&] {
    EXPECT_TRUE(dab_row_loop(
        3, 1, 64,
        [&](std::uint64_t y, std::span<float> p, std::span<std::uint8_t> c) {
          ++calls;
          EXPECT_EQ(std::this_thread::get_id(), caller);
          EXPECT_EQ(y, 3u);
          p[0] = 1.0f;
          c[0] = 1;
          return true;
        },
        chunks(std::span(plane), 64), chunks(std::span(rgba), 256)));
  });
  EXPECT_EQ(calls, 1);

  const std::uint64_t w = 512, rows = 128;
  std::vector<float> big(w * rows, 0.0f);
  bool any = false, none = true;
  run_with_pool_threads(8, [&] {
    auto kernel_changes = [](std::uint64_t target) {
      return [target](std::uint64_t y, std::span<float> row) {
        if (y != target) return false;
        row[0] = 1.0f;
        return true;
      };
    };
    any = dab_row_loop(100, rows, w, kernel_changes(227), chunks(std::span(big), w));
    none = dab_row_loop(100, rows, w, kernel_changes(5), chunks(std::span(big), w));
  });
  EXPECT_TRUE(any);
  EXPECT_FALSE(none);
  EXPECT_EQ(big[127 * w], 1.0f);
  // Only the stated rows run, even when the buffers hold more.
  int ran = 0;
  EXPECT_FALSE(dab_row_loop(0, 2, w, [&](std::uint64_t, std::span<float>) { return ++ran < 0; }, chunks(std::span(big), w)));
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(dab_row_loop(0, 0, w, [](std::uint64_t, std::span<float>) { return true; }, chunks(std::span(big), w)));
}

}  // namespace
}  // namespace tamsel::paint
