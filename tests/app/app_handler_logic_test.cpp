// The event handler over a fake loop and window with a clock the test moves:
// redraw pacing, the wait it leaves with the loop, input routing to the
// canvas services and the close request.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <vector>

#include "app/app_handler.h"
#include "app/keys_shortcuts.h"
#include "support/fake_pen_input.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using platform::WindowEvent;
using platform::WindowEventKind;

class FakeLoop final : public platform::LoopControl {
 public:
  std::optional<Instant> deadline;
  bool waits_for_events = false;
  std::optional<int> exit_code;
  void set_wait() override {
    deadline.reset();
    waits_for_events = true;
  }
  void set_wait_until(Instant d) override {
    deadline = d;
    waits_for_events = false;
  }
  void exit(int code) override { exit_code = code; }
};

class FakeWindow final : public HandlerWindow {
 public:
  int redraw_requests = 0, raises = 0;
  std::uint32_t id() const override { return 7; }
  void request_redraw() override { ++redraw_requests; }
  void raise() override { ++raises; }
  bool has_focus() const override { return true; }
  void request_attention() override {}
};

class PresentingBackend final : public FrameBackend {
 public:
  int frames = 0;
  std::optional<gpu::GpuTileError> device_last_failure() override { return std::nullopt; }
  std::optional<gpu::GpuTileError> device_health() override { return std::nullopt; }
  std::optional<FrameCode> ensure_surface(AppState&) override { return std::nullopt; }
  Status render_canvas_full(AppState&) override { return {}; }
  FrameCode present(AppState&, bool) override {
    ++frames;
    return FrameCode::presented;
  }
};

class RecordingServices final : public HandlerServices {
 public:
  std::vector<std::uint32_t> chords;
  std::vector<double> zooms;
  std::vector<std::pair<double, double>> pans;
  std::vector<platform::CanvasPointerSample> presses;
  std::vector<bool> pen_presses;  // whether each press came from the pen
  bool gui_consumes = false;
  bool ready_to_quit = true;
  bool idle = true;
  std::filesystem::path autosave_file;
  std::vector<std::filesystem::path> opened;
  int recent_refreshes = 0;

  bool is_interaction_idle(const AppState&) const override { return idle; }
  bool is_inside_autosave_dir(const std::filesystem::path& p) const override { return p == autosave_file; }
  void run_open_request(AppState&, const OpenRequest& r) override {
    opened.insert(opened.end(), r.paths.begin(), r.paths.end());
  }
  void load_home_screen(AppState&) override { ++recent_refreshes; }

  GuiEventResponse gui_window_event(AppState&, const WindowEvent&) override { return {gui_consumes, false}; }
  bool match_key_binding(AppState&, std::uint32_t chord) override {
    chords.push_back(chord);
    return true;
  }
  void zoom_view_at_point(AppState&, double factor, double, double) override { zooms.push_back(factor); }
  void pan_view_by(AppState&, double dx, double dy) override { pans.emplace_back(dx, dy); }
  void dispatch_tool_press(AppState&, bool pen, const platform::CanvasPointerSample& p) override {
    presses.push_back(p);
    pen_presses.push_back(pen);
  }
  bool check_ready_to_quit(AppState&) override { return ready_to_quit; }
};

class HandlerLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppHandlerOptions options;
    options.clock = &clock_;
    options.services = services_;
    options.pen_source = pen_;
    handler_ = std::make_unique<AppHandler>(settings::Settings{}, InstanceGuard{}, options);
    AppState app;
    app.clock = &clock_;
    app.services.backend = backend_;
    app.documents.document_open = true;
    handler_->hand_over(window_, std::move(app));
  }

  AppState& app() { return *handler_->state(); }
  void event(WindowEvent e) {
    e.window = 7;
    handler_->handle_window_event(loop_, e);
  }
  void event(WindowEventKind kind) { event(WindowEvent(7, kind)); }
  void key(platform::KeyCode code, bool pressed = true, bool repeat = false) {
    WindowEvent e(7, WindowEventKind::key_input);
    e.key = {code, pressed, repeat};
    event(e);
  }
  void modifiers(std::uint32_t bits) {
    WindowEvent e(7, WindowEventKind::modifiers_changed);
    e.modifiers = bits;
    event(e);
  }
  void move(double x, double y) {
    WindowEvent e(7, WindowEventKind::cursor_moved);
    e.x = x;
    e.y = y;
    event(e);
  }
  void button(platform::MouseButton b, bool pressed) {
    WindowEvent e(7, WindowEventKind::mouse_input);
    e.button = b;
    e.pressed = pressed;
    event(e);
  }
  // The redraw the window system answers: one frame.
  void answer_redraw() { event(WindowEventKind::redraw_requested); }

  ManualClock clock_{Instant{} + 500s};
  FakeLoop loop_;
  std::shared_ptr<FakeWindow> window_ = std::make_shared<FakeWindow>();
  std::shared_ptr<PresentingBackend> backend_ = std::make_shared<PresentingBackend>();
  std::shared_ptr<RecordingServices> services_ = std::make_shared<RecordingServices>();
  std::shared_ptr<testing::FakePenInputSource> pen_ = std::make_shared<testing::FakePenInputSource>();
  std::unique_ptr<AppHandler> handler_;
};

platform::PenSample pen_contact(platform::PointerPhase phase, double x, float pressure = 0.5f) {
  platform::PenSample s;
  s.x = x;
  s.y = 100.0;
  s.pressure = pressure;
  s.tilt_x = 10.0f;
  s.tilt_y = -20.0f;
  s.time = x / 1000.0;
  s.phase = phase;
  return s;
}

// Input marks a redraw; the request goes out once at about-to-wait however
// many events came, one frame runs on its answer, and idle waits for events.
TEST_F(HandlerLogicTest, InputIsPacedIntoOneRedrawAndIdleWaitsForEvents) {
  EXPECT_EQ(window_->redraw_requests, 1);  // the hand-over's first frame
  answer_redraw();
  EXPECT_EQ(backend_->frames, 1);
  handler_->handle_about_to_wait(loop_);
  EXPECT_TRUE(loop_.waits_for_events);

  for (int i = 0; i < 10; ++i) move(100 + i, 100);
  handler_->handle_about_to_wait(loop_);
  handler_->handle_about_to_wait(loop_);
  EXPECT_EQ(window_->redraw_requests, 2);
  // Outstanding: the loop wakes when the request is 20 ms old, and repeats it then.
  ASSERT_TRUE(loop_.deadline);
  EXPECT_EQ(*loop_.deadline, clock_.now() + 20ms);
  clock_.advance(20ms);
  handler_->handle_about_to_wait(loop_);
  EXPECT_EQ(window_->redraw_requests, 3);
  answer_redraw();
  EXPECT_EQ(backend_->frames, 2);
  handler_->handle_about_to_wait(loop_);
  EXPECT_TRUE(loop_.waits_for_events);
}

// Deadlines of running work decide the wait: playback at 24 fps, an
// autosave that is due (10 ms, never a spin).
TEST_F(HandlerLogicTest, DueWorkDecidesTheWait) {
  answer_redraw();
  app().shell.workspace_mode = ui::WorkspaceMode::animation;
  app().playback.timeline.playing = true;
  app().playback.timeline.frame_count = 48;
  app().playback.timeline.fps = 24;
  app().playback.anchor = clock_.now();
  handler_->handle_about_to_wait(loop_);
  ASSERT_TRUE(loop_.deadline);
  const double wait_ms = std::chrono::duration<double, std::milli>(*loop_.deadline - clock_.now()).count();
  EXPECT_NEAR(wait_ms, 41.667, 0.01);

  app().playback.timeline.playing = false;
  // Unsaved changes whose autosave interval has passed: the wake-up is due now.
  app().documents.document.emplace();
  app().documents.document_open = true;
  app().documents.modified = true;
  app().autosave.last_backup = clock_.now() - app().autosave.interval - 1s;
  handler_->handle_about_to_wait(loop_);
  ASSERT_TRUE(app().timers.next_autosave);
  EXPECT_EQ(*app().timers.next_autosave, clock_.now());
  ASSERT_TRUE(loop_.deadline);
  EXPECT_EQ(*loop_.deadline - clock_.now(), 10ms);
}

// An occluded window runs no frame; visible again, it is redrawn at once.
TEST_F(HandlerLogicTest, OccludedWindowDrawsNothingUntilVisible) {
  answer_redraw();
  WindowEvent hide(7, WindowEventKind::occluded);
  hide.occluded = true;
  event(hide);
  move(5, 5);
  handler_->handle_about_to_wait(loop_);
  answer_redraw();
  EXPECT_EQ(backend_->frames, 1);
  const int before = window_->redraw_requests;
  WindowEvent show(7, WindowEventKind::occluded);
  show.occluded = false;
  event(show);
  EXPECT_EQ(window_->redraw_requests, before + 1);
  answer_redraw();
  EXPECT_EQ(backend_->frames, 2);
}

// Keys reach the shortcut table as chords; repeats and releases never do.
TEST_F(HandlerLogicTest, KeysBecomeChordsWithoutRepeats) {
  const platform::KeyCode z = platform::key::z;
  modifiers(platform::kModControl);
  key(z);
  key(z, true, true);
  key(z, false);
  modifiers(platform::kModControl | platform::kModShift);
  key(z);
  modifiers(0);
  key(z);
  EXPECT_EQ(services_->chords, (std::vector<std::uint32_t>{(z << 24) + 1, (z << 24) + 0x100 + 1, z << 24}));

  // A key the GUI holds the focus for stays with the GUI.
  app().shell.gui_keyboard_focus = true;
  key(z);
  EXPECT_EQ(services_->chords.size(), 3u);
}

// While a shortcut is recorded the key goes to the recorder, not the shortcut table.
TEST_F(HandlerLogicTest, RecordingAShortcutTakesTheNextKey) {
  const auto redo = commands::ShortcutAction::fixed(commands::shortcut::redo);
  begin_shortcut_capture(app(), redo);
  modifiers(platform::kModControl);
  key(platform::key::control_left);  // a modifier alone keeps the recording going
  key(platform::key::z);
  EXPECT_TRUE(services_->chords.empty());
  EXPECT_FALSE(app().shortcut_capture_target);
  EXPECT_EQ(commands::shortcut_label_for_action(app().key_bindings, redo), "Ctrl+Z");
  key(platform::key::z);
  EXPECT_EQ(services_->chords.size(), 1u);
}

// The selection modifier follows Shift, Control and Alt.
TEST_F(HandlerLogicTest, ModifiersSetTheSelectionModifier) {
  const struct {
    std::uint32_t bits;
    std::uint8_t selection;
  } cases[] = {{0, 255},
               {platform::kModShift, 1},
               {platform::kModControl, 2},
               {platform::kModAlt, 2},
               {platform::kModShift | platform::kModControl, 3},
               {platform::kModShift | platform::kModAlt, 3}};
  for (const auto& c : cases) {
    modifiers(c.bits);
    EXPECT_EQ(app().input.selection_modifier, c.selection) << c.bits;
  }
}

// Space with a left drag pans; Control+Space+left drag zooms by 1.0075 per
// pixel; a wheel notch zooms by 1.12, 120 pixels by 1.12 squared; a middle
// drag pans but a plain left drag paints.
TEST_F(HandlerLogicTest, MouseNavigatesAndPaints) {
  using platform::MouseButton;
  move(100, 100);
  key(platform::key::space);
  EXPECT_TRUE(handler_->space_held());
  button(MouseButton::left, true);
  EXPECT_TRUE(handler_->pan_drag());
  move(110, 95);
  button(MouseButton::left, false);
  EXPECT_FALSE(handler_->pan_drag());
  ASSERT_EQ(services_->pans.size(), 1u);
  EXPECT_EQ(services_->pans[0], std::make_pair(10.0, -5.0));

  modifiers(platform::kModControl);
  button(MouseButton::left, true);
  EXPECT_TRUE(handler_->zoom_drag());
  move(120, 95);
  button(MouseButton::left, false);
  modifiers(0);
  key(platform::key::space, false);
  ASSERT_EQ(services_->zooms.size(), 1u);
  EXPECT_DOUBLE_EQ(services_->zooms[0], std::pow(1.0075, 10));

  WindowEvent wheel(7, WindowEventKind::mouse_wheel);
  wheel.wheel = {true, 0.0f, 1.0f};
  event(wheel);
  wheel.wheel = {false, 0.0f, 120.0f};
  event(wheel);
  ASSERT_EQ(services_->zooms.size(), 3u);
  EXPECT_DOUBLE_EQ(services_->zooms[1], 1.12);
  EXPECT_DOUBLE_EQ(services_->zooms[2], 1.12 * 1.12);

  button(MouseButton::middle, true);
  EXPECT_TRUE(handler_->pan_drag());
  button(MouseButton::middle, false);
  EXPECT_TRUE(services_->presses.empty());
  button(MouseButton::left, true);
  move(130, 100);
  button(MouseButton::left, false);
  ASSERT_EQ(services_->presses.size(), 3u);
  EXPECT_EQ(services_->presses[0].phase, platform::PointerPhase::press);
  EXPECT_EQ(services_->presses[1].phase, platform::PointerPhase::move);
  EXPECT_EQ(services_->presses[2].phase, platform::PointerPhase::release);
  EXPECT_EQ(services_->presses[2].pressure, 0.0f);
}

// A close request quits when the quit check allows it, else redraws; the
// system's quit request (window 0) counts as the main window's.
TEST_F(HandlerLogicTest, CloseRequestQuitsOnlyWhenReady) {
  services_->ready_to_quit = false;
  event(WindowEventKind::close_requested);
  EXPECT_FALSE(loop_.exit_code);
  services_->ready_to_quit = true;
  handler_->handle_window_event(loop_, WindowEvent(0, WindowEventKind::close_requested));
  EXPECT_EQ(loop_.exit_code, 0);
}

// A second launch while a quit waits cancels the quit and raises the window.
TEST_F(HandlerLogicTest, SecondLaunchCancelsAPendingQuit) {
  app().quit.request = io::QuitRequest{};
  handler_->handle_user_event(loop_, std::any(InstanceRequest(FocusRequest{})));
  EXPECT_FALSE(app().quit.request);
  EXPECT_EQ(window_->raises, 1);
}

// A second launch's file opens at once when the application is idle, waits
// for the first idle moment while it is busy, and is dropped when it is a
// folder or a recovery file; the window comes to the front every time.
TEST_F(HandlerLogicTest, ForwardedFilesOpenWhenIdle) {
  tamsel::testing::TempDir dir;
  std::ofstream(dir / "a.png") << "x";
  std::ofstream(dir / "b.png") << "x";
  std::ofstream(dir / "recovered.tamsel") << "x";
  services_->autosave_file = dir / "recovered.tamsel";
  const auto forward = [&](const std::filesystem::path& p) {
    handler_->handle_user_event(loop_, std::any(InstanceRequest(OpenFileRequest{p.string()})));
  };
  forward(dir / "a.png");
  EXPECT_EQ(services_->opened, std::vector<std::filesystem::path>{dir / "a.png"});

  app().shell.modal_dialog = 1;
  forward(dir / "b.png");
  forward(dir.path());
  forward(dir / "recovered.tamsel");
  EXPECT_EQ(handler_->pending_opens().size(), 1u);
  handler_->handle_about_to_wait(loop_);
  EXPECT_EQ(services_->opened.size(), 1u);
  app().shell.modal_dialog.reset();
  handler_->handle_about_to_wait(loop_);
  EXPECT_EQ(services_->opened.back(), dir / "b.png");
  EXPECT_TRUE(handler_->pending_opens().empty());
  EXPECT_EQ(window_->raises, 4);
}

// The first idle moment makes the start-up choice once: the home screen
// unless it is turned off, else the most recent document when it exists.
TEST(HandlerStartChoice, HomeScreenOrTheLatestDocument) {
  tamsel::testing::TempDir dir;
  std::ofstream(dir / "latest.tamsel") << "x";
  const struct {
    std::optional<bool> show_home;
    std::vector<std::filesystem::path> recent;
    bool home;
    bool reopens;
  } cases[] = {
      {std::nullopt, {}, true, false},
      {true, {dir / "latest.tamsel"}, true, false},
      {false, {}, false, false},
      {false, {dir / "latest.tamsel"}, false, true},
      {false, {dir / "gone.tamsel"}, false, false},
  };
  for (const auto& c : cases) {
    ManualClock clock;
    AppHandlerOptions options;
    options.clock = &clock;
    auto services = std::make_shared<RecordingServices>();
    options.services = services;
    AppHandler handler(settings::Settings{}, InstanceGuard{}, options);
    AppState app;
    app.settings.settings.show_home_on_startup = c.show_home;
    app.settings.settings.recent_files = c.recent;
    handler.hand_over(std::make_shared<FakeWindow>(), std::move(app), true);
    FakeLoop loop;
    handler.handle_about_to_wait(loop);
    handler.handle_about_to_wait(loop);
    EXPECT_EQ(handler.state()->shell.home_visible, c.home);
    EXPECT_EQ(services->recent_refreshes, c.home ? 1 : 0);
    EXPECT_EQ(handler.state()->pending_startup_document.has_value(), c.reopens);
  }
}

// Pen samples taken at about-to-wait reach the canvas tools in order, with
// the pressure curve applied and tilt kept; tools that follow only the latest
// position get the press, the newest move and the release.
TEST_F(HandlerLogicTest, PenSamplesReachTheCanvasInOrder) {
  using platform::PointerPhase;
  app().canvas.canvas_view_rect = {0.0f, 0.0f, 1000.0f, 800.0f};
  app().pen_pressure.curve = paint::PressureCurve::make_gamma(2.0f);
  const auto stroke = [&] {
    pen_->push(pen_contact(PointerPhase::press, 100));
    for (int i = 1; i <= 28; ++i) pen_->push(pen_contact(PointerPhase::move, 100 + i));
    pen_->push(pen_contact(PointerPhase::release, 129, 0.0f));
    handler_->handle_about_to_wait(loop_);
  };
  stroke();
  ASSERT_EQ(services_->presses.size(), 30u);
  for (std::size_t i = 0; i < 30; ++i) {
    const auto& p = services_->presses[i];
    EXPECT_TRUE(services_->pen_presses[i]);
    EXPECT_EQ(p.x, 100.0 + static_cast<double>(i)) << i;
    EXPECT_EQ(p.phase, i == 0 ? PointerPhase::press : i == 29 ? PointerPhase::release : PointerPhase::move);
    EXPECT_FLOAT_EQ(p.pressure, i == 29 ? 0.0f : 0.25f) << "gamma 2 of 0.5";
    EXPECT_EQ(p.tilt_x, 10.0f);
    EXPECT_EQ(p.tilt_y, -20.0f);
  }
  EXPECT_FALSE(handler_->pen_contact_open());

  services_->presses.clear();
  app().tools.active_tool = 12;  // the polygon selection needs only the latest position
  stroke();
  ASSERT_EQ(services_->presses.size(), 3u);
  EXPECT_EQ(services_->presses[1].x, 128.0);
  EXPECT_EQ(services_->presses[2].phase, PointerPhase::release);
}

// A pen that is down when a quit starts is ignored until it lifts, also after
// the quit is cancelled; the next contact reaches the canvas again.
TEST_F(HandlerLogicTest, PenDownDuringQuitIsIgnoredUntilItLifts) {
  using platform::PointerPhase;
  app().canvas.canvas_view_rect = {0.0f, 0.0f, 1000.0f, 800.0f};
  services_->ready_to_quit = false;
  app().quit.request = io::QuitRequest{};
  pen_->push(pen_contact(PointerPhase::press, 100));
  pen_->push(pen_contact(PointerPhase::move, 101));
  handler_->handle_about_to_wait(loop_);
  EXPECT_TRUE(handler_->pen_ignore_contact());
  app().quit.request.reset();
  pen_->push(pen_contact(PointerPhase::move, 102));
  handler_->handle_about_to_wait(loop_);
  EXPECT_TRUE(handler_->pen_ignore_contact());
  pen_->push(pen_contact(PointerPhase::move, 103));
  pen_->push(pen_contact(PointerPhase::release, 104, 0.0f));
  pen_->push(pen_contact(PointerPhase::press, 200));
  handler_->handle_about_to_wait(loop_);
  EXPECT_FALSE(handler_->pen_ignore_contact());
  ASSERT_EQ(services_->presses.size(), 1u);
  EXPECT_EQ(services_->presses[0].x, 200.0);
  EXPECT_TRUE(handler_->pen_contact_open());
}

}  // namespace
}  // namespace tamsel::app
