// The opaque rectangle fill: the inclusive rectangle and nothing else takes
// the colour (low byte red), and every refusal writes nothing.

#include "paint/rect_fill.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamsel::paint {
namespace {

TEST(FillRectOpaque, FillsExactlyTheInclusiveRectangle) {
  constexpr std::uint32_t w = 13, h = 7;  // an odd width: rows are not a multiple of eight pixels
  std::vector<std::uint8_t> img(w * h * 4, 9);
  ASSERT_TRUE(fill_rect_opaque(img, w, h, 2, 1, 11, 5, 0x030201));
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = &img[(y * w + x) * 4];
      const bool inside = x >= 2 && x <= 11 && y >= 1 && y <= 5;
      const std::array<std::uint8_t, 4> want = inside ? std::array<std::uint8_t, 4>{1, 2, 3, 255}
                                                      : std::array<std::uint8_t, 4>{9, 9, 9, 9};
      EXPECT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), want) << x << "," << y;
    }
  }
  // One pixel.
  std::vector<std::uint8_t> one(4 * 4 * 4, 0);
  ASSERT_TRUE(fill_rect_opaque(one, 4, 4, 3, 3, 3, 3, 0xFFFFFF));
  EXPECT_EQ(std::count(one.begin(), one.end(), 255), 4);
}

TEST(FillRectOpaque, RefusalsWriteNothing) {
  struct Case {
    const char* what;
    std::uint32_t w, h, x0, y0, x1, y1;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"x1 equal to the width", 4, 4, 0, 0, 4, 3, 64}, {"y1 equal to the height", 4, 4, 0, 0, 3, 4, 64},
      {"reversed columns", 4, 4, 2, 0, 1, 3, 64},      {"reversed rows", 4, 4, 0, 3, 3, 2, 64},
      {"width 0", 0, 4, 0, 0, 0, 0, 0},                {"buffer one byte short", 4, 4, 0, 0, 1, 1, 63},
      {"buffer too long", 4, 4, 0, 0, 1, 1, 68},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> img(c.bytes, 5);
    EXPECT_FALSE(fill_rect_opaque(img, c.w, c.h, c.x0, c.y0, c.x1, c.y1, 0x112233)) << c.what;
    EXPECT_TRUE(std::all_of(img.begin(), img.end(), [](std::uint8_t v) { return v == 5; })) << c.what;
  }
}

}  // namespace
}  // namespace tamsel::paint
