// Pointer hover, the brush cursor circle and the Alt-click layer pick on a
// small document on lavapipe.

#include "app/pointer_hover.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/tool_press.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kHoverW = 300, kHoverH = 200;  // tiles 0 and 1

class PointerHoverTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    app = std::make_unique<AppState>();
    open_bare_test_document(*app, device_, kHoverW, kHoverH);
    for (std::size_t i = 1; i <= 2; ++i) document::insert_new_raster_layer(doc(), i);
    doc().active_layer = 0;
    doc().selected_layers = {0};
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }
  document::Document& doc() { return *app->documents.document; }

  // One pixel of the layer at `index` with this alpha (premultiplied grey).
  void put_pixel(std::size_t index, std::uint32_t x, std::uint32_t y, std::uint8_t alpha) {
    std::vector<std::uint8_t> rgba(document::kTileBytes, 0);
    const std::size_t at = (std::size_t{y % 256} * 256 + x % 256) * 4;
    rgba[at] = rgba[at + 1] = rgba[at + 2] = rgba[at + 3] = alpha;
    (void)document::put_grid_tile(doc().layers[index].pixels, (y / 256) * 2 + x / 256,
                                  app->canvas.tile_store.device->new_tile_from_raw(rgba));
  }
  // An Alt-click at canvas pixel (x, y): the index of the active layer after it.
  std::size_t alt_click(double x, double y) {
    pick_layer_under_pointer(*app, x + 0.5, y + 0.5);
    return doc().active_layer;
  }

  std::unique_ptr<AppState> app;
};

TEST_F(PointerHoverTest, HoverKeepsAHistoryPerDeviceAndRedrawsOnlyOnChange) {
  app->tools.active_tool = 0;  // Brush: a brush cursor follows over the canvas
  CanvasHover& h = app->input.canvas_hover;
  track_pointer_hover(*app, 10, 10, false);
  track_pointer_hover(*app, 12, 10, false);
  EXPECT_EQ(h.previous, (std::array<double, 2>{10, 10}));
  EXPECT_EQ(h.brush_cursor, (std::array<double, 2>{12, 10}));
  EXPECT_TRUE(app->frame.redraw_requested);
  app->frame.redraw_requested = false;
  track_pointer_hover(*app, 12, 10, false);
  EXPECT_FALSE(app->frame.redraw_requested);
  // The pen's first sample has no previous position.
  track_pointer_hover(*app, 40, 40, true);
  EXPECT_FALSE(h.previous);
  EXPECT_EQ(h.current, (std::array<double, 2>{40, 40}));
  // Off the canvas the brush cursor goes; a tool without one never has it.
  track_pointer_hover(*app, kHoverW + 50.0, 40, true);
  EXPECT_FALSE(h.brush_cursor);
  app->tools.active_tool = 9;
  track_pointer_hover(*app, 50, 50, true);
  EXPECT_FALSE(h.brush_cursor);
  EXPECT_EQ(h.hover, (std::array<double, 2>{50, 50}));
  app->frame.redraw_requested = false;
  clear_pointer_hover(*app);
  EXPECT_TRUE(app->frame.redraw_requested);
  EXPECT_FALSE(h.hover);
  EXPECT_FALSE(h.current);
  EXPECT_EQ(h.source, CanvasHover::Source::none);
}

TEST_F(PointerHoverTest, TheBrushCursorCircleFollowsTheBrushAndTheView) {
  app->tools.active_tool = 0;
  paint::BrushData brush = paint::default_brush();
  brush.size = 40;
  brush.size_dynamics.by_pressure = false;
  app->brush.presets = {brush};
  EXPECT_FALSE(brush_cursor_circle(*app));  // no brush cursor position yet
  track_pointer_hover(*app, 100, 80, false);
  const float zoom = view_zoom_of(*app, 1.0f);
  auto circle = brush_cursor_circle(*app);
  ASSERT_TRUE(circle);
  EXPECT_NEAR(circle->centre[0], 100, 0.01);
  EXPECT_NEAR(circle->centre[1], 80, 0.01);
  EXPECT_NEAR(circle->radius, 20 * zoom, 0.01);
  app->brush.presets[0].size_on_screen = true;
  EXPECT_NEAR(brush_cursor_circle(*app)->radius, 20, 0.01);
  app->brush.presets[0].size = 0.1f;
  EXPECT_EQ(brush_cursor_circle(*app)->radius, 1.0f);  // never below one window pixel
  app->tools.active_tool = 9;
  EXPECT_FALSE(brush_cursor_circle(*app));
}

TEST_F(PointerHoverTest, AltClickPicksTheTopmostPaintedVisibleLayer) {
  put_pixel(1, 50, 50, 255);
  put_pixel(2, 51, 50, 7);  // too faint to count
  EXPECT_EQ(alt_click(50, 50), 1u);
  EXPECT_EQ(doc().selected_layers, (std::vector<std::size_t>{1}));
  put_pixel(2, 51, 50, 8);
  EXPECT_EQ(alt_click(50, 50), 2u);  // the 3 x 3 probe reaches it
  doc().layers[2].visible = false;
  EXPECT_EQ(alt_click(50, 50), 1u);
  // Bare white paper (opaque, covering the canvas) is not picked.
  EXPECT_EQ(alt_click(200, 150), 1u);
  // The bottom layer with an empty slot is searched.
  doc().layers[0].pixels.slots[1] = nullptr;
  EXPECT_EQ(alt_click(20, 150), 0u);
  // A probe at the canvas corner is clipped, not shifted.
  put_pixel(1, 0, 0, 255);
  EXPECT_EQ(alt_click(0, 0), 1u);
}

TEST_F(PointerHoverTest, AltLayerPickNeedsTheOptionAltAndAPaintingTool) {
  struct Case {
    commands::ToolId tool;
    bool picks;
  };
  const Case cases[] = {{0, true},   {8, true},   {9, false},  {15, false}, {16, true},
                        {18, true},  {23, true},  {24, false}, {26, false}, {30, true},
                        {40, false}, {63, true}};
  app->input.alt_held = true;
  for (const Case& c : cases) {
    app->tools.active_tool = c.tool;
    app->canvas_pick.alt_layer_pick_option = 1;
    EXPECT_EQ(alt_layer_pick_applies(*app), c.picks) << int(c.tool);
    app->canvas_pick.alt_layer_pick_option = 0;
    EXPECT_FALSE(alt_layer_pick_applies(*app)) << int(c.tool);
  }
}

}  // namespace
}  // namespace tamsel::app
