// A recovery snapshot of a document whose newest pixels are on the GPU: a
// soft-edged pen stroke through the real routing and its commit (the layer's
// tiles GPU-newer), snapshotted by the autosave tick and written by the
// backup worker, then again after an undo and redo through the commands.
// Each file, loaded back, holds every layer byte for byte as the live
// document reads back from the GPU; a snapshot built from stale CPU copies
// would lose the stroke or its soft edge.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/autosave.h"
#include "app/command_executor.h"
#include "app/process_values.h"
#include "app/stroke_lifecycle.h"
#include "document/format/native_reader_model.h"
#include "document/recovery_files.h"
#include "gpu/gpu_test_support.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kSnapW = 300, kSnapH = 200;  // 2 x 1 tiles

class AutosaveGpuSnapshot : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_test_gpu_document(*app, instance_, adapter_, device_, queue_, kSnapW, kSnapH);
    app->brush.presets[0].size = 24;
    app->brush.presets[0].hardness = 0.3f;  // a wide soft edge of partial coverage
    app->brush.presets[0].opacity = 0.8f;
    app->brush.main_color = {30, 120, 210};
    app->clock = &clock;
    app->autosave.folder = dir.path() / "autosave";
    std::filesystem::create_directories(*app->autosave.folder);  // the session lock makes it once per process
    app->autosave.interval = std::chrono::seconds(120);
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  std::vector<platform::PenSample> pen_drag() const {
    std::vector<platform::PenSample> out;
    for (int i = 0; i <= 20; ++i) {
      platform::PenSample s;
      s.x = 30 + i * 12.0;
      s.y = 100 + 30 * std::sin(i * 0.4);
      s.pressure = 0.3f + 0.03f * float(i);
      s.time = 5.0 + i * 0.008;
      s.device = 1;
      s.phase = i == 0 ? platform::PointerPhase::press
                : i == 20 ? platform::PointerPhase::release
                          : platform::PointerPhase::move;
      out.push_back(s);
    }
    return out;
  }

  void paint_and_commit() {
    feed_test_pen(*app, pen_drag());
    ASSERT_TRUE(app->hub.live_stroke.pending_commit);
    for (;;) {
      auto r = app->brush.worker.recv_until(MonotonicClock::now() + gpu::testing::kTestPollTimeout);
      ASSERT_TRUE(r.has_value()) << "the worker never ended the stroke";
      if (auto* end = std::get_if<paint::StrokeEnd>(&*r.value)) {
        const render::PendingStrokeCommit pending = *std::exchange(app->hub.live_stroke.pending_commit, std::nullopt);
        commit_finished_stroke(*app, pending, std::move(*end));
        return;
      }
    }
  }

  // The periodic snapshot, once due and the canvas left alone, written by the
  // backup worker, loaded back: every layer as the live document reads back.
  void expect_snapshot_holds_live_pixels(const char* when) {
    SCOPED_TRACE(when);
    autosave_tick(*app);
    clock.advance(std::chrono::seconds(130));
    autosave_tick(*app);
    ASSERT_TRUE(app->autosave.worker->running()) << "the tick took a snapshot";
    for (int i = 0; i < 4000 && app->autosave.worker->running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      poll_recovery_backup(*app);
    }
    ASSERT_FALSE(app->autosave.worker->running());
    ASSERT_FALSE(app->autosave.last_failure) << app->autosave.last_failure->second;

    const auto file = document::tab_recovery_paths(*app->autosave.folder, 0, session_id()).document;
    auto loaded = format::load_native_document_at_path(*app->canvas.tile_store.device, file);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const auto& live_layers = app->documents.document->layers;
    ASSERT_EQ(loaded->document.layers.size(), live_layers.size());
    ASSERT_EQ(live_layers.size(), 2u) << "the Paper and the stroke's layer";
    render::StoreTileReader reader(app->canvas.tile_store);
    for (std::size_t i = 0; i < live_layers.size(); ++i) {
      const auto saved = render::read_layer_rgba(reader, loaded->document.layers, {kSnapW, kSnapH}, i);
      ASSERT_TRUE(saved.ok());
      const std::vector<std::uint8_t> live = test_layer_bytes(*app, i);
      EXPECT_TRUE(*saved == live) << "layer " << i << " differs by up to " << worst_byte_difference(*saved, live);
    }
  }

  bool stroke_layer_gpu_newer() const {
    for (const auto& t : app->documents.document->layers.at(1).pixels.slots) {
      if (t && t->gpu_newer()) return true;
    }
    return false;
  }

  tamsel::testing::TempDir dir;
  ManualClock clock;
  std::unique_ptr<AppState> app;
};

TEST_F(AutosaveGpuSnapshot, TheSnapshotHoldsTheLivePixelsAfterACommitAndAfterUndoAndRedo) {
  paint_and_commit();
  ASSERT_FALSE(app->notice);
  ASSERT_TRUE(stroke_layer_gpu_newer()) << "the commit leaves the newest pixels on the GPU";
  expect_snapshot_holds_live_pixels("after the commit");

  ASSERT_TRUE(execute_app_command(*app, {commands::kCodeUndo, commands::NoPayload{}}));
  ASSERT_TRUE(execute_app_command(*app, {commands::kCodeRedo, commands::NoPayload{}}));
  ASSERT_EQ(app->documents.history.redo.size(), 0u) << "the stroke is back";
  expect_snapshot_holds_live_pixels("after undo and redo");

  // The stroke is there with its soft edge: partial coverage as well as full.
  const std::vector<std::uint8_t> stroke = test_layer_bytes(*app, 1);
  bool partial = false, strong = false;
  for (std::size_t p = 3; p < stroke.size(); p += 4) {
    partial = partial || (stroke[p] > 0 && stroke[p] < 100);
    strong = strong || stroke[p] > 150;
  }
  EXPECT_TRUE(partial && strong);
}

}  // namespace
}  // namespace tamsel::app
