// The Magic Wand's region planes: tolerance, contiguity, seeds, the solid
// interior and the memory budget.
#include "paint/magic_wand.h"

#include <algorithm>
#include <numeric>

#include <gtest/gtest.h>

namespace tamsel::paint {
namespace {

constexpr std::uint64_t kW = 16, kH = 12;

// White, a black column at x = 7 splitting the canvas, and one near-white
// pixel at (2, 2). Straight alpha, fully opaque.
std::vector<std::uint8_t> split_image() {
  std::vector<std::uint8_t> px(kW * kH * 4, 255);
  for (std::uint64_t y = 0; y < kH; ++y) std::fill_n(&px[(y * kW + 7) * 4], 3, std::uint8_t{0});
  std::fill_n(&px[(2 * kW + 2) * 4], 3, std::uint8_t{250});
  return px;
}

MagicWandRequest request(const std::vector<std::uint8_t>& px, std::span<const std::pair<std::uint64_t, std::uint64_t>> seeds,
                         std::uint8_t tolerance, bool contiguous) {
  MagicWandRequest r;
  r.pixels = px;
  r.premultiplied = false;
  r.width = kW;
  r.height = kH;
  r.seeds = seeds;
  r.tolerance = tolerance;
  r.options.contiguous = contiguous;
  return r;
}

std::uint64_t count_set(const std::vector<std::uint8_t>& plane) {
  return static_cast<std::uint64_t>(std::count_if(plane.begin(), plane.end(), [](std::uint8_t v) { return v != 0; }));
}

TEST(MagicWand, ToleranceAndContiguityChooseTheRegion) {
  const auto px = split_image();
  const std::pair<std::uint64_t, std::uint64_t> seed[] = {{1, 1}};
  const struct {
    std::uint8_t tolerance;
    bool contiguous;
    std::uint64_t pixels;
  } cases[] = {
      {0, true, 7 * kH - 1},        // exact white, left of the line, without the near-white pixel
      {0, false, 15 * kH - 1},      // exact white on both sides
      {30, true, 7 * kH},           // the near-white pixel joins
      {30, false, 15 * kH},
      {100, true, kW * kH},         // the top of the range reaches black
      {100, false, kW * kH},
      {255, true, kW * kH},         // above the range counts as 100
  };
  for (const auto& c : cases) {
    auto planes = magic_wand_region(request(px, seed, c.tolerance, c.contiguous));
    ASSERT_TRUE(planes) << planes.error().message;
    EXPECT_TRUE(planes->found);
    EXPECT_EQ(count_set(planes->region), c.pixels) << int(c.tolerance) << " " << c.contiguous;
    // Without edge softening, coverage is the region at full strength.
    for (std::size_t i = 0; i < planes->region.size(); ++i) {
      ASSERT_EQ(planes->coverage[i], planes->region[i] ? 255 : 0) << i;
    }
  }
}

TEST(MagicWand, EverySeedAddsItsRegion) {
  const auto px = split_image();
  const std::pair<std::uint64_t, std::uint64_t> seeds[] = {{1, 1}, {14, 1}};
  auto planes = magic_wand_region(request(px, seeds, 0, true));
  ASSERT_TRUE(planes);
  EXPECT_EQ(count_set(planes->region), 15 * kH - 1);
  EXPECT_EQ(planes->region[5 * kW + 7], 0);  // the line stays out

  // A seed on the line finds the line alone.
  const std::pair<std::uint64_t, std::uint64_t> on_line[] = {{7, 5}};
  auto line = magic_wand_region(request(px, on_line, 0, true));
  ASSERT_TRUE(line);
  EXPECT_EQ(count_set(line->region), kH);
}

TEST(MagicWand, PixelsMoreThanTwoStepsInsideAreFullyCovered) {
  const auto px = split_image();
  const std::pair<std::uint64_t, std::uint64_t> seed[] = {{1, 1}};
  MagicWandRequest r = request(px, seed, 30, true);
  r.edge_aa = 3;
  auto planes = magic_wand_region(r);
  ASSERT_TRUE(planes);
  const auto at = [&](std::uint64_t x, std::uint64_t y) { return planes->coverage[y * kW + x]; };
  // Distance 6 (two steps from the line) keeps the soft edge; distance 9 is solid
  // although the edge softening alone would give it about 213.
  EXPECT_EQ(at(5, 6), 128);
  EXPECT_EQ(at(4, 6), 255);
  // The canvas border is no edge: the column at x = 0 is solid.
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(8, 6), 0);

  // The interior step on its own: a 1-pixel-wide region has no interior.
  std::vector<std::uint8_t> region(kW * kH, 0), coverage(kW * kH, 7);
  for (std::uint64_t y = 0; y < kH; ++y) region[y * kW + 7] = 1;
  solidify_region_interior(region, coverage, kW, kH);
  EXPECT_TRUE(std::all_of(coverage.begin(), coverage.end(), [](std::uint8_t v) { return v == 7; }));
}

TEST(MagicWand, PlanesAreChargedToTheBudgetBeforeAllocation) {
  EXPECT_EQ(magic_wand_plane_bytes(kW, kH), kW * kH * kMagicWandBytesPerPixel);
  EXPECT_EQ(magic_wand_plane_bytes(UINT64_MAX / 2, 3), UINT64_MAX);
  const auto px = split_image();
  const std::pair<std::uint64_t, std::uint64_t> seed[] = {{1, 1}};
  MagicWandRequest r = request(px, seed, 0, true);
  r.budget_bytes = kW * kH * kMagicWandBytesPerPixel - 1;
  auto refused = magic_wand_region(r);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, ErrorCode::limit);
  EXPECT_EQ(refused.error().message,
            "The Magic Wand would need about 1 MiB of working memory, above the 0 MiB limit. Reduce the canvas "
            "size first.");
  EXPECT_EQ(magic_wand_budget_message(std::uint64_t{3} << 30, std::uint64_t{1} << 30),
            "The Magic Wand would need about 3072 MiB of working memory, above the 1024 MiB limit. Reduce the canvas "
            "size first.");

  r.budget_bytes = kMagicWandBudgetBytes;
  const std::vector<std::uint8_t> short_image(16);
  r.pixels = short_image;
  auto mismatched = magic_wand_region(r);
  ASSERT_FALSE(mismatched);
  EXPECT_EQ(mismatched.error().code, ErrorCode::invalid);
}

}  // namespace
}  // namespace tamsel::paint
