// The Select menu on a document on the test device: each command that changes
// the mask is one undo step that undo and redo take back byte for byte, a
// command that changes nothing records nothing, and the GPU copy of the mask
// follows.

#include "app/selection_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/command_executor.h"
#include "app/selection_store.h"
#include "document/layer_structure.h"
#include "document/undo_steps.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kSelW = 300, kSelH = 200;  // two tiles wide
using Bytes = std::vector<std::uint8_t>;

Bytes block_mask(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint8_t v) {
  Bytes m(std::size_t{kSelW} * kSelH, 0);
  for (std::uint32_t y = y0; y <= y1; ++y)
    for (std::uint32_t x = x0; x <= x1; ++x) m[std::size_t{y} * kSelW + x] = v;
  return m;
}

class SelectionCommandsTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_test_gpu_document(*app, instance_, adapter_, device_, queue_, kSelW, kSelH);
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  document::SelectionMask& sel() { return app->documents.selection; }
  std::size_t steps() const { return app->documents.history.undo.size(); }
  void run(std::uint16_t code, commands::CommandPayload payload = commands::NoPayload{}) {
    execute_app_command(*app, {code, std::move(payload)});
  }
  // One undo or redo step applied to the application's own selection.
  void step(bool undo) {
    document::StepServices s{app->documents.timeline, app->documents.selection, app->documents.panels,
                             *app->canvas.tile_store.device,
                             document::CanvasRecord{kSelW, kSelH, 96}, nullptr};
    auto& h = app->documents.history;
    ASSERT_TRUE(undo ? document::undo_step(h, *app->documents.document, s, {})
                     : document::redo_step(h, *app->documents.document, s, {}));
  }
  // A new active layer whose alpha is `alpha` (premultiplied white).
  void add_alpha_layer(const Bytes& alpha) {
    document::Document& doc = *app->documents.document;
    const std::size_t at = document::insert_new_raster_layer(doc, doc.layers.size());
    for (std::uint64_t ty = 0; ty < 1; ++ty)
      for (std::uint64_t tx = 0; tx < 2; ++tx) {
        Bytes px(document::kTileBytes, 0);
        for (std::uint64_t y = 0; y < kSelH; ++y)
          for (std::uint64_t x = tx * 256; x < std::min<std::uint64_t>(kSelW, tx * 256 + 256); ++x) {
            const std::uint8_t a = alpha[y * kSelW + x];
            std::uint8_t* p = &px[(y * 256 + (x - tx * 256)) * 4];
            p[0] = p[1] = p[2] = p[3] = a;
          }
        (void)document::put_grid_tile(doc.layers[at].pixels, tx,
                                      app->canvas.tile_store.device->tile_from_rgba_bytes(px));
      }
    document::select_single_layer(doc, at);
  }

  std::unique_ptr<AppState> app;
};

TEST_F(SelectionCommandsTest, MenuCommandsAreOneStepEachAndUndoRedoExactly) {
  store_feather_option(*app, 8.0f);  // never reaches Select All
  replace_selection_mask(sel(), block_mask(10, 10, 40, 30, 100));
  const Bytes start = sel().mask;
  struct Case {
    const char* name;
    std::uint16_t code;
    Bytes expected;
    bool recorded;
  };
  const Bytes all(std::size_t{kSelW} * kSelH, 255), none(all.size(), 0);
  Bytes inverted = start;
  for (auto& b : inverted) b = static_cast<std::uint8_t>(255 - b);
  const Case cases[] = {
      {"invert", 340, inverted, true},
      {"invert back", 340, start, true},
      {"deselect", 333, none, true},
      {"deselect again", 333, none, false},  // keeps the stored mask
      {"reselect", 336, start, true},
      {"reselect again", 336, start, false},
      {"select all", 332, all, true},
      {"select all again", 332, all, false},
      {"invert all", 340, none, true},
      {"invert nothing", 340, none, false},
  };
  std::vector<Bytes> history{start};
  for (const Case& c : cases) {
    const std::size_t before = steps();
    run(c.code);
    EXPECT_EQ(sel().mask, c.expected) << c.name;
    EXPECT_EQ(steps(), before + (c.recorded ? 1 : 0)) << c.name;
    if (c.recorded) history.push_back(sel().mask);
  }
  EXPECT_EQ(inverted[15 * kSelW + 20], 155);
  EXPECT_FALSE(app->selection_store.selection_toolbar_anchor);
  for (std::size_t i = history.size() - 1; i > 0; --i) {
    step(true);
    EXPECT_EQ(sel().mask, history[i - 1]) << "undo to " << i - 1;
    EXPECT_EQ(sel().has_selection, sel().bounds.present);
  }
  for (std::size_t i = 1; i < history.size(); ++i) {
    step(false);
    EXPECT_EQ(sel().mask, history[i]) << "redo to " << i;
  }
}

TEST_F(SelectionCommandsTest, ReselectAfterTheCanvasChangedSizeSaysSoOnce) {
  app->selection_store.last_deselected_mask = Bytes(10, 255);
  run(336);
  ASSERT_TRUE(app->timed_notice);
  EXPECT_EQ(app->timed_notice->title, "Nothing to reselect");
  EXPECT_FALSE(app->selection_store.last_deselected_mask);
  app->timed_notice.reset();
  run(336);
  EXPECT_FALSE(app->timed_notice);
  EXPECT_FALSE(sel().has_selection);
  EXPECT_EQ(steps(), 0u);
}

TEST_F(SelectionCommandsTest, SelectionFromLayerTakesAlphaByModeWithoutFeather) {
  store_feather_option(*app, 6.0f);
  const Bytes alpha = block_mask(50, 20, 120, 90, 255);
  add_alpha_layer(alpha);
  const std::size_t base_steps = steps();
  run(337);
  EXPECT_EQ(sel().mask, alpha);  // hard edges despite the Feather option
  EXPECT_EQ(sel().feather, 6.0f);
  EXPECT_EQ(steps(), base_steps + 1);
  ASSERT_TRUE(app->selection_store.selection_toolbar_anchor);
  EXPECT_EQ(*app->selection_store.selection_toolbar_anchor, (document::CanvasAnchor{85.0f, 90.0f}));

  // Shift adds it to another selection.
  replace_selection_mask(sel(), block_mask(200, 150, 210, 160, 90));
  app->input.selection_modifier = 1;
  run(337);
  Bytes both = alpha;
  for (std::uint32_t y = 150; y <= 160; ++y)
    for (std::uint32_t x = 200; x <= 210; ++x) both[std::size_t{y} * kSelW + x] = 90;
  EXPECT_EQ(sel().mask, both);

  // An empty layer in Replace mode empties the selection and says why.
  app->input.selection_modifier = 255;
  add_alpha_layer(Bytes(alpha.size(), 0));
  run(337);
  EXPECT_FALSE(sel().has_selection);
  ASSERT_TRUE(app->timed_notice);
  EXPECT_EQ(app->timed_notice->title, "Nothing on this layer to select");
  step(true);
  EXPECT_EQ(sel().mask, both);
}

TEST_F(SelectionCommandsTest, ModifyIsOneStepAndNothingWhenUnchanged) {
  replace_selection_mask(sel(), block_mask(100, 50, 101, 140, 255));
  const Bytes start = sel().mask;
  const auto modify = [&](double kind, double amount) {
    run(341, commands::ValuesPayload{{kind, amount}});
  };
  modify(0, 0);  // Expand by 0
  modify(3, 0.4);  // Feather below half a pixel
  modify(7, 3);    // no such kind
  EXPECT_EQ(steps(), 0u);
  EXPECT_EQ(sel().mask, start);
  modify(0, 2);
  EXPECT_EQ(sel().mask, block_mask(98, 48, 103, 142, 255));
  EXPECT_EQ(steps(), 1u);
  modify(1, 3);  // contract the 6-pixel-wide stripe away
  EXPECT_FALSE(sel().has_selection);
  EXPECT_FALSE(app->selection_store.selection_toolbar_anchor);
  modify(2, 4);  // no selection: nothing
  EXPECT_EQ(steps(), 2u);
  step(true);
  step(true);
  EXPECT_EQ(sel().mask, start);
}

TEST_F(SelectionCommandsTest, FeatherOptionIsClampedAndTheGpuCopyFollowsTheMask) {
  run(502, 300.0);
  EXPECT_EQ(app->selection_store.feather_option, 250.0f);
  EXPECT_EQ(sel().feather, 250.0f);
  run(502, -3.0);
  EXPECT_EQ(sel().feather, 0.0f);

  // A mask texture the test can read back.
  app->canvas.resources->canvas_mask = device_.create_texture(
      {"mask", {kSelW, kSelH, 1}, 1, gpu::TextureDimension::d2, gpu::TextureFormat::r8_unorm,
       gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst | gpu::TextureUsage::copy_src, {}});
  replace_selection_mask(sel(), block_mask(3, 4, 280, 190, 77));
  upload_selection_texture(*app);
  EXPECT_TRUE(sel().texture_writes.empty());
  run(333);
  set_coverage_rect(sel(), 260.5f, 10, 270, 20, document::SelectionMode::replace, {});
  ASSERT_FALSE(sel().texture_writes.empty());
  upload_selection_texture(*app);
  EXPECT_TRUE(sel().texture_writes.empty());
  EXPECT_EQ(read_texture(app->canvas.resources->canvas_mask, 0, {kSelW, kSelH, 1}), sel().mask);
}

}  // namespace
}  // namespace tamsel::app
