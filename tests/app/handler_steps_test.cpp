// The event handler's steps between events, with a clock the test moves: the
// release of repaint deadlines and the timer step, the background wake
// interval and the end of a quit.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <array>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <vector>

#include "app/app_handler.h"
#include "app/background_work.h"
#include "app/notice.h"
#include "app/new_events_timers.h"
#include "app/quit_completion.h"
#include "handler_test_support.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

const Instant kStepsT0 = Instant{} + 1000s;

// ---- background wake interval

JobHandle running_job() { return std::make_shared<JobCompletion>(); }
JobHandle finished_job() {
  auto job = std::make_shared<JobCompletion>();
  job->mark_done();
  return job;
}

TEST(BackgroundWakeInterval, PollsBySoonestNeed) {
  struct Case {
    const char* name;
    void (*setup)(AppState&);
    std::optional<Duration> expected;
  };
  const Case cases[] = {
      {"nothing running", [](AppState&) {}, std::nullopt},
      {"vector export", [](AppState& a) { a.background.vector_export = true; }, 100ms},
      {"book page export beside a 100 ms job",
       [](AppState& a) {
         a.background.book_page_export = true;
         a.background.document_save = running_job();
       },
       33ms},
      {"animation export progress", [](AppState& a) { a.background.animation_export_progress = true; }, 33ms},
      {"finished save waits for collection", [](AppState& a) { a.background.document_save = finished_job(); },
       0ms},
      {"finished animation worker", [](AppState& a) { a.background.animation_export_worker = finished_job(); },
       0ms},
      {"audio playing", [](AppState& a) { a.background.audio_output = true; }, 100ms},
      {"timed work", [](AppState& a) { a.background.timed_work_active = true; }, 100ms},
      {"quit hold with nothing left",
       [](AppState& a) { a.quit.request = io::QuitRequest{false, kStepsT0 + 3s, kStepsT0}; }, 0ms},
      {"quit hold with a save still running, 40 ms left",
       [](AppState& a) {
         a.quit.request = io::QuitRequest{false, kStepsT0 + 40ms, kStepsT0};
         a.background.document_save = running_job();
       },
       40ms},
      {"quit hold with a save still starting",
       [](AppState& a) {
         a.quit.request = io::QuitRequest{false, kStepsT0 + 3s, kStepsT0};
         a.frame.pending_save_request = io::SaveRequest{};
       },
       0ms},
      {"ready quit hold asks nothing",
       [](AppState& a) { a.quit.request = io::QuitRequest{true, kStepsT0 + 3s, kStepsT0}; }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState app;
    c.setup(app);
    std::optional<Instant> deadline = kStepsT0 + 5s;  // a stale deadline later than any candidate
    EXPECT_EQ(background_work_wake_interval(deadline, &app, kStepsT0), c.expected);
    if (c.expected) {
      EXPECT_EQ(deadline, kStepsT0 + *c.expected);
    } else {
      EXPECT_FALSE(deadline);
    }
  }
}

TEST(BackgroundWakeInterval, DeadlineOnlyMovesEarlier) {
  AppState app;
  app.background.vector_export = true;
  std::optional<Instant> deadline = kStepsT0 + 10ms;
  EXPECT_EQ(background_work_wake_interval(deadline, &app, kStepsT0), 10ms);
  EXPECT_EQ(deadline, kStepsT0 + 10ms);
  // Past the deadline, the wait is zero rather than negative.
  EXPECT_EQ(background_work_wake_interval(deadline, &app, kStepsT0 + 20ms), Duration::zero());
  // Without a state nothing is polled.
  EXPECT_EQ(background_work_wake_interval(deadline, nullptr, kStepsT0), std::nullopt);
  EXPECT_FALSE(deadline);
}

// A worker's completion is seen through its flag, whoever else holds the job.
TEST(BackgroundWakeInterval, CompletionIsTheWorkersFlag) {
  auto job = std::make_shared<JobCompletion>();
  const JobHandle held_by_worker = job;
  EXPECT_FALSE(job_finished(job));
  job->mark_done();
  EXPECT_TRUE(job_finished(job));
  EXPECT_FALSE(job_finished(nullptr));
}

// ---- deadlines and the timer step

void wake_one_record(RedrawRecord& r, Instant now) {
  RedrawRecord* records[] = {&r};
  wake_due_redraws(records, now);
}

TEST(WakeDueRedraws, HoldIgnoresRepaintDeadlines) {
  RedrawRecord r;
  r.enabled = true;
  r.held = true;
  r.held_until = kStepsT0 + 50ms;
  r.repaint_at = kStepsT0 - 1ms;
  wake_one_record(r, kStepsT0);
  EXPECT_FALSE(r.wanted);
  EXPECT_TRUE(r.repaint_at);
  wake_one_record(r, kStepsT0 + 50ms);
  EXPECT_TRUE(r.wanted);
  EXPECT_FALSE(r.held);
  EXPECT_FALSE(r.held_until);

  RedrawRecord inactive;
  inactive.repaint_at = kStepsT0 - 1ms;
  wake_one_record(inactive, kStepsT0);
  EXPECT_FALSE(inactive.wanted);

  RedrawRecord two;
  two.enabled = true;
  two.repaint_at = kStepsT0 - 1ms;
  two.timer_at = kStepsT0 + 1ms;
  wake_one_record(two, kStepsT0);
  EXPECT_TRUE(two.wanted);
  EXPECT_FALSE(two.repaint_at);
  EXPECT_EQ(two.timer_at, kStepsT0 + 1ms);
}

TEST(StateTimerWaits, HoldToShapePause) {
  AppState app;
  app.tools.active_tool = 1;
  app.timers.shape_hold_armed = true;
  app.timers.shape_hold_rest = kStepsT0 - 300ms;
  EXPECT_EQ(state_timer_waits(app, kStepsT0).shape_hold, 500ms);
  app.timers.shape_hold_rest = kStepsT0 - 1200ms;
  EXPECT_EQ(state_timer_waits(app, kStepsT0).shape_hold, 0ms);
  app.timers.shape_hold_rest = kStepsT0 + 5s;  // the clock went back
  EXPECT_EQ(state_timer_waits(app, kStepsT0).shape_hold, 800ms);
  app.tools.active_tool = 4;
  EXPECT_FALSE(state_timer_waits(app, kStepsT0).shape_hold);
}

class StepsLoop final : public platform::LoopControl {
 public:
  std::optional<int> exit_code;
  void set_wait() override {}
  void set_wait_until(Instant) override {}
  void exit(int code) override { exit_code = code; }
};

class StepsWindow final : public HandlerWindow {
 public:
  int redraw_requests = 0;
  std::uint32_t id() const override { return 9; }
  void request_redraw() override { ++redraw_requests; }
  void raise() override {}
  bool has_focus() const override { return true; }
  void request_attention() override {}
};

class StepsServices final : public HandlerServices {
 public:
  std::vector<bool> due_runs;  // the wake-deadline-passed flag of each run
  bool wants_redraw = true;
  bool idle = true;
  std::vector<OpenRequest> opened;
  std::vector<std::filesystem::path> imported;
  bool is_interaction_idle(const AppState&) const override { return idle; }
  void run_open_request(AppState&, const OpenRequest& r) override { opened.push_back(r); }
  void import_reference_image(AppState&, const std::filesystem::path& p) override { imported.push_back(p); }
  std::vector<platform::CanvasPointerSample> presses;
  std::vector<std::uint32_t> chords;
  int interactions_ended = 0;
  void dispatch_tool_press(AppState&, bool, const platform::CanvasPointerSample& p) override {
    presses.push_back(p);
  }
  bool match_key_binding(AppState&, std::uint32_t chord) override {
    chords.push_back(chord);
    return true;
  }
  void end_canvas_interactions(AppState&) override { ++interactions_ended; }
  bool run_due_timers(AppState&, bool wake_passed) override {
    due_runs.push_back(wake_passed);
    return wants_redraw;
  }
};

class TimerStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_ = testing_support::make_handed_over_handler(clock_, services_, window_);
    // The hand-over's first frame is drawn.
    answer_redraw(handler_->main_redraw());
  }
  AppState& app() { return *handler_->state(); }
  void step() { handler_->run_new_events_timers(loop_); }

  ManualClock clock_{kStepsT0};
  StepsLoop loop_;
  std::shared_ptr<StepsWindow> window_ = std::make_shared<StepsWindow>();
  std::shared_ptr<StepsServices> services_ = std::make_shared<StepsServices>();
  std::unique_ptr<AppHandler> handler_;
};

TEST_F(TimerStepTest, DueDeadlineGivesExactlyOneRedrawRequest) {
  const int before = window_->redraw_requests;
  handler_->main_redraw().repaint_at = kStepsT0 - 1ms;
  step();
  EXPECT_EQ(window_->redraw_requests, before + 1);
  handler_->main_redraw().timer_at = kStepsT0;
  step();
  EXPECT_EQ(window_->redraw_requests, before + 1);
  EXPECT_TRUE(services_->due_runs.empty());
}

TEST_F(TimerStepTest, ClosedReferenceWindowResetsItsSchedule) {
  RedrawRecord& popout = handler_->popout_redraw();
  popout.enabled = true;
  popout.repaint_at = kStepsT0 - 1ms;
  step();
  EXPECT_FALSE(popout.enabled);
  EXPECT_FALSE(popout.wanted);
  EXPECT_FALSE(popout.repaint_at);
}

TEST_F(TimerStepTest, NothingDueSendsNothingAndKeepsTheQuit) {
  const int before = window_->redraw_requests;
  app().quit.request = io::QuitRequest{};
  step();
  EXPECT_EQ(window_->redraw_requests, before);
  EXPECT_TRUE(services_->due_runs.empty());
  EXPECT_FALSE(loop_.exit_code);
}

TEST_F(TimerStepTest, RestingPenRunsTimedWorkAndARequestedQuitEnds) {
  app().tools.active_tool = 0;
  app().timers.shape_hold_armed = true;
  app().timers.shape_hold_rest = kStepsT0 - 300ms;
  step();
  EXPECT_TRUE(services_->due_runs.empty());
  const int before = window_->redraw_requests;
  clock_.advance(900ms);
  step();
  EXPECT_EQ(services_->due_runs, std::vector<bool>{false});
  EXPECT_EQ(window_->redraw_requests, before + 1);
  EXPECT_FALSE(loop_.exit_code);

  // A quit that can go on finishes with the next due timed work.
  app().quit.request = io::QuitRequest{};
  step();
  EXPECT_EQ(loop_.exit_code, 0);
}

TEST_F(TimerStepTest, PassedWakeDeadlineIsHandedOnAndCleared) {
  app().background.document_save = finished_job();
  step();
  ASSERT_EQ(services_->due_runs.size(), 1u);
  // The deadline was set to now by this step and has passed at once.
  EXPECT_TRUE(services_->due_runs[0]);
  EXPECT_FALSE(handler_->wake_deadline());
}

// ---- open requests and dropped files

class DropStepTest : public TimerStepTest {
 protected:
  void SetUp() override {
    TimerStepTest::SetUp();
    for (const char* name : {"notes.txt", "sky.png", "a.tamsel", "b.tamsel", "late.tamsel"}) {
      std::ofstream(dir_ / name) << "x";
    }
    handler_->set_drop_inbox(inbox_);
    app().documents.document_open = true;
    app().window_scale = 2.0;
    app().shell.reference.drop_rect = std::array<float, 4>{10, 10, 100, 100};
  }
  // A drop at physical client pixels (x, y).
  void drop(std::vector<std::string> paths, std::int32_t x, std::int32_t y) {
    inbox_->add_drop({std::move(paths), x, y});
    handler_->poll_dropped_files();
  }
  std::string at(const char* name) const { return (dir_ / name).string(); }
  OpenRequest dropped(const char* name) const { return {OpenRequest::Kind::dropped, {dir_ / name}}; }

  tamsel::testing::TempDir dir_;

  std::shared_ptr<platform::SharedDropState> inbox_ = std::make_shared<platform::SharedDropState>();
};

// Over the Reference panel (GUI points = pixels / 2) an image joins the
// board and any other file is opened; elsewhere every file is opened.
TEST_F(DropStepTest, ImagesOverTheReferencePanelJoinTheBoard) {
  drop({"/art/photo.PNG", at("notes.txt")}, 200, 200);  // (100, 100): the inclusive corner
  EXPECT_EQ(services_->imported, std::vector<std::filesystem::path>{"/art/photo.PNG"});
  EXPECT_EQ(services_->opened, std::vector<OpenRequest>{dropped("notes.txt")});
  drop({at("sky.png")}, 202, 200);
  EXPECT_EQ(services_->opened.back(), dropped("sky.png"));
  EXPECT_EQ(services_->imported.size(), 1u);

  // Without an open document there is no board: the image is not opened either.
  app().documents.document_open = false;
  drop({"/art/cloud.png"}, 50, 50);
  EXPECT_EQ(services_->imported.size(), 1u);
  EXPECT_EQ(services_->opened.size(), 2u);
  // An empty batch ends the walk.
  inbox_->add_drop({{}, 0, 0});
  inbox_->add_drop({{at("late.tamsel")}, 0, 0});
  handler_->poll_dropped_files();
  EXPECT_EQ(services_->opened.size(), 2u);
}

TEST_F(DropStepTest, BusyApplicationQueuesInArrivalOrder) {
  services_->idle = false;
  drop({at("a.tamsel")}, 0, 0);
  handler_->handle_user_event(loop_, std::any(InstanceRequest(OpenFileRequest{"/nonexistent/skipped.tamsel"})));
  drop({at("b.tamsel"), "/nonexistent/gone.tamsel"}, 0, 0);
  EXPECT_TRUE(services_->opened.empty());
  EXPECT_EQ(handler_->pending_opens().size(), 2u);
  // Idle again (the preview ended): the next about-to-wait opens both, in order.
  services_->idle = true;
  handler_->handle_about_to_wait(loop_);
  EXPECT_EQ(services_->opened, (std::vector<OpenRequest>{dropped("a.tamsel"), dropped("b.tamsel")}));
  EXPECT_TRUE(handler_->pending_opens().empty());
}

TEST_F(DropStepTest, BookExportHoldsImagesUntilItEnds) {
  app().background.book_page_export = true;
  drop({"/art/photo.png", "/art/face.jpg"}, 40, 40);
  EXPECT_TRUE(services_->imported.empty());
  ASSERT_EQ(handler_->pending_opens().size(), 1u);
  EXPECT_EQ(handler_->pending_opens().front().kind, OpenRequest::Kind::references);
  EXPECT_FALSE(app().shell.reference.drop_highlight);
  app().background.book_page_export = false;
  handler_->handle_about_to_wait(loop_);
  EXPECT_EQ(services_->imported, (std::vector<std::filesystem::path>{"/art/photo.png", "/art/face.jpg"}));
}

TEST_F(DropStepTest, HoverOverThePanelHighlightsIt) {
  inbox_->set_hover(platform::DropHover{40, 40, true});
  handler_->poll_dropped_files();
  EXPECT_TRUE(app().shell.reference.drop_highlight);
  inbox_->set_hover(platform::DropHover{400, 40, true});
  handler_->poll_dropped_files();
  EXPECT_FALSE(app().shell.reference.drop_highlight);
}

// A dropped file while a quit is held: the quit ends and the file opens.
TEST_F(DropStepTest, OpeningAFileCancelsAQuit) {
  app().quit.request = io::QuitRequest{false, kStepsT0 + 3s, kStepsT0};
  drop({at("a.tamsel")}, 0, 0);
  EXPECT_FALSE(app().quit.request);
  EXPECT_EQ(services_->opened.size(), 1u);
}

// ---- input interruption

class InterruptionTest : public TimerStepTest {
 protected:
  void event(platform::WindowEvent e) {
    e.window = 9;
    handler_->handle_window_event(loop_, e);
  }
  void move(double x, double y) {
    platform::WindowEvent e(9, platform::WindowEventKind::cursor_moved);
    e.x = x;
    e.y = y;
    event(e);
  }
  void left(bool pressed) {
    platform::WindowEvent e(9, platform::WindowEventKind::mouse_input);
    e.button = platform::MouseButton::left;
    e.pressed = pressed;
    event(e);
  }
  void modifiers(std::uint32_t bits) {
    platform::WindowEvent e(9, platform::WindowEventKind::modifiers_changed);
    e.modifiers = bits;
    event(e);
  }
};

// A quit hold ignores input and lets go of every held key and button once.
TEST_F(InterruptionTest, QuitHoldReleasesHeldKeysAndIgnoresInput) {
  modifiers(platform::kModShift);
  left(true);
  ASSERT_TRUE(app().input.shift_held);
  app().quit.request = io::QuitRequest{false, kStepsT0 + 3s, kStepsT0};
  handler_->handle_new_events(loop_);
  EXPECT_TRUE(handler_->quit_input_blocked());
  EXPECT_FALSE(app().input.shift_held);
  const std::size_t presses = services_->presses.size();
  move(5, 5);
  left(true);
  platform::WindowEvent key(9, platform::WindowEventKind::key_input);
  key.key = {platform::key::enter, true, false};
  event(key);
  EXPECT_EQ(services_->presses.size(), presses);
  EXPECT_TRUE(services_->chords.empty());
  // The hold ends (the quit was cancelled): input flows again, with no key held.
  io::cancel_quit(app().quit);
  event(key);
  EXPECT_FALSE(handler_->quit_input_blocked());
  ASSERT_EQ(services_->chords.size(), 1u);
  EXPECT_EQ(services_->chords[0], key_chord(platform::key::enter, false, false, false));
}

// Focus lost mid-stroke: the tool gets the release and the interactions end.
TEST_F(InterruptionTest, FocusLossEndsTheStrokeAsIfLifted) {
  move(10, 20);
  left(true);
  move(30, 40);
  event(platform::WindowEvent(9, platform::WindowEventKind::unfocused));
  ASSERT_FALSE(services_->presses.empty());
  EXPECT_EQ(services_->presses.back().phase, platform::PointerPhase::release);
  EXPECT_EQ(services_->presses.back().x, 30);
  EXPECT_EQ(services_->interactions_ended, 1);
  // The later button release reaches no tool: the stroke is over.
  const std::size_t presses = services_->presses.size();
  left(false);
  EXPECT_EQ(services_->presses.size(), presses);
}

// During a Book export clicks do nothing, but the cursor and the modifiers
// stay current for when it ends.
TEST_F(InterruptionTest, BookExportAbsorbsClicksButTracksThePointer) {
  app().background.book_export_request = true;
  move(70, 80);
  modifiers(platform::kModControl);
  left(true);
  EXPECT_TRUE(services_->presses.empty());
  EXPECT_TRUE(app().input.control_held);
  app().background.book_export_request = false;
  modifiers(0);
  left(true);
  ASSERT_EQ(services_->presses.size(), 1u);
  EXPECT_EQ(services_->presses[0].x, 70);
  EXPECT_EQ(services_->presses[0].y, 80);
}

// ---- quit completion

class FakeQuitHost final : public QuitHost {
 public:
  std::vector<std::string> calls;
  bool unsaved = false;
  std::optional<std::string> settings_error;
  bool protected_now = false, protected_later = false;
  bool brushes_changed = false;
  std::optional<std::string> brush_error;
  bool installer_ok = true;
  bool hold_ready = true;
  int protected_reads = 0;

  void stop_playback(AppState&) override { calls.push_back("stop playback"); }
  void cancel_book_export(AppState&) override { calls.push_back("cancel book export"); }
  void hold_quit_for_pending_work(AppState& app) override {
    calls.push_back("hold");
    app.quit.request->ready = hold_ready;
  }
  bool has_unsaved_documents(const AppState&) override { return unsaved; }
  void rerender_pending_layer(AppState&) override { calls.push_back("rerender"); }
  std::optional<std::string> save_settings(AppState&) override {
    calls.push_back("settings");
    return settings_error;
  }
  bool brush_library_protected() const override {
    return const_cast<FakeQuitHost*>(this)->protected_reads++ == 0 ? protected_now : protected_later;
  }
  bool brush_library_changed(const AppState&) const override { return brushes_changed; }
  std::optional<std::string> save_user_brushes(AppState&) override {
    calls.push_back("brushes");
    return brush_error;
  }
  void mark_brush_library_saved(AppState&) override { brushes_changed = false; }
  bool run_staged_installer(AppState&) override {
    calls.push_back("installer");
    return installer_ok;
  }
  void discard_recovery_files_on_exit(AppState&) override { calls.push_back("discard recovery"); }
};

AppState quitting_state() {
  AppState app;
  app.quit.request = io::QuitRequest{};
  return app;
}

TEST(QuitCompletion, CleanQuitSavesAndExits) {
  AppState app = quitting_state();
  FakeQuitHost host;
  host.brushes_changed = true;
  EXPECT_EQ(finish_quit_step(&app, host, kStepsT0), QuitStep::exit);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"stop playback", "hold", "rerender", "settings", "brushes",
                                                  "installer", "discard recovery"}));
  EXPECT_EQ(app.quit.request->hold_deadline, kStepsT0 + 3s);
  EXPECT_FALSE(host.brushes_changed);
  EXPECT_EQ(finish_quit_step(nullptr, host, kStepsT0), QuitStep::exit);
}

TEST(QuitCompletion, HoldWaitsThenGoesOn) {
  AppState app = quitting_state();
  app.background.book_export_request = true;
  FakeQuitHost host;
  host.hold_ready = false;
  EXPECT_EQ(finish_quit_step(&app, host, kStepsT0), QuitStep::waiting);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"stop playback", "cancel book export", "hold"}));
  EXPECT_FALSE(quit_can_progress(app));
  // The Book export ended and the hold became ready: no second hold.
  app.background.book_export_request = false;
  app.quit.request->ready = true;
  EXPECT_TRUE(quit_can_progress(app));
  EXPECT_EQ(finish_quit_step(&app, host, kStepsT0 + 1s), QuitStep::exit);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "hold"), 1);
}

// Every step that would lose something keeps the application open with a
// notice that says why, and ends the quit so the user can quit again.
TEST(QuitCompletion, CancelsWithANoticeWhenSomethingWouldBeLost) {
  struct Case {
    const char* title;
    void (*setup)(AppState&, FakeQuitHost&);
    const char* body_start;
  };
  const Case cases[] = {
      {"Save or export is still starting",
       [](AppState& a, FakeQuitHost&) { a.frame.pending_save_request = io::SaveRequest{}; },
       "Tamsel kept the app open so the pending save or export can start safely."},
      {"Background work changed during shutdown",
       [](AppState& a, FakeQuitHost&) {
         a.quit.request->hold_deadline = kStepsT0 + 3s;
         a.quit.request->ready = true;
         a.background.vector_export = true;
       },
       "Tamsel kept the app open because new background work appeared"},
      {"Unsaved changes appeared during shutdown", [](AppState&, FakeQuitHost& h) { h.unsaved = true; },
       "Tamsel kept the app open because the document changed, or a save failed,"},
      {"Settings could not be saved", [](AppState&, FakeQuitHost& h) { h.settings_error = "disk full"; },
       "Tamsel kept the app open because final settings persistence failed: disk full"},
      {"Brush library could not be saved",
       [](AppState&, FakeQuitHost& h) {
         h.brushes_changed = true;
         h.brush_error = "read-only folder";
       },
       "Tamsel kept the app open because final brush persistence failed: read-only folder"},
      {"Brush library could not be saved",
       [](AppState&, FakeQuitHost& h) {
         h.brushes_changed = true;
         h.protected_later = true;
       },
       "Tamsel kept the app open because final brush persistence failed: the existing brushes.dat is protected "
       "because it is newer or could not be loaded safely"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    AppState app = quitting_state();
    FakeQuitHost host;
    c.setup(app, host);
    EXPECT_EQ(finish_quit_step(&app, host, kStepsT0), QuitStep::redraw);
    ASSERT_TRUE(app.notice);
    EXPECT_EQ(app.notice->title, c.title);
    EXPECT_EQ(app.notice->body.rfind(c.body_start, 0), 0u) << app.notice->body;
    EXPECT_FALSE(app.quit.request);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "discard recovery"), 0);
  }
}

// Installing an update on quit was withdrawn while the hold settled: the quit
// ends without a notice instead of exiting without the update.
TEST(QuitCompletion, WithdrawnUpdateInstallCancelsQuietly) {
  struct WithdrawingHost final : QuitHost {
    void rerender_pending_layer(AppState& a) override { a.quit.install_update_on_quit = false; }
  } host;
  AppState app = quitting_state();
  app.quit.install_update_on_quit = true;
  EXPECT_EQ(finish_quit_step(&app, host, kStepsT0), QuitStep::redraw);
  EXPECT_FALSE(app.notice);
  EXPECT_FALSE(app.quit.request);
}

TEST(QuitCompletion, NoticeShowingOrInstallerRefusingKeepsTheAppOpen) {
  AppState app = quitting_state();
  set_notice(app, "Saved", "All saved.");
  FakeQuitHost host;
  EXPECT_EQ(finish_quit_step(&app, host, kStepsT0), QuitStep::redraw);
  EXPECT_EQ(app.notice->title, "Saved");
  EXPECT_FALSE(app.quit.request);
  EXPECT_TRUE(host.calls.empty());

  AppState staged = quitting_state();
  staged.quit.install_update_on_quit = true;
  host.installer_ok = false;
  EXPECT_EQ(finish_quit_step(&staged, host, kStepsT0), QuitStep::redraw);
  EXPECT_TRUE(staged.quit.request);  // the quit stays requested
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "discard recovery"), 0);

  // A protected library is never written and does not stop the exit.
  AppState guarded = quitting_state();
  FakeQuitHost keeper;
  keeper.protected_now = true;
  keeper.brushes_changed = true;
  EXPECT_EQ(finish_quit_step(&guarded, keeper, kStepsT0), QuitStep::exit);
  EXPECT_EQ(std::count(keeper.calls.begin(), keeper.calls.end(), "brushes"), 0);
}

}  // namespace
}  // namespace tamsel::app
