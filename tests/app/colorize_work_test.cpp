// The Colorize tool and solve queue on a small document (the tile store on a
// bare lavapipe device): the first stroke makes the colour layer, later
// strokes add hints as undo steps, the per-frame solve fills the closed
// regions and writes the layer's tiles, a missing line layer releases the
// colour layer, the Animation workspace drops solves, and the option
// commands record only real changes (a drop-leaks drag as one step).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/cmd_undo.h"
#include "app/command_executor.h"
#include "app/tool_colorize.h"
#include "app/app_test_document.h"
#include "gpu/gpu_test_support.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kCzW = 64, kCzH = 32;
constexpr std::uint64_t kCzLineId = 500;

class ColorizeWorkTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_bare_test_document(*app, device_, kCzW, kCzH);
    app->brush.main_color = {200, 40, 90};
    add_line_layer();
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  document::Document& doc() { return *app->documents.document; }

  // "Ink" above the Paper: a black vertical line at x = 32, active.
  void add_line_layer() {
    const std::size_t at = document::insert_new_raster_layer(doc(), doc().layers.size());
    document::Layer& layer = doc().layers[at];
    layer.id = kCzLineId;
    layer.name = "Ink";
    std::vector<std::uint8_t> px(document::kTileBytes, 0);
    for (std::size_t y = 0; y < kCzH; ++y) px[(y * 256 + 32) * 4 + 3] = 255;
    (void)document::put_grid_tile(layer.pixels, 0, app->canvas.tile_store.device->tile_from_rgba_bytes(px));
    document::select_single_layer(doc(), at);
  }

  // Press at the first point, moves, release at the last (a click presses
  // and releases at its one point).
  void stroke(std::vector<std::array<double, 2>> points) {
    colorize_tool_event(*app, 0, points[0][0], points[0][1]);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) colorize_tool_event(*app, 1, points[i][0], points[i][1]);
    colorize_tool_event(*app, 2, points.back()[0], points.back()[1]);
  }

  document::Layer* colour_layer() {
    for (document::Layer& l : doc().layers) {
      if (l.colorize) return &l;
    }
    return nullptr;
  }

  std::vector<std::uint8_t> layer_bytes(std::size_t index) { return test_layer_bytes(*app, index); }

  std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& bytes, std::size_t x, std::size_t y) {
    const std::uint8_t* p = &bytes[(y * kCzW + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  std::unique_ptr<AppState> app;
};

TEST_F(ColorizeWorkTest, FirstStrokeMakesTheColourLayerAndLaterStrokesAddHints) {
  stroke({{10, 10}, {14, 12}});
  ASSERT_EQ(doc().layers.size(), 3u);
  const document::Layer& made = doc().layers[1];
  EXPECT_EQ(made.name, "Ink color");
  ASSERT_TRUE(made.colorize);
  EXPECT_TRUE(made.colorize->hints.empty());
  EXPECT_EQ(made.colorize->source_layer_id, kCzLineId);
  EXPECT_EQ(made.colorize->walls, 1);
  EXPECT_EQ(made.colorize->open_level, 16);
  EXPECT_EQ(doc().active_layer, 2u);  // the line layer stays active
  ASSERT_EQ(app->documents.history.undo.size(), 1u);

  stroke({{10, 10}, {14, 12}, {14.5, 12}});
  ASSERT_EQ(colour_layer()->colorize->hints.size(), 1u);
  const document::ColorizeHint& hint = colour_layer()->colorize->hints[0];
  EXPECT_EQ(hint.points.size(), 2u);  // the last move was under a pixel
  EXPECT_EQ(hint.color, (std::array<std::uint8_t, 4>{200, 40, 90, 255}));
  EXPECT_EQ(hint.width, 12.0f);
  EXPECT_EQ(app->documents.history.undo.size(), 2u);
  EXPECT_TRUE(app->colorize.pending.contains(colour_layer()->id));

  undo_last_edit(*app);
  EXPECT_TRUE(colour_layer()->colorize->hints.empty());

  // The Paper at the bottom of the stack is no line layer.
  document::select_single_layer(doc(), 0);
  stroke({{5, 5}});
  ASSERT_TRUE(app->shell.canvas_notice);
  EXPECT_EQ(app->shell.canvas_notice->title, "Colorize needs a line-art layer");
  EXPECT_EQ(doc().layers.size(), 3u);
}

TEST_F(ColorizeWorkTest, SolveFillsTheRegionsOnEitherSideOfTheLine) {
  stroke({{8, 8}});
  stroke({{8, 8}, {12, 20}});
  app->brush.main_color = {10, 200, 30};
  stroke({{50, 16}});
  solve_pending_colorize_layers(*app);
  EXPECT_TRUE(app->colorize.pending.empty());
  const std::vector<std::uint8_t> bytes = layer_bytes(1);
  EXPECT_EQ(pixel(bytes, 0, 0), (std::array<std::uint8_t, 4>{200, 40, 90, 255}));
  EXPECT_EQ(pixel(bytes, 31, 31), (std::array<std::uint8_t, 4>{200, 40, 90, 255}));
  EXPECT_EQ(pixel(bytes, 33, 0), (std::array<std::uint8_t, 4>{10, 200, 30, 255}));
  EXPECT_EQ(pixel(bytes, 63, 31), (std::array<std::uint8_t, 4>{10, 200, 30, 255}));

  // Clear hints: the next solve leaves the layer empty.
  clear_colorize_hints(*app);
  solve_pending_colorize_layers(*app);
  EXPECT_EQ(colour_layer()->pixels.slots[0], nullptr);
}

TEST_F(ColorizeWorkTest, AMissingLineLayerReleasesTheColourLayerAndAnimationDropsSolves) {
  stroke({{8, 8}});
  stroke({{8, 8}});
  solve_pending_colorize_layers(*app);
  const std::vector<std::uint8_t> solved = layer_bytes(1);

  app->shell.workspace_mode = ui::WorkspaceMode::animation;
  app->colorize.pending.insert(colour_layer()->id);
  solve_pending_colorize_layers(*app);
  EXPECT_TRUE(app->colorize.pending.empty());
  clear_colorize_hints(*app);  // refused in Animation
  EXPECT_EQ(colour_layer()->colorize->hints.size(), 1u);
  EXPECT_EQ(app->shell.canvas_notice->title, "Colorize is unavailable in Animation");
  app->shell.workspace_mode = ui::WorkspaceMode::illustration;

  (void)document::remove_layer_at(doc(), 2);
  app->colorize.pending.insert(doc().layers[1].id);
  solve_pending_colorize_layers(*app);
  EXPECT_FALSE(doc().layers[1].colorize);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Colorize hints removed");
  EXPECT_EQ(layer_bytes(1), solved);
  EXPECT_TRUE(app->documents.modified);
}

TEST_F(ColorizeWorkTest, OptionCommandsRecordOnlyRealChanges) {
  stroke({{8, 8}});
  const std::size_t base = app->documents.history.undo.size();
  execute_app_command(*app, {668, std::int64_t{1}});  // already on
  execute_app_command(*app, {669, commands::CommandPayload{}});
  execute_app_command(*app, {670, commands::CommandPayload{}});
  EXPECT_EQ(app->documents.history.undo.size(), base);

  // A drop-leaks drag: one step, one solve when it ends.
  app->colorize.pending.clear();
  for (const double v : {0.1, 0.4, 0.7}) execute_app_command(*app, {667, v});
  EXPECT_EQ(app->documents.history.undo.size(), base + 1);
  EXPECT_EQ(colour_layer()->colorize->drop_leaks, 0.7f);
  EXPECT_TRUE(app->colorize.pending.empty());
  execute_app_command(*app, {107, commands::CommandPayload{}});
  EXPECT_TRUE(app->colorize.pending.contains(colour_layer()->id));
  undo_last_edit(*app);
  EXPECT_FALSE(colour_layer()->colorize->drop_leaks.has_value());

  execute_app_command(*app, {666, commands::ValuesPayload{{1.0, 3.0}}});
  EXPECT_EQ(colour_layer()->colorize->drop_leaks, 1.0f);
  EXPECT_EQ(app->colorize.drop_leaks, 1.0f);
}

TEST_F(ColorizeWorkTest, AltClickDeletesTheNewestHintUnderThePointer) {
  stroke({{8, 8}});
  stroke({{8, 8}, {20, 8}});
  app->brush.main_color = {1, 2, 3};
  stroke({{14, 9}});
  stroke({{40, 20}});
  ASSERT_EQ(colour_layer()->colorize->hints.size(), 3u);
  app->input.alt_held = true;
  colorize_tool_event(*app, 0, 14, 8);
  colorize_tool_event(*app, 2, 14, 8);
  app->input.alt_held = false;
  const auto& hints = colour_layer()->colorize->hints;
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[0].points.size(), 2u);
  EXPECT_EQ(hints[1].points[0], (std::array<float, 2>{40, 20}));
}

TEST(ColorizeMemoryText, RoundsUpToWholeMebibytes) {
  EXPECT_EQ(colorize_memory_text(536'870'913), "about 4097 MiB");
  EXPECT_EQ(colorize_memory_text(131'072), "about 1 MiB");
  EXPECT_EQ(colorize_memory_text(std::uint64_t{1} << 61), "more");
}

}  // namespace
}  // namespace tamsel::app
