#include "app/stroke_brush_settings.h"

#include <gtest/gtest.h>

#include "app/app_state.h"

namespace tamsel::app {
namespace {

TEST(StrokeBrushSettingsTest, ScreenSizesBecomeCanvasSizesWithinLimits) {
  const struct {
    float size;
    bool on_screen;
    float scale;
    float want;
  } cases[] = {
      {40, true, 2.0f, 20},      {40, false, 2.0f, 40},  {40, false, 0.5f, 40},
      {10, true, 0.004f, 2000},  {1, true, 4.0f, 1.0f},  {10, true, 0.0f, 2000},  // the scale's floor
  };
  for (const auto& c : cases) {
    paint::BrushData b = paint::default_brush();
    b.size = c.size;
    b.size_on_screen = c.on_screen;
    const paint::BrushData out = stroke_brush_at_scale(b, c.scale);
    EXPECT_FLOAT_EQ(out.size, c.want) << c.size << " at " << c.scale;
    EXPECT_FALSE(out.size_on_screen);
  }
}

TEST(StrokeBrushSettingsTest, TheScaleFollowsZoomNotRotationOrMirror) {
  AppState app;
  app.documents.canvas_width = 400;
  app.documents.canvas_height = 200;
  app.canvas.canvas_view_rect = {0, 0, 400, 200};
  app.canvas.view.scale_x = 2;  // the canvas spans twice the viewport: 2 window pixels per canvas pixel
  app.canvas.view.scale_y = 2;
  EXPECT_NEAR(stroke_brush_view_scale(app), 2.0f, 1e-4);
  app.canvas.view.rotation = 0.7f;
  app.canvas.view.mirror_x = true;
  EXPECT_NEAR(stroke_brush_view_scale(app), 2.0f, 1e-4);

  paint::BrushData preset = paint::default_brush();
  preset.size = 40;
  preset.size_on_screen = true;
  app.brush.presets = {paint::default_brush(), preset};
  app.brush.selected_preset = 7;  // past the end: the last preset
  EXPECT_NEAR(build_stroke_brush_settings(app, 0).size, 20.0f, 1e-3);
}

TEST(StrokeBrushSettingsTest, TheEraserIgnoresTheBrushBeingEdited) {
  AppState app;
  paint::BrushData edited = paint::default_brush();
  edited.size = 99;
  app.brush.override_brush = edited;
  paint::BrushData eraser = paint::default_eraser_brush();
  eraser.size = 7;
  app.brush.eraser_brush = eraser;
  EXPECT_EQ(build_stroke_brush_settings(app, 4).size, 7.0f);
  EXPECT_EQ(build_stroke_brush_settings(app, 0).size, 99.0f);
}

}  // namespace
}  // namespace tamsel::app
