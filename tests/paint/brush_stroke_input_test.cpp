#include "paint/brush_stroke_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "paint/brush_worker.h"

namespace tamsel::paint {
namespace {

// A 200x100 canvas area at (50, 20) showing a 100x100 canvas 1:1 in its middle.
StrokeViewMapping centred_mapping() {
  StrokeViewMapping m;
  m.viewport_x = 50;
  m.viewport_y = 20;
  m.viewport_width = 200;
  m.viewport_height = 100;
  m.canvas_width = 100;
  m.canvas_height = 100;
  m.view.scale_x = 0.5f;
  m.view.scale_y = 1.0f;
  return m;
}

TEST(BrushStrokeInput, WindowPointsMapThroughTheViewAndClampToTheCanvas) {
  struct Case {
    const char* what;
    double x, y;
    float cx, cy;
  };
  const Case cases[] = {
      {"area centre is canvas centre", 150, 70, 50, 50},
      {"the area's origin is taken off", 110, 30, 10, 10},
      {"left of the canvas clamps to 0", 60, 70, 0, 50},
      {"past the corner clamps to the size itself", 900, 900, 100, 100},
      {"not a number lands on the origin", NAN, 70, 0, 0},
  };
  const StrokeViewMapping m = centred_mapping();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = map_pointer_to_canvas(m, c.x, c.y);
    EXPECT_NEAR(p[0], c.cx, 1e-4);
    EXPECT_NEAR(p[1], c.cy, 1e-4);
  }
  StrokeViewMapping mirrored = m;
  mirrored.view.mirror_x = true;
  EXPECT_NEAR(map_pointer_to_canvas(mirrored, 110, 30)[0], 90, 1e-4);
  StrokeViewMapping turned = m;
  turned.view.rotation = std::numbers::pi_v<float>;
  const auto t = map_pointer_to_canvas(turned, 140, 60);
  EXPECT_NEAR(t[0], 60, 1e-3);
  EXPECT_NEAR(t[1], 60, 1e-3);
  EXPECT_FLOAT_EQ(stroke_view_zoom(m, 7), 1.0f);
  StrokeViewMapping empty = m;
  empty.canvas_width = 0;
  EXPECT_FLOAT_EQ(stroke_view_zoom(empty, 7), 7.0f);
}

// Moves and releases outside a stroke send nothing; a worker that has gone
// refuses the press, and the stroke does not begin.
TEST(BrushStrokeInput, NoStrokeWithoutAnAcceptedPress) {
  BrushWorkerHandle gone;
  BrushStrokeInput input;
  const StrokeViewMapping m = centred_mapping();
  platform::CanvasPointerSample s;
  s.x = 150;
  s.y = 70;
  s.phase = platform::PointerPhase::move;
  EXPECT_TRUE(input.handle(gone, m, s, nullptr));
  s.phase = platform::PointerPhase::release;
  EXPECT_TRUE(input.handle(gone, m, s, nullptr));
  s.phase = platform::PointerPhase::press;
  EXPECT_FALSE(input.handle(gone, m, s, nullptr));
  EXPECT_FALSE(input.stroke_active());
}

}  // namespace
}  // namespace tamsel::paint
