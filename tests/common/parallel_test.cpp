#include "common/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace tamsel {
namespace {

TEST(Parallel, CoversEveryRowOnceWhetherSpreadOrNot) {
  for (std::size_t threads : {1u, 4u}) {
    run_with_pool_threads(threads, [&] {
      EXPECT_EQ(pool_thread_count(), threads);
      std::vector<std::atomic<int>> hits(1000);
      parallel_for_rows(hits.size(), 7, [&](std::size_t b, std::size_t e) {
        ASSERT_LE(b, e);
        for (std::size_t i = b; i < e; ++i) hits[i].fetch_add(1);
      });
      for (auto& h : hits) EXPECT_EQ(h.load(), 1);
    });
  }
}

TEST(Parallel, ThresholdAndSerialScope) {
  run_with_pool_threads(4, [] {
    EXPECT_FALSE(pool_should_spread(99, 100));
    EXPECT_TRUE(pool_should_spread(100, 100));
    {
      ScopedSerialPool serial;
      EXPECT_EQ(pool_thread_count(), 1u);
      EXPECT_FALSE(pool_should_spread(1000, 100));
      // A serial pool hands the whole range to one call on this thread.
      int calls = 0;
      parallel_for_rows(50, 1, [&](std::size_t b, std::size_t e) {
        ++calls;
        EXPECT_EQ(b, 0u);
        EXPECT_EQ(e, 50u);
      });
      EXPECT_EQ(calls, 1);
    }
    EXPECT_EQ(pool_thread_count(), 4u);
  });
  run_with_pool_threads(1, [] { EXPECT_FALSE(pool_should_spread(1000, 100)); });
}

TEST(Parallel, EmptyRangeCallsNothing) {
  bool called = false;
  parallel_for_rows(0, 1, [&](std::size_t, std::size_t) { called = true; });
  for_rows(true, 0, 1, [&](std::size_t, std::size_t) { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tamsel
