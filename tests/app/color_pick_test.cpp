// The colour pick on a small document on lavapipe: the averaged square and
// its clipping at the canvas edge, the active layer and the composite, a
// transparent spot, a drag picking from the image it took, the armed
// gradient stop, Alt with the painting tools, and command 425.

#include "app/color_pick.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/cmd_services.h"
#include "app/operation_handlers.h"
#include "app/tool_press.h"
#include "commands/tool_names.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kPickW = 300, kPickH = 200;

using Texel = std::array<std::uint8_t, 4>;
constexpr Texel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};
constexpr Texel kHalfRed{188, 0, 0, 128};  // red at half coverage, as a tile stores it (premultiplied)

class ColorPickTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    app = std::make_unique<AppState>();
    open_bare_test_document(*app, device_, kPickW, kPickH);
    doc().active_layer = document::insert_new_raster_layer(doc(), 1);
    app->settings.settings.eyedropper = {0, false};
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }
  document::Document& doc() { return *app->documents.document; }

  // Tile 0 of the active layer: columns 0..1 red, column 2 blue, pixel
  // (10, 10) half-transparent red, the rest transparent.
  void paint_layer(Texel column2 = kBlue) {
    std::vector<std::uint8_t> rgba(document::kTileBytes, 0);
    const auto put = [&](int x, int y, Texel t) { std::copy(t.begin(), t.end(), rgba.begin() + (y * 256 + x) * 4); };
    for (int y = 0; y < 256; ++y) {
      put(0, y, kRed);
      put(1, y, kRed);
      put(2, y, column2);
    }
    put(10, 10, kHalfRed);
    auto& layer = doc().layers[doc().active_layer];
    (void)document::put_grid_tile(layer.pixels, 0, app->canvas.tile_store.device->new_tile_from_raw(rgba));
    app->canvas.invalidation.flattened_image_cache.reset();
  }
  std::array<std::uint8_t, 3> main() const {
    return {app->brush.main_color.r, app->brush.main_color.g, app->brush.main_color.b};
  }
  void eyedropper(platform::PointerPhase phase, double x, double y) {
    platform::CanvasPointerSample s;
    s.phase = phase;
    s.x = x + 0.5;
    s.y = y + 0.5;
    find_tool_event_body(commands::kToolEyedropper)(*app, commands::kToolEyedropper, s);
  }

  std::unique_ptr<AppState> app;
};

TEST_F(ColorPickTest, APickAveragesTheSquareClippedAtTheCanvasEdge) {
  paint_layer();
  struct Case {
    const char* name;
    std::uint16_t radius;
    bool merged;
    double x, y;
    bool pure_red;
  };
  const Case cases[] = {
      {"radius 0 is the pixel", 0, false, 1, 5, true},
      {"radius 1 at the corner is clipped, not shifted", 1, false, 0, 0, true},
      {"radius 1 inside reaches the blue column", 1, false, 1, 5, false},
      {"half-transparent red on the layer", 0, false, 10, 10, true},
      {"half-transparent red over nothing in the composite", 0, true, 10, 10, true},
  };
  doc().layers[0].visible = false;  // nothing under the layer in the composite
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->brush.main_color = {1, 2, 3};
    app->settings.settings.eyedropper = {c.radius, c.merged};
    eyedropper_press(*app, c.x + 0.5, c.y + 0.5);
    const auto got = main();
    if (c.pure_red) {
      EXPECT_GE(got[0], 254);
      EXPECT_EQ(got[1], 0);
      EXPECT_EQ(got[2], 0);
    } else {
      EXPECT_GT(got[0], 0);
      EXPECT_GT(got[2], 0);
    }
  }
  // Red and blue mixed in linear light: each of 2/3 and 1/3, encoded.
  app->settings.settings.eyedropper = {1, false};
  eyedropper_press(*app, 1.5, 5.5);
  EXPECT_EQ(main(), (std::array<std::uint8_t, 3>{213, 0, 156}));
}

TEST_F(ColorPickTest, ATransparentSpotOrAPointOffTheCanvasChangesNothing) {
  paint_layer();
  app->brush.main_color = {1, 2, 3};
  eyedropper_press(*app, 100.5, 100.5);
  EXPECT_EQ(main(), (std::array<std::uint8_t, 3>{1, 2, 3}));
  ASSERT_TRUE(app->timed_notice);
  EXPECT_EQ(app->timed_notice->title, "Nothing to pick there");
  EXPECT_EQ(app->timed_notice->body, "That spot is transparent. The color is unchanged.");
  app->timed_notice.reset();
  eyedropper_press(*app, -5, 10);
  eyedropper_press(*app, kPickW + 3, 10);
  EXPECT_EQ(main(), (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_FALSE(app->timed_notice);
}

// A drag samples the image taken when it began; transparent spots pass silently.
TEST_F(ColorPickTest, ADragPicksFromTheImageItTook) {
  paint_layer();
  eyedropper(platform::PointerPhase::press, 0, 0);
  EXPECT_EQ(main(), (std::array<std::uint8_t, 3>{255, 0, 0}));
  eyedropper(platform::PointerPhase::move, 2, 0);
  EXPECT_EQ(main(), (std::array<std::uint8_t, 3>{0, 0, 255}));
  paint_layer(kRed);  // not seen by this drag
  eyedropper(platform::PointerPhase::move, 2, 1);
  EXPECT_EQ(main(), (std::array<std::uint8_t, 3>{0, 0, 255}));
  eyedropper(platform::PointerPhase::move, 100, 100);
  EXPECT_FALSE(app->timed_notice);
  EXPECT_EQ(main(), (std::array<std::uint8_t, 3>{0, 0, 255}));
  eyedropper(platform::PointerPhase::release, 100, 100);
  EXPECT_FALSE(app->canvas_pick.sample);
  eyedropper(platform::PointerPhase::press, 2, 1);  // a new press reads the layer again
  EXPECT_EQ(main(), (std::array<std::uint8_t, 3>{255, 0, 0}));
}

// An armed stop takes the picks of a press and its drag; the main colour
// stays; the release disarms and keeps the gradient in the settings.
TEST_F(ColorPickTest, AnArmedGradientStopTakesThePick) {
  paint_layer();
  app->tools.active_tool = 9;
  app->brush.main_color = {1, 2, 3};
  ASSERT_GE(app->tools.gradient.stops.size(), 2u);
  app->tools.gradient.stops[1].use_main = true;
  ToolPressServices& services = default_tool_press_services();
  EXPECT_FALSE(services.alt_eyedropper_armed(*app));
  app->cmd.tool_options.selected_gradient_stop = 1;
  ASSERT_TRUE(services.alt_eyedropper_armed(*app));
  services.sample_canvas_color(*app, 0.5, 0.5);
  services.sample_canvas_color(*app, 2.5, 0.5);
  EXPECT_EQ(app->tools.gradient.stops[1].color, (settings::RgbColor{0, 0, 255}));
  EXPECT_FALSE(app->tools.gradient.stops[1].use_main);
  EXPECT_EQ(main(), (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_FALSE(app->settings.settings.tool_gradient);
  services.end_eyedropper_drag(*app);
  EXPECT_FALSE(app->cmd.tool_options.selected_gradient_stop);
  ASSERT_TRUE(app->settings.settings.tool_gradient);
  EXPECT_EQ(app->settings.settings.tool_gradient->stops[1].color, (settings::RgbColor{0, 0, 255}));
  // Disarmed, the next pick sets the main colour.
  services.sample_canvas_color(*app, 0.5, 0.5);
  services.end_eyedropper_drag(*app);
  EXPECT_EQ(main(), (std::array<std::uint8_t, 3>{255, 0, 0}));
}

TEST_F(ColorPickTest, AltPicksWithThePaintingToolsOnly) {
  struct Case {
    commands::ToolId tool;
    bool picks;
  };
  const Case cases[] = {{0, true},  {4, true},   {6, true},   {7, false},  {8, false},  {9, false},
                        {13, false}, {16, true},  {17, false}, {18, false}, {19, true},  {23, true},
                        {25, false}, {26, false}, {30, true},  {36, false}, {62, false}, {63, true}};
  for (const Case& c : cases) {
    app->tools.active_tool = c.tool;
    app->input.alt_held = true;
    EXPECT_EQ(alt_pick_applies(*app), c.picks) << int(c.tool);
    app->input.alt_held = false;
    EXPECT_FALSE(alt_pick_applies(*app)) << int(c.tool);
  }
}

// Command 425 applies the colour it carries, found or not, and ends a stop pick.
TEST_F(ColorPickTest, TheApplyColorCommandSetsTheMainColour) {
  commands::AppCommand command{425, std::int64_t{0x10203000}};
  ASSERT_TRUE(command_services(*app).perform(CommandOperation::sample_gradient_stop_color, *app, command));
  EXPECT_EQ(main(), (std::array<std::uint8_t, 3>{0x10, 0x20, 0x30}));
  EXPECT_FALSE(app->timed_notice);
  EXPECT_EQ(picked_color_word(paint::SampledRgb{1, 2, 3}), 0x01020301u);
  EXPECT_EQ(picked_color_word(std::nullopt), 0u);
}

}  // namespace
}  // namespace tamsel::app
