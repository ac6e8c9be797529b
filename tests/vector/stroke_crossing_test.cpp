// The trim offset recorded where two vector brush strokes cross.

#include "vector/stroke_crossing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tamsel::vector {
namespace {

TEST(RecordStrokeCrossing, OffsetFromBothHalfWidthsAndTheAngle) {
  std::vector<StrokeCrossing> out;
  StrokeCrossingContext context;
  context.width_a = [](float p) { return 1.0f + p / 10.0f; };  // 2 at 10, 3 at 20
  context.width_b = [](float p) { return p / 16.0f; };         // 1.5 at 24
  context.sine = -0.5f;
  context.out = &out;
  // A's segment runs from 0 to 20 (t = 0.5 is 10), B's from 20 to 30 (u = 0.4 is 24).
  record_stroke_crossing(context, 0, 20, 20, 30, 0.5f, 0.4f);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(out[0].position, 10.0f);
  EXPECT_FLOAT_EQ(out[0].offset, 0.5f);  // 1.5 / 0.5 - 2 - 0.5

  // A shallow angle counts as sine 0.25 at least; the result stays within -64..6.
  out.clear();
  context.width_b = [](float) { return 1.0f; };
  context.sine = 0.01f;
  record_stroke_crossing(context, 0, 20, 20, 30, 0.0f, 0.0f);  // wa = 1, wb = 1: 1 / 0.25 - 1 - 0.5
  EXPECT_FLOAT_EQ(out.back().offset, 2.5f);
  context.width_b = [](float) { return 10.0f; };
  record_stroke_crossing(context, 0, 20, 20, 30, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(out.back().offset, 6.0f);
  context.width_b = [](float) { return 1.0f; };
  context.width_a = [](float) { return 500.0f; };
  record_stroke_crossing(context, 0, 20, 20, 30, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(out.back().offset, -64.0f);
}

TEST(RecordStrokeCrossing, AStrokeCrossingItselfReadsBothWidthsFromItself) {
  std::vector<StrokeCrossing> out;
  StrokeCrossingContext context;
  context.same_stroke = true;
  context.width_a = [](float p) { return p; };
  context.width_b = [](float) -> float { ADD_FAILURE() << "B is A itself"; return 0; };
  context.sine = 1.0f;
  context.out = &out;
  record_stroke_crossing(context, 2, 4, 8, 10, 0.5f, 0.5f);  // pa = 3, pb = 9: 9 - 3 - 0.5
  record_stroke_crossing(context, 8, 10, 2, 4, 0.5f, 0.5f);  // the swapped record: 3 - 9 - 0.5
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (StrokeCrossing{3.0f, 5.5f}));
  EXPECT_EQ(out[1], (StrokeCrossing{9.0f, -6.5f}));
}

}  // namespace
}  // namespace tamsel::vector
