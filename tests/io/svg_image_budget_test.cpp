#include "io/svg_image_budget.h"

#include <gtest/gtest.h>

namespace tamsel::io {
namespace {

TEST(SvgImageBudgetTest, EdgesAndWorkingMemoryAgainstTheLimit) {
  const std::string over = "SVG raster images exceed the 1000 byte import working-memory limit";
  const std::string edge = "an SVG source image exceeds the supported 1..=16384 pixel edge range";
  struct Case {
    SvgImageBudget budget;
    std::uint32_t sw, sh;
    std::uint64_t extra;
    std::uint32_t tw, th;
    const char* error;  // null: fits
  };
  const Case cases[] = {
      {{1000, 0}, 10, 10, 0, 10, 10, nullptr},             // 400 bytes
      {{1000, 600}, 10, 10, 0, 10, 10, nullptr},           // 400 + 600 = the limit exactly
      {{1000, 601}, 10, 10, 0, 10, 10, over.c_str()},
      {{1000, 0}, 10, 10, 601, 10, 10, over.c_str()},      // decoded bytes plus extra
      // Scaled to 5 x 5: 400 + (160 + 20) * 5 = 1300 working bytes.
      {{1299, 0}, 10, 10, 0, 5, 5, "SVG raster images exceed the 1299 byte import working-memory limit"},
      {{1300, 0}, 10, 10, 0, 5, 5, nullptr},
      {{1000, 0}, 0, 10, 0, 10, 10, edge.c_str()},
      {{UINT64_MAX, 0}, 16385, 1, 0, 16385, 1, edge.c_str()},
      {{UINT64_MAX, UINT64_MAX}, 1, 1, 0, 1, 1,
       "SVG raster images exceed the 18446744073709551615 byte import working-memory limit"},  // overflow
  };
  for (const Case& c : cases) {
    const Status s = check_svg_image_budget(c.budget, c.sw, c.sh, c.extra, c.tw, c.th);
    if (c.error) {
      ASSERT_FALSE(s.ok()) << c.error;
      EXPECT_EQ(s.error().message, c.error);
    } else {
      EXPECT_TRUE(s.ok()) << c.budget.limit << " " << c.sw << "x" << c.sh;
    }
  }
}

}  // namespace
}  // namespace tamsel::io
