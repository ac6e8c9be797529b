#pragma once
// The application handler: owned by the event loop for the life of the
// process, on the main thread. It holds the pending settings until the first
// window, the single-instance guard, the windows, their redraw records and
// the application state, and routes every event of the loop.
//
// Pacing: the loop never polls. Input only marks a redraw as wanted; at most
// one redraw request per window is outstanding; a frame runs only on the
// main window's redraw; before each wait the handler computes the earliest
// deadline that is due (timers, redraw deadlines, pacing) and otherwise lets
// the loop sleep until the next event.
//
// Every entry first runs the graphics failure check; once graphics are
// stopped, entries do nothing further (the loop waits without a deadline and
// a close request shows the graphics-stopped dialog again).

#include <any>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/graphics_failure_host.h"
#include "app/handler_services.h"
#include "app/redraw_schedule.h"
#include "app/single_instance.h"
#include "app/touch_color_pick.h"
#include "app/touch_gestures.h"
#include "app/window_redraw.h"
#include "common/clock.h"
#include "platform/event_loop.h"
#include "platform/file_drop.h"
#include "platform/mouse_pointer.h"
#include "platform/pen_input.h"
#include "render/graphics_checks.h"
#include "settings/settings.h"

namespace tamsel::app {

class PopoutPresenter;
class PopoutWindow;
struct ReferencePopout;

// What the handler asks of one of its windows.
class HandlerWindow : public RedrawWindow {
 public:
  virtual std::uint32_t id() const = 0;
  // Un-minimises the window and gives it the focus.
  virtual void raise() = 0;
  virtual bool has_focus() const = 0;
  virtual void request_attention() = 0;
};

// Sent through the loop by the start-up build when the renderer's resources are ready.
struct StartupBuildReady {};

struct AppHandlerOptions {
  const Clock* clock = &system_clock();
  // The process arguments after the program path.
  std::vector<std::string> arguments;
  std::shared_ptr<HandlerServices> services;
  // The pen reader; none: the X input reader, attached on the first resume.
  std::shared_ptr<platform::PenInputSource> pen_source;
};

class AppHandler final : public platform::ApplicationHandler {
 public:
  AppHandler(settings::Settings settings, InstanceGuard guard, AppHandlerOptions options = {});
  ~AppHandler() override;
  AppHandler(const AppHandler&) = delete;
  AppHandler& operator=(const AppHandler&) = delete;

  // ---- the loop's entries
  void resumed(platform::EventLoop& loop) override;
  void suspended(platform::EventLoop& loop) override { handle_suspended(loop); }
  void memory_warning(platform::EventLoop& loop) override;
  void window_event(platform::EventLoop& loop, const platform::WindowEvent& event) override {
    handle_window_event(loop, event);
  }
  void user_event(platform::EventLoop& loop, std::any event) override { handle_user_event(loop, event); }
  void new_events(platform::EventLoop& loop) override { handle_new_events(loop); }
  void about_to_wait(platform::EventLoop& loop) override {
    open_requested_popout(loop);
    handle_about_to_wait(loop);
  }

  // ---- the same over any loop
  void handle_window_event(platform::LoopControl& loop, const platform::WindowEvent& event);
  void handle_user_event(platform::LoopControl& loop, const std::any& event);
  void handle_new_events(platform::LoopControl& loop);
  void handle_about_to_wait(platform::LoopControl& loop);
  void handle_suspended(platform::LoopControl& loop);

  // The end of the first resume: the main window and the state are handed
  // to the handler and the first redraw is requested. `start_choice` asks the
  // first idle moment to show the home screen or reopen the latest document.
  void hand_over(std::shared_ptr<HandlerWindow> window, AppState state, bool start_choice = false);
  // The reference pop-out window on `window`, drawn by `presenter` (tests
  // give fakes); the board moves there from the Reference panel.
  void open_reference_popout(std::shared_ptr<PopoutWindow> window, std::unique_ptr<PopoutPresenter> presenter);
  // A real pop-out window, when the state asks for one; a window that cannot
  // be made leaves the board in the panel with a notice.
  void open_requested_popout(platform::EventLoop& loop);
  // Acts on one request: open (a new window through `loop`; nothing without
  // one or when the window exists), bring to front, or close.
  void apply_reference_window_request(const ReferenceWindowRequest& request, platform::EventLoop* loop);
  // Blocks until the start-up build of the first resume is done and
  // completes the first window (what its ready event does in the loop).
  void finish_startup_now(platform::LoopControl& loop);

  // ---- state, for the frame and for tests
  const std::deque<OpenRequest>& pending_opens() const { return pending_opens_; }
  const std::optional<AppState>& state() const { return state_; }
  std::optional<AppState>& state() { return state_; }
  const platform::Window& window() const { return window_; }
  const RedrawRecord& main_redraw() const { return main_record_; }
  const RedrawRecord& popout_redraw() const { return popout_record_; }
  RedrawRecord& main_redraw() { return main_record_; }
  RedrawRecord& popout_redraw() { return popout_record_; }
  const std::optional<Instant>& wake_deadline() const { return wake_deadline_; }
  const ReferencePopout* popout() const { return popout_.get(); }
  const render::GraphicsFailureChecker& graphics_failures() const { return graphics_checker_; }
  bool space_held() const { return space_held_; }
  bool pan_drag() const { return pan_drag_; }
  bool zoom_drag() const { return zoom_drag_; }
  bool start_choice_pending() const { return start_choice_pending_; }
  bool pen_contact_open() const { return pen_contact_open_; }
  bool pen_ignore_contact() const { return pen_ignore_contact_; }
  const std::shared_ptr<platform::PenInputSource>& pen_source() const { return pen_source_; }
  bool starting() const { return build_ != nullptr; }

  // The inbox that the main window's drop target fills.
  void set_drop_inbox(std::shared_ptr<platform::SharedDropState> inbox) { drops_ = std::move(inbox); }
  // Takes the dropped files: images over the Reference panel join the board,
  // other files are opened (at once when idle, else queued).
  void poll_dropped_files();
  // Applies an open at once when the application is idle, else queues it
  // behind the ones already waiting.
  void submit_open_request(OpenRequest request);

  // True while input is ignored because a quit waits for background work;
  // the first call of a hold ends every pointer interaction and held key.
  bool block_input_during_quit_hold();
  // A main-window event while a Book export runs: keeps the cursor and the
  // modifiers current and drops everything else of it.
  void absorb_input_during_book_export(const platform::WindowEvent& event);
  // Focus lost or suspended: every pointer interaction is finished as if
  // the pen had lifted.
  void end_pointer_interactions();
  bool quit_input_blocked() const { return quit_input_blocked_; }

  // ---- touch (app_touch_input.cpp)
  // Clears the long press; ends a pick it had opened (a second finger, the
  // pen or the mouse taking over, a memory warning).
  void cancel_touch_long_press();
  // Forgets every touch in contact and the long press and ends the pick
  // session (interruptions: focus, resize, close, suspension, stopped graphics).
  void end_touch_and_pick_state();
  const TouchGestures& touch_gestures() const { return touch_gestures_; }
  const TouchPickState& touch_pick() const { return touch_pick_; }
  // The touch whose events are the GUI's pointer, while one is down.
  const std::optional<std::uint64_t>& gui_touch() const { return gui_touch_; }

  // True when graphics are stopped (already, or by this check).
  bool check_graphics_failures();
  // The timer step: due repaint deadlines, due timed work, a pending quit.
  void run_new_events_timers(platform::LoopControl& loop);

 private:
  struct StartupBuild;

  AppGraphicsFailureHost failure_host();
  bool quit_in_progress() const;
  void cancel_pending_quit();
  void finish_quit(platform::LoopControl& loop);
  Instant now() const { return clock_->now(); }
  void redraw_main();
  void issue_main();

  // Part of the first resume that follows the start-up build.
  void complete_first_window(platform::LoopControl& loop);
  // A quit during start-up: the build stops at its next pipeline.
  void cancel_startup_build();

  // Window events of the reference pop-out window.
  void popout_window_event(const platform::WindowEvent& event, bool quitting);
  void close_popout();
  // The open failed: the board stays in the panel, with the notice.
  void fail_reference_window(const std::string& detail);
  void popout_drop(const std::string& path);
  void draw_popout();
  void popout_other_event(const platform::WindowEvent& event);
  void redraw_popout();
  void issue_popout();
  // The pop-out's place and size into the settings (not while minimised).
  void remember_popout_geometry();

  // Window events of the main window.
  void main_window_event(platform::LoopControl& loop, const platform::WindowEvent& event, bool quitting);
  void close_requested(platform::LoopControl& loop);
  void redraw_requested(platform::LoopControl& loop);
  void key_input(const platform::WindowEvent& event, bool consumed);
  void modifiers_changed(std::uint32_t modifiers);
  void cursor_moved(const platform::WindowEvent& event, bool consumed);
  void mouse_input(const platform::WindowEvent& event, bool consumed);
  void mouse_wheel(const platform::WindowEvent& event, bool consumed);
  void reset_input_for_modal();
  // Clears the pointer buttons and drags and the canvas pointer state.
  void reset_pointer_state();
  // Pen samples, drained when the loop is about to wait; dropped when the
  // pen's contact can no longer be trusted (focus lost, pointer left).
  void handle_pen_samples();
  void discard_pen_samples();
  void deliver_pen_sample(const platform::PenSample& sample);
  void apply_start_choice();
  void run_idle_opens();
  // Idle for opens: no interaction, dialog or Book export in progress.
  bool idle_for_opens() const;
  void apply_open_request(OpenRequest request);
  void set_control_flow(platform::LoopControl& loop);

  // Touch: the GUI's share, the canvas's (gestures and the long press), the
  // long press's timer and the pick's services over the state.
  bool touch_to_gui(const platform::WindowEvent& event);
  void touch_input(const platform::WindowEvent& event);
  bool touch_on_canvas(TouchPoint at);
  void apply_touch_view_change(const GestureChange& change);
  std::optional<Duration> touch_long_press_wait() const;
  void fire_due_touch_long_press();
  bool touch_pick_event(const TouchPickEvent& event);
  TouchPickServices touch_pick_services();
  bool touch_long_press_allowed(TouchPoint at);
  std::optional<std::array<std::uint32_t, 2>> touch_canvas_pixel(TouchPoint at) const;
  bool pick_color_under_touch(TouchPoint at);
  void apply_touch_picked(settings::RgbColor colour);
  // Drops the touch tracking of the gestures and the GUI's touch.
  void reset_touch_tracking();

  const Clock* clock_;
  std::vector<std::string> arguments_;
  std::shared_ptr<HandlerServices> services_;
  std::shared_ptr<platform::PenInputSource> pen_source_;
  std::optional<settings::Settings> pending_settings_;
  InstanceGuard guard_;
  // Made before the window so the device callbacks can record into it.
  std::shared_ptr<gpu::GraphicsErrorState> graphics_errors_ = std::make_shared<gpu::GraphicsErrorState>();
  render::GraphicsFailureChecker graphics_checker_{graphics_errors_};
  bool quit_after_graphics_stop_ = false;
  platform::Window window_;
  std::shared_ptr<WindowRedrawTarget> main_redraw_target_;
  std::shared_ptr<HandlerWindow> main_window_;
  std::optional<AppState> state_;
  std::deque<OpenRequest> pending_opens_;
  // When background work next needs the loop (kept by the wake interval).
  std::optional<Instant> wake_deadline_;
  std::unique_ptr<StartupBuild> build_;
  RedrawRecord main_record_;
  RedrawRecord popout_record_;
  std::unique_ptr<ReferencePopout> popout_;
  // The pop-out reopened at start: the main window comes to the front after it.
  bool raise_main_after_popout_ = false;

  // File drops on the main window.
  std::shared_ptr<platform::SharedDropState> drops_;
  std::optional<platform::FileDropTarget> drop_target_;

  // Input state.
  platform::MousePenState mouse_;
  bool pen_contact_open_ = false;
  bool pen_ignore_contact_ = false;
  std::uint32_t modifiers_ = 0;
  bool space_held_ = false;
  bool pan_drag_ = false;
  bool zoom_drag_ = false;
  bool mouse_stroke_active_ = false;
  platform::MouseButton pan_button_ = platform::MouseButton::middle;
  std::uint16_t pan_button_extra_ = 0;
  double cursor_x_ = 0.0, cursor_y_ = 0.0;
  double zoom_anchor_x_ = 0.0, zoom_anchor_y_ = 0.0;
  bool start_choice_pending_ = false;
  bool quit_input_blocked_ = false;
  TouchGestures touch_gestures_;
  TouchPickState touch_pick_;
  std::optional<std::uint64_t> gui_touch_;
  // The tool gradient when the pick session opened: saved at its end when a pick changed it.
  std::optional<settings::ToolGradient> gradient_at_pick_;
};

// The inner size of the main window from the settings: both stored values,
// each raised to at least 640 by 480, logical or physical as stored; else
// 1280 by 800 logical.
struct MainWindowSize {
  std::uint32_t width = 1280;
  std::uint32_t height = 800;
  bool logical = true;
  friend bool operator==(const MainWindowSize&, const MainWindowSize&) = default;
};
MainWindowSize main_window_size(const settings::Settings* settings);

// The first argument naming an existing entry that is neither a folder nor a
// symbolic link and lies outside the autosave folder.
std::optional<std::string> startup_file_argument(const std::vector<std::string>& arguments,
                                                 const HandlerServices& services);

// The key chord of the shortcut table.
std::uint32_t key_chord(platform::KeyCode key, bool alt, bool shift, bool ctrl);

}  // namespace tamsel::app
