// Undo and Redo through the executor over a real stroke commit on the GPU
// tile store: the exact bytes come back, and a stroke in progress, a pending
// canvas edit and an empty stack each leave the history alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/command_executor.h"
#include "cmd_test_support.h"
#include "gpu/gpu_test_support.h"
#include "render/startup_resources.h"
#include "render/stroke_commit.h"

namespace tamsel::app {
namespace {

using gpu::testing::pattern;

constexpr std::uint32_t kUndoCanvasW = 300;
constexpr std::uint32_t kUndoCanvasH = 200;  // 2 x 1 tiles

class UndoCommandTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    store = render::GpuTileDevice::create(device_, 2);
    layouts = render::create_startup_layouts(device_);
    resources = render::create_tile_render_resources(device_);
    auto stroke_bytes = pattern(std::size_t(kUndoCanvasW) * kUndoCanvasH * 4, 31);
    stroke = device_.create_texture({"stroke",
                                     {kUndoCanvasW, kUndoCanvasH, 1},
                                     1,
                                     gpu::TextureDimension::d2,
                                     gpu::TextureFormat::rgba8_unorm,
                                     gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst,
                                     {}});
    queue_.write_texture({stroke, 0, {0, 0, 0}}, stroke_bytes, {0, kUndoCanvasW * 4, kUndoCanvasH},
                         {kUndoCanvasW, kUndoCanvasH, 1});
    selection = device_.create_texture({"selection",
                                        {kUndoCanvasW, kUndoCanvasH, 1},
                                        1,
                                        gpu::TextureDimension::d2,
                                        gpu::TextureFormat::r8_unorm,
                                        gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst,
                                        {}});
    group = render::create_tile_source_group(device_, resources, stroke.create_view(), selection.create_view());

    document::Document doc;
    doc.grid_columns = 2;
    doc.grid_tile_count = 2;
    doc.layers.push_back(document::new_raster_layer(1, "Layer 1", 2, 2));
    // Opaque grey: valid premultiplied bytes in the first tile.
    std::vector<std::uint8_t> grey(document::kTileBytes, 0x80);
    for (std::size_t i = 3; i < grey.size(); i += 4) grey[i] = 0xFF;
    auto tile = store->new_tile_from_raw(grey);
    original = tile->rgba();
    document::put_grid_tile(doc.layers[0].pixels, 0, tile);
    t.app.canvas.tile_store.device = store;
    t.app.documents.document = std::move(doc);
    t.app.documents.document_open = true;
    t.app.documents.canvas_width = kUndoCanvasW;
    t.app.documents.canvas_height = kUndoCanvasH;
    render::reset_canvas_invalidation(t.app.canvas.invalidation, kUndoCanvasW, kUndoCanvasH);
  }
  void TearDown() override {
    t.app.documents = {};
    store.reset();
    GpuTest::TearDown();
  }

  void commit_stroke() {
    render::StrokeCommitContext ctx{*t.app.documents.document,
                                    t.app.documents.history,
                                    *store,
                                    queue_,
                                    device_,
                                    resources,
                                    group,
                                    render::TileRenderCanvas{kUndoCanvasW, kUndoCanvasH, false, false},
                                    t.app.canvas.invalidation,
                                    {}};
    const std::uint64_t tiles[] = {0, 1};
    ASSERT_TRUE(render::commit_stroke_tiles_to_active_target(ctx, tiles).ok());
    t.app.documents.modified = true;
  }

  // The layer's slots as pixels read back from the tile store (empty for an
  // empty slot): a tile the GPU painted is newer than its CPU copy.
  std::vector<std::vector<std::uint8_t>> slots() {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& slot : t.app.documents.document->layers[0].pixels.slots) {
      if (!slot) {
        out.emplace_back();
        continue;
      }
      std::vector<document::TileRef> list{slot};
      auto pixels = store->read_tiles_rgba(false, list);
      EXPECT_TRUE(pixels.ok());
      out.push_back(pixels.ok() ? (*pixels)[0] : std::vector<std::uint8_t>{});
    }
    return out;
  }

  void clear_marks() {
    auto& marks = t.app.canvas.invalidation.canvas_dirty_tiles;
    std::fill(marks.begin(), marks.end(), 0);
  }

  testing::CommandTestApp t;
  std::shared_ptr<render::GpuTileDevice> store;
  render::StartupLayouts layouts;
  render::TileRenderResources resources;
  gpu::Texture stroke, selection;
  gpu::BindGroup group;
  std::vector<std::uint8_t> original;
};

TEST_F(UndoCommandTest, UndoAndRedoOfAStrokeRestoreTheExactBytes) {
  const auto before = slots();
  commit_stroke();
  const auto painted = slots();
  ASSERT_NE(painted, before);
  ASSERT_EQ(t.app.documents.history.undo.size(), 1u);

  clear_marks();
  EXPECT_TRUE(execute_app_command(t.app, {commands::kCodeUndo, commands::NoPayload{}}));
  EXPECT_EQ(slots(), before);
  EXPECT_EQ(slots()[0], original);
  EXPECT_EQ(t.app.canvas.invalidation.canvas_dirty_tiles, (std::vector<std::uint8_t>{1, 1}));
  EXPECT_FALSE(t.app.documents.modified) << "back at the saved state";
  EXPECT_TRUE(t.services->called("finish_pending_stroke")) << "a stroke the worker holds is committed first";
  EXPECT_FALSE(t.services->called("commit_ruler_edit"));

  clear_marks();
  EXPECT_TRUE(execute_app_command(t.app, {commands::kCodeRedo, commands::NoPayload{}}));
  EXPECT_EQ(slots(), painted);
  EXPECT_EQ(t.app.canvas.invalidation.canvas_dirty_tiles, (std::vector<std::uint8_t>{1, 1}));
  EXPECT_TRUE(t.app.documents.modified);

  // With nothing left to redo, Redo changes nothing and says nothing.
  execute_app_command(t.app, {commands::kCodeRedo, commands::NoPayload{}});
  EXPECT_EQ(slots(), painted);
  EXPECT_FALSE(t.app.notice);
}

TEST_F(UndoCommandTest, WorkInProgressKeepsTheHistory) {
  commit_stroke();
  const auto painted = slots();

  t.app.hub.live_stroke.stroke_in_progress = true;
  execute_app_command(t.app, {commands::kCodeUndo, commands::NoPayload{}});
  EXPECT_EQ(slots(), painted);
  t.app.hub.live_stroke.stroke_in_progress = false;

  // A transform or filter preview is cancelled instead of stepping back.
  t.app.services.ui_inputs.has_pending_canvas_edit = [](const AppState&) { return true; };
  execute_app_command(t.app, {commands::kCodeUndo, commands::NoPayload{}});
  EXPECT_TRUE(t.services->called("cancel_active_interaction"));
  EXPECT_EQ(slots(), painted);
  EXPECT_EQ(t.app.documents.history.undo.size(), 1u);
}

}  // namespace
}  // namespace tamsel::app
