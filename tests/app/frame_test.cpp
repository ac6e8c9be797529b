// The frame's order with fakes in place of the GPU and the UI: what a
// graphics failure stops, when a queued save runs, and what the frame hands
// back for the next redraw.

#include "app/frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/keys_shortcuts.h"
#include "app/notice.h"
#include "commands/keys_bindings.h"
#include "ui/headless.h"
#include "ui/shell/modal_host.h"
#include "ui/widgets/theme.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

class FakeBackend final : public FrameBackend {
 public:
  std::optional<gpu::GpuTileError> failure;
  FrameCode present_code = FrameCode::presented;
  int presents = 0, renders = 0;

  std::optional<gpu::GpuTileError> device_last_failure() override { return failure; }
  std::optional<gpu::GpuTileError> device_health() override { return failure; }
  std::optional<FrameCode> ensure_surface(AppState&) override { return std::nullopt; }
  Status render_canvas_full(AppState&) override {
    ++renders;
    return {};
  }
  FrameCode present(AppState&, bool) override {
    ++presents;
    return present_code;
  }
};

class FakeUi final : public ui::UiPass {
 public:
  std::vector<commands::AppCommand> queue;
  std::optional<Duration> repaint_after;
  std::array<float, 4> canvas_rect{10, 20, 300, 200};
  int runs = 0;
  ui::UiPassOutput run(const ui::UiPassInputs&) override {
    ++runs;
    return {std::exchange(queue, {}), canvas_rect, repaint_after};
  }
  std::vector<gpu::CommandBuffer> paint(gpu::CommandEncoder&, const gpu::TextureView&, std::uint32_t,
                                        std::uint32_t) override {
    return {};
  }
  bool previous_output_valid(std::uint32_t, std::uint32_t, float) const override { return false; }
};

// The real dialog host in a headless GUI context: one GUI frame per UI pass,
// with whatever input the test queued on the driver before the pass.
class HostedDialogsUi final : public ui::UiPass {
 public:
  HostedDialogsUi() { ui::apply_theme_palette_to_style(ui::default_theme_palette(), ctx); }
  ui::UiPassOutput run(const ui::UiPassInputs& inputs) override {
    shell_ = inputs.shell;
    drive.step();
    return {std::exchange(commands_, {}), {10, 20, 300, 200}, std::nullopt};
  }
  std::vector<gpu::CommandBuffer> paint(gpu::CommandEncoder&, const gpu::TextureView&, std::uint32_t,
                                        std::uint32_t) override {
    return {};
  }
  bool previous_output_valid(std::uint32_t, std::uint32_t, float) const override { return false; }
  bool shows(std::string_view text) const { return drive.log().find_by_label("label", text) != nullptr; }

  ui::Context ctx;
  ui::HeadlessDriver drive{ctx, [this](ui::Context& c) {
                             if (shell_) ui::shell::show_hosted_dialogs(c, *shell_, {}, bodies_, commands_);
                           }};

 private:
  ui::ShellState* shell_ = nullptr;
  ui::shell::DialogBodies bodies_;
  std::vector<commands::AppCommand> commands_;
};

commands::AppCommand cmd(std::uint16_t code) { return {code, commands::NoPayload{}}; }

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.clock = &clock_;
    app_.services.backend = backend_;
    app_.services.ui_pass = ui_;
    app_.services.execute_command = [this](AppState&, const commands::AppCommand& c) {
      executed_.push_back(c.code);
      if (c.code == fail_on_) backend_->failure = gpu::GpuTileError::readback(gpu::kDevicePollFailed);
    };
    app_.services.run_save_or_export = [this](AppState&, const io::SaveRequest& r) {
      saves_.push_back(r.destination.string());
    };
    app_.documents.document_open = true;
  }

  ManualClock clock_{Instant{} + 100s};
  std::shared_ptr<FakeBackend> backend_ = std::make_shared<FakeBackend>();
  std::shared_ptr<FakeUi> ui_ = std::make_shared<FakeUi>();
  AppState app_;
  std::vector<std::uint16_t> executed_;
  std::vector<std::string> saves_;
  std::uint16_t fail_on_ = 0;
};

// A device failure after the second of four commands fails the frame; the
// two left are kept (a queued save among them is not lost) and run first in
// the next frame that gets past its checks.
TEST_F(FrameTest, DeviceFailureMidFrameKeepsTheRemainingCommandsForAfterRecovery) {
  ui_->queue = {cmd(10), cmd(11), cmd(12), cmd(13)};
  fail_on_ = 11;
  EXPECT_EQ(update_frame(app_), (FrameOutcome{std::nullopt, FrameCode::graphics_failure}));
  EXPECT_EQ(executed_, (std::vector<std::uint16_t>{10, 11}));
  EXPECT_EQ(backend_->presents, 0);

  // Still failed: the frame stops before the UI and the commands.
  EXPECT_EQ(update_frame(app_).code, FrameCode::graphics_failure);
  EXPECT_EQ(ui_->runs, 1);

  backend_->failure.reset();  // recovered
  ui_->queue = {cmd(14)};
  EXPECT_EQ(update_frame(app_).code, FrameCode::presented);
  EXPECT_EQ(executed_, (std::vector<std::uint16_t>{10, 11, 12, 13, 14}));
}

// A hub gate that finds the device unhealthy ends the frame before the UI
// pass; a failure at the first gate leaves the brush replies unread, and one
// raised by a hub step stops the hub at the next gate.
TEST_F(FrameTest, UnhealthyDeviceEndsTheFrameBeforeTheUi) {
  int drained = 0, thumbnails = 0;
  app_.services.drain_brush_replies = [&](AppState&) -> std::optional<Duration> {
    ++drained;
    return std::nullopt;
  };
  app_.services.refresh_layer_thumbnails = [&](AppState&) -> std::optional<Duration> {
    ++thumbnails;
    return std::nullopt;
  };
  backend_->failure = gpu::GpuTileError::device_abandoned();
  ui_->queue = {cmd(10)};
  EXPECT_TRUE(std::holds_alternative<gpu::GpuTileError>(sync_app_state_per_frame(app_)));
  EXPECT_EQ(drained, 0);

  backend_->failure.reset();
  app_.services.drain_brush_replies = [&](AppState&) -> std::optional<Duration> {
    ++drained;
    backend_->failure = gpu::GpuTileError::readback(gpu::kDevicePollFailed);
    return std::nullopt;
  };
  EXPECT_EQ(update_frame(app_).code, FrameCode::graphics_failure);
  EXPECT_EQ(drained, 1);
  EXPECT_EQ(thumbnails, 0);
  EXPECT_EQ(ui_->runs, 0);
  EXPECT_TRUE(executed_.empty());
}

// A queued save runs in the second presented frame after it was queued (the
// first shows that it is under way), or at once when nothing can be presented.
TEST_F(FrameTest, QueuedSaveRunsOneFrameLaterOrAtOnceWhenNothingPresents) {
  app_.frame.pending_save_request = io::SaveRequest{"a.tamsel", false};
  EXPECT_EQ(update_frame(app_).code, FrameCode::presented);
  EXPECT_TRUE(saves_.empty());
  EXPECT_TRUE(std::exchange(app_.frame.redraw_requested, false));
  EXPECT_EQ(update_frame(app_).code, FrameCode::presented);
  EXPECT_EQ(saves_, (std::vector<std::string>{"a.tamsel"}));
  EXPECT_TRUE(app_.frame.redraw_requested);

  app_.frame.pending_save_request = io::SaveRequest{"b.tamsel", false};
  backend_->present_code = FrameCode::nothing_presented;
  ui_->repaint_after = 30ms;
  EXPECT_EQ(update_frame(app_), (FrameOutcome{30ms, FrameCode::nothing_presented}));
  EXPECT_EQ(saves_.back(), "b.tamsel");
}

// Saving or cancelling the pressure calibration ends its command phase.
TEST_F(FrameTest, ClosingTheCalibrationEndsItsCommandPhase) {
  app_.shell.dialogs.pressure_calibration = ui::PressureCalibration{};
  ui_->queue = {cmd(20), cmd(commands::kCodeCancelPressureCalibration), cmd(21)};
  EXPECT_EQ(update_frame(app_).code, FrameCode::presented);
  EXPECT_EQ(executed_, (std::vector<std::uint16_t>{20, commands::kCodeCancelPressureCalibration}));
}

// Changed settings are saved by the next frame, once, and never before the
// loaded settings were applied (that would write defaults over the file).
TEST_F(FrameTest, ChangedSettingsAreSavedOnceAfterTheyWereApplied) {
  int saves = 0;
  app_.services.save_settings_or_notify = [&](AppState&) { ++saves; };
  app_.settings.dirty = true;
  update_frame(app_);
  EXPECT_EQ(saves, 0);
  app_.settings.applied = true;
  update_frame(app_);
  update_frame(app_);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(app_.settings.dirty);
}

// The notice is drawn by the shell's host; closing it there (OK, then Escape)
// shows the queued one next, and once none is left the shortcuts run again.
TEST_F(FrameTest, ClosingTheNoticeShowsTheNextOneAndFreesTheShortcuts) {
  auto dialogs = std::make_shared<HostedDialogsUi>();
  app_.services.ui_pass = dialogs;
  queue_notice(app_, "Could not open", "The file is damaged.");
  queue_notice(app_, "Could not save", "The disk is full.");
  update_frame(app_);
  update_frame(app_);  // the window fits its contents from the second frame
  EXPECT_TRUE(dialogs->shows("Could not open"));
  EXPECT_TRUE(dialogs->shows("The file is damaged."));
  EXPECT_FALSE(dialogs->shows("Could not save"));
  const commands::KeyChord save = *commands::parse_shortcut_chord("Ctrl+S");
  EXPECT_FALSE(match_key_binding(app_, save));

  const ui::WidgetRecord* ok = dialogs->drive.log().find_by_label("button", "OK");
  ASSERT_TRUE(ok);
  dialogs->drive.move_to(ok->rect.center());
  dialogs->drive.press();
  update_frame(app_);
  dialogs->drive.release();
  update_frame(app_);
  EXPECT_EQ(app_.notice, (Notice{"Could not save", "The disk is full."}));
  update_frame(app_);
  EXPECT_TRUE(dialogs->shows("Could not save"));
  EXPECT_FALSE(dialogs->shows("Could not open"));
  EXPECT_FALSE(match_key_binding(app_, save));

  dialogs->drive.key_down(ui::Key::escape);
  update_frame(app_);
  EXPECT_FALSE(app_.notice);
  update_frame(app_);
  EXPECT_FALSE(dialogs->shows("Could not save"));
  executed_.clear();
  EXPECT_TRUE(match_key_binding(app_, save));
  EXPECT_EQ(executed_, std::vector<std::uint16_t>{50});
}

// The canvas rectangle is taken only when a side moved by more than half a pixel.
TEST(FrameCanvasRect, MovesOnlyPastHalfAPixel) {
  const std::array<float, 4> r{10, 20, 300, 200};
  EXPECT_FALSE(canvas_rect_moved(r, {10.5f, 20, 300, 200}));
  EXPECT_TRUE(canvas_rect_moved(r, {10.51f, 20, 300, 200}));
  EXPECT_TRUE(canvas_rect_moved(r, {10, 20, 300, 199.4f}));
  EXPECT_TRUE(canvas_rect_moved(r, {10, 20, std::numeric_limits<float>::quiet_NaN(), 200}));
}

// Playback runs only in the Animation workspace with nothing blocking it;
// the frame steps it before its update and stops it otherwise.
TEST_F(FrameTest, PlaybackStepsInTheAnimationWorkspaceOnly) {
  app_.playback.timeline = {};
  app_.playback.timeline.playing = true;
  app_.playback.timeline.frame_count = 24;
  app_.playback.timeline.fps = 12;
  app_.playback.anchor = clock_.now();
  app_.shell.workspace_mode = ui::WorkspaceMode::animation;
  clock_.advance(250ms);
  step_playback_and_update_frame(app_, true, false, false);
  EXPECT_EQ(app_.playback.timeline.current_frame, 3u);
  EXPECT_TRUE(app_.input.pan_ready_cursor);

  app_.shell.home_visible = true;
  EXPECT_TRUE(playback_blocked(app_));
  step_playback_and_update_frame(app_, false, false, false);
  EXPECT_FALSE(app_.playback.timeline.playing);
}

}  // namespace
}  // namespace tamsel::app
