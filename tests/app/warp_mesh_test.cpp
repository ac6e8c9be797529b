// Mesh Warp sessions on a small document on lavapipe, through the Mesh tool's
// pointer samples and the Confirm, Cancel and Reset operations: Confirm
// writes what the preview showed as one undo step and leaves the retained
// record, an untouched grid changes no pixel, Cancel gives the document and
// the selection back byte for byte, and the start refuses what it cannot warp.

#include "app/warp_mesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/operation_handlers.h"
#include "app/warp_liquefy.h"
#include "document/tile_grid.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kMwW = 300, kMwH = 200;  // 2 x 1 tiles
constexpr commands::ToolId kMeshTool = 25;

class MeshWarpTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_test_gpu_document(*app, instance_, adapter_, device_, queue_, kMwW, kMwH);
    document::Document& doc = *app->documents.document;
    document::insert_new_raster_layer(doc, 1);
    // An opaque checked block from (60, 40) to (240, 160), across the tile edge.
    std::vector<std::uint8_t> canvas(std::size_t{kMwW} * kMwH * 4, 0);
    for (std::uint32_t y = 40; y < 160; ++y) {
      for (std::uint32_t x = 60; x < 240; ++x) {
        std::uint8_t* p = &canvas[(std::size_t{y} * kMwW + x) * 4];
        const bool dark = (x / 10 + y / 10) % 2 == 0;
        p[0] = dark ? 30 : 220;
        p[1] = std::uint8_t(x);
        p[2] = std::uint8_t(y);
        p[3] = 255;
      }
    }
    for (std::uint64_t slot = 0; slot < 2; ++slot) {
      std::vector<std::uint8_t> rgba(document::kTileBytes, 0);
      for (std::uint32_t y = 0; y < kMwH; ++y) {
        for (std::uint32_t x = 0; x < 256 && slot * 256 + x < kMwW; ++x) {
          std::copy_n(&canvas[(std::size_t{y} * kMwW + slot * 256 + x) * 4], 4, &rgba[(std::size_t{y} * 256 + x) * 4]);
        }
      }
      (void)document::put_grid_tile(doc.layers[1].pixels, slot, app->canvas.tile_store.device->new_tile_from_raw(rgba));
    }
    doc.active_layer = 1;
    doc.selected_layers = {1};
    app->tools.active_tool = kMeshTool;
    app->cmd.tool_options.mesh_warp_grid = 3;
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  std::vector<std::uint8_t> layer() { return test_layer_bytes(*app, 1); }

  void sample(platform::PointerPhase phase, double x, double y) {
    platform::CanvasPointerSample s;
    s.x = x;
    s.y = y;
    s.pressure = 1.0f;
    s.phase = phase;
    find_tool_event_body(kMeshTool)(*app, kMeshTool, s);
  }

  void run(CommandOperation op) { find_operation_body(op)(*app, commands::AppCommand{0, commands::NoPayload{}}); }

  // Drags the grid point at (x, y) by (dx, dy), one frame step per move.
  void drag_point(double x, double y, double dx, double dy) {
    sample(platform::PointerPhase::press, x, y);
    for (int i = 1; i <= 4; ++i) {
      sample(platform::PointerPhase::move, x + dx * i / 4, y + dy * i / 4);
      rerender_pending_canvas_session(*app);
    }
    sample(platform::PointerPhase::release, x + dx, y + dy);
  }

  std::vector<std::uint8_t> preview() {
    return read_texture(app->warp.mesh->layer_gpu.preview_target.texture, 0, {kMwW, kMwH, 1});
  }

  void select_rect(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    document::SelectionMask& m = app->documents.selection;
    m.width = kMwW;
    m.mask.assign(std::size_t{kMwW} * kMwH, 0);
    for (std::uint32_t y = y0; y <= y1; ++y) {
      for (std::uint32_t x = x0; x <= x1; ++x) m.mask[std::size_t{y} * kMwW + x] = 255;
    }
    document::recompute_selection_bounds(m);
  }

  std::unique_ptr<AppState> app;
};

TEST_F(MeshWarpTest, ConfirmWritesWhatThePreviewShowedAsOneUndoStep) {
  const auto before = layer();
  const std::size_t entries = app->documents.history.undo.size();
  // The press that opens the session grabs the centre point of the 3 x 3 grid
  // over the block (60, 40)-(240, 160).
  drag_point(150, 100, 30, 20);
  ASSERT_TRUE(app->warp.mesh);
  const auto overlay = mesh_overlay_points(*app);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->points.size(), 9u);
  EXPECT_FLOAT_EQ(overlay->points[4][0], 180.0f) << "the view is 1:1 in the tests";
  EXPECT_FLOAT_EQ(overlay->points[0][1], 40.0f);
  // A later drag grabs the point under the pointer (within 16 window pixels).
  drag_point(241, 161, -20, 0);
  EXPECT_FLOAT_EQ(app->warp.mesh->grid.points[8].x, 220.0f);
  const auto shown = preview();

  run(CommandOperation::commit_mesh_warp_session);
  EXPECT_FALSE(app->warp.mesh);
  EXPECT_TRUE(app->warp.preview_layers.empty());
  const auto after = layer();
  EXPECT_NE(after, before);
  EXPECT_EQ(after, shown) << "Confirm writes what the preview showed";
  EXPECT_TRUE(app->documents.document->layers[1].retained_transform) << "the warp stays re-editable";
  ASSERT_EQ(app->documents.history.undo.size(), entries + 1) << "the erase and the warp are one step";
  step_test_history(*app, true);
  EXPECT_EQ(layer(), before);
  step_test_history(*app, false);
  EXPECT_EQ(layer(), after);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(MeshWarpTest, AnUntouchedOrResetGridChangesNoPixel) {
  const auto before = layer();
  sample(platform::PointerPhase::press, 150, 100);
  ASSERT_TRUE(app->warp.mesh);
  sample(platform::PointerPhase::move, 170, 110);
  sample(platform::PointerPhase::release, 170, 110);
  run(CommandOperation::reset_mesh_warp_grid);
  EXPECT_EQ(app->warp.mesh->grid, document::mesh_grid_over_rect({60, 40, 240, 160}, 3, 3));
  EXPECT_EQ(preview(), before) << "the preview of the grid at rest is the layer";
  run(CommandOperation::commit_mesh_warp_session);
  EXPECT_EQ(layer(), before);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(MeshWarpTest, CancelGivesTheDocumentAndTheSelectionBack) {
  select_rect(100, 50, 199, 149);
  const document::SelectionMask selection = app->documents.selection;
  const auto before = layer();
  const std::size_t entries = app->documents.history.undo.size();
  drag_point(150, 100, -25, 10);
  ASSERT_TRUE(app->warp.mesh);
  // The grid spans the selection's bounds, and the selection is consumed.
  EXPECT_EQ(app->warp.mesh->grid.bounds, (document::MeshBounds{100, 50, 200, 150}));
  EXPECT_FALSE(app->documents.selection.has_selection);
  EXPECT_NE(layer(), before) << "the lifted pixels are erased while the session lasts";
  run(CommandOperation::cancel_mesh_warp_session);
  EXPECT_FALSE(app->warp.mesh);
  EXPECT_EQ(layer(), before);
  EXPECT_EQ(app->documents.selection.mask, selection.mask);
  EXPECT_TRUE(app->documents.selection.has_selection);
  EXPECT_EQ(app->documents.history.undo.size(), entries);
  EXPECT_EQ(app->documents.history.group_depth, 0u);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(MeshWarpTest, TheStartRefusesWhatItCannotWarp) {
  document::Document& doc = *app->documents.document;
  struct Case {
    const char* title;
    std::function<void()> set_up;
  };
  const Case cases[] = {
      {"Mesh Warp: the paper base cannot be warped", [&] { doc.active_layer = 0; }},
      {"Mesh Warp: this layer is locked", [&] { doc.layers[1].locked = true; }},
      {"Mesh Warp", [&] { select_rect(0, 0, 40, 30); }},  // nothing under the selection
  };
  for (const Case& c : cases) {
    c.set_up();
    app->notice.reset();
    const std::size_t entries = app->documents.history.undo.size();
    sample(platform::PointerPhase::press, 150, 100);
    EXPECT_FALSE(app->warp.mesh) << c.title;
    ASSERT_TRUE(app->notice) << c.title;
    EXPECT_EQ(app->notice->title, c.title);
    EXPECT_EQ(app->documents.history.undo.size(), entries) << c.title;
    doc.active_layer = 1;
    doc.layers[1].locked = false;
  }
  EXPECT_TRUE(app->documents.selection.has_selection) << "a refused start keeps the user's selection";
}

}  // namespace
}  // namespace tamsel::app
