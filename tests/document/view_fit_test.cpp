#include "document/view_fit.h"

#include <gtest/gtest.h>

namespace tamsel::document {
namespace {

TEST(ViewFit, ZeroSizeChangesNothing) {
  EXPECT_FALSE(fit_canvas_to_window(0, 0, 1, 100, 100).has_value());
  EXPECT_FALSE(fit_canvas_to_window(800, 0, 1, 100, 100).has_value());
}

TEST(ViewFit, SquareCanvasInWideArea) {
  const auto fit = fit_canvas_to_window(1356, 592, 1, 500, 500);
  ASSERT_TRUE(fit.has_value());
  EXPECT_EQ(fit->area, (CanvasArea{52, 64, 1000, 500}));
  // Height limits: fh = 0.96 x 500 = 480 and fw = fh.
  EXPECT_FLOAT_EQ(fit->placement.sy, 480.0f / 592);
  EXPECT_FLOAT_EQ(fit->placement.sx, 480.0f / 1356);
  EXPECT_FLOAT_EQ(fit->placement.cx, 2 * (52 + 500.0f) / 1356 - 1);
  EXPECT_FLOAT_EQ(fit->placement.cy, 1 - 2 * (64 + 250.0f) / 592);
  const CanvasQuad q = fit->quad;
  EXPECT_EQ(sizeof(q), 64u);
  EXPECT_FLOAT_EQ(q[0], fit->placement.cx - fit->placement.sx);  // lower left
  EXPECT_EQ(q[2], 0.0f);
  EXPECT_EQ(q[3], 1.0f);
  EXPECT_FLOAT_EQ(q[9], fit->placement.cy + fit->placement.sy);  // upper right
  EXPECT_EQ(q[10], 1.0f);
  EXPECT_EQ(q[11], 0.0f);
}

TEST(ViewFit, NarrowWindowAndScale) {
  const auto narrow = fit_canvas_to_window(300, 80, 1, 100, 100);
  ASSERT_TRUE(narrow.has_value());
  EXPECT_EQ(narrow->area.width, 1.0f);
  EXPECT_EQ(narrow->area.height, 1.0f);
  const auto hi = fit_canvas_to_window(2712, 1184, 2, 2000, 1000);
  ASSERT_TRUE(hi.has_value());
  EXPECT_EQ(hi->area, (CanvasArea{104, 128, 2000, 1000}));
  EXPECT_FLOAT_EQ(hi->placement.sx * 2712, 0.96f * 2000);  // width limits for a 2:1 canvas
}

TEST(ViewFit, ConcatAffine) {
  const Affine2D id{};
  const Affine2D x{1.5f, 0.25f, -0.5f, 2, 3, -4};
  EXPECT_EQ(concat_affine2d(id, x), x);
  EXPECT_EQ(concat_affine2d(x, id), x);
  const Affine2D shift{1, 0, 0, 1, 1, 0};
  const Affine2D scale{2, 0, 0, 2, 0, 0};
  const Affine2D both = concat_affine2d(shift, scale);
  EXPECT_EQ(both.e, 2.0f);  // (0, 0) goes to (2, 0)
  EXPECT_EQ(both.f, 0.0f);
  EXPECT_EQ(both.a, 2.0f);
}

}  // namespace
}  // namespace tamsel::document
