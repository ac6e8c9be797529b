#include "paint/pixel_jobs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

TEST(PixelJobs, GatherCopiesColumnsBackIntoRows) {
  // A 3-row, 4-column block stored column by column (stride 3) back into rows
  // of 6 bytes at offset 1; bytes outside the gathered span stay.
  const std::vector<std::uint8_t> columns = {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12};
  std::vector<std::uint8_t> rows(18, 0xEE);
  gather_strided_bytes(rows, 6, 1, 4, 3, columns, 0);
  EXPECT_EQ(rows, (std::vector<std::uint8_t>{0xEE, 1, 2, 3, 4, 0xEE, 0xEE, 5, 6, 7, 8, 0xEE, 0xEE, 9, 10, 11, 12, 0xEE}));
  std::vector<std::uint8_t> untouched(6, 7);
  gather_strided_bytes(untouched, 6, 0, 0, 3, columns, 0);
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(6, 7));
}

TEST(PixelJobs, NearestTwoClustersLabelsByFlag) {
  const std::vector<std::array<float, 3>> clusters = {{0, 0, 0}, {10, 0, 0}, {1, 1, 0}, {5, 5, 5}, {4, 0, 0}, {1, -1, 0}};
  // Pixel 0: equidistant from clusters 2 and 5 (and nearer than the rest).
  // Pixel 1: flag without bit 128. Pixel 2: flag 0.
  const std::vector<std::uint8_t> flags = {128, 1, 0};
  const std::vector<float> colours = {1, 0, 0, 9, 0, 0, 4, 0, 0};
  std::vector<std::uint8_t> a(3, 99), b(3, 99);
  std::vector<float> c(3, -1), d(3, -1);
  nearest_two_clusters(flags, colours, clusters, {a, b, c, d});
  // Cluster 0 is at distance 1 as well and comes first.
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(b[0], 2);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(d[0], 1.0f);
  EXPECT_EQ(a[1], 99);
  EXPECT_EQ(b[1], 1);
  EXPECT_EQ(c[1], 0.0f);
  EXPECT_FLOAT_EQ(d[1], 1.0f);
  EXPECT_EQ(a[2], 99);
  EXPECT_EQ(b[2], 99);
  EXPECT_EQ(c[2], -1.0f);
  EXPECT_EQ(d[2], -1.0f);

  const std::vector<std::array<float, 3>> tie = {{9, 9, 9}, {9, 9, 9}, {0, 1, 0}, {8, 8, 8}, {8, 8, 8}, {0, -1, 0}};
  nearest_two_clusters(std::vector<std::uint8_t>{128}, std::vector<float>{0, 0, 0}, tie, {a, b, c, d});
  EXPECT_EQ(a[0], 2);
  EXPECT_EQ(b[0], 5);

  nearest_two_clusters(std::vector<std::uint8_t>{128}, std::vector<float>{0, 0, 0}, {}, {a, b, c, d});
  EXPECT_EQ(a[0], 255);
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(c[0], kNoClusterDistance);
  EXPECT_EQ(d[0], kNoClusterDistance);
}

TEST(PixelJobs, ClusterLabelsMatchOnOneAndManyThreads) {
  std::vector<std::array<float, 3>> clusters;
  for (int k = 0; k < 40; ++k) clusters.push_back({float(k % 7), float(k % 5) * 1.5f, float(k) * 0.25f});
  const std::size_t n = 5000;
  std::vector<std::uint8_t> flags(n);
  std::vector<float> colours(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    flags[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : (i % 3 == 1 ? 128 : 2));
    for (int c = 0; c < 3; ++c) colours[i * 3 + c] = float((i * (c + 3)) % 97) * 0.1f;
  }
  const auto [one, many] = on_one_and_many_threads([&] {
    std::vector<std::uint8_t> a(n, 0), b(n, 0);
    std::vector<float> c(n, 0), d(n, 0);
    nearest_two_clusters(flags, colours, clusters, {a, b, c, d});
    return std::tuple{a, b, c, d};
  });
  EXPECT_EQ(one, many);
}

}  // namespace
}  // namespace tamsel::paint
