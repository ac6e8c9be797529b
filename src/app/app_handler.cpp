#include "app/app_handler.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <system_error>
#include <utility>

#include "app/dropped_files.h"
#include "app/app_pen_host.h"
#include "app/frame.h"
#include "app/interface_scale.h"
#include "app/keys_shortcuts.h"
#include "app/memory_release.h"
#include "app/new_events_timers.h"
#include "app/pointer_hover.h"
#include "app/quit_completion.h"
#include "app/reference_popout.h"
#include "common/clock.h"

namespace tamsel::app {

namespace {

namespace fs = std::filesystem;
using platform::WindowEventKind;
using std::chrono::milliseconds;

// A regular file (a folder, or a link to elsewhere, does not count).
bool names_regular_file(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  return !ec && fs::is_regular_file(status);
}

// Event classes that a modal dialog keeps from the canvas.
bool has_modal_class(WindowEventKind kind) {
  switch (kind) {
    case WindowEventKind::key_input:
    case WindowEventKind::modifiers_changed:
    case WindowEventKind::cursor_moved:
    case WindowEventKind::mouse_input:
    case WindowEventKind::mouse_wheel:
    case WindowEventKind::touch:
      return true;
    default:
      return false;
  }
}

// Input of the user, which a quit hold and a Book export keep from the window.
bool is_user_input(WindowEventKind kind) { return has_modal_class(kind) || kind == WindowEventKind::text_input; }
// Tools that take every pen sample; the others only need the latest position.
bool tool_takes_every_sample(commands::ToolId tool) {
  // Brush, ink pen, pencil, airbrush, Smudge, Blur, Clone, Heal, Liquefy. The
  // Eraser too: it paints pixels (erasing vector brush strokes, which would
  // allow thinning, comes with vector layers).
  return tool <= 8 || tool == 26;
}

// Keeps every sample but the moves older than the newest move.
std::vector<platform::PenSample> thin_pen_samples(std::span<const platform::PenSample> samples) {
  std::vector<platform::PenSample> kept;
  bool newest_move_seen = false;
  for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
    if (it->phase == platform::PointerPhase::move) {
      if (newest_move_seen) continue;
      newest_move_seen = true;
    }
    kept.push_back(*it);
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

// The events that still reach the window while a quit is under way.
bool passes_while_quitting(WindowEventKind kind) {
  return kind == WindowEventKind::resized || kind == WindowEventKind::moved ||
         kind == WindowEventKind::scale_factor_changed || kind == WindowEventKind::redraw_requested;
}

}  // namespace

std::uint32_t key_chord(platform::KeyCode key, bool alt, bool shift, bool ctrl) {
  return (key << 24) + (static_cast<std::uint32_t>(alt) << 16) + (static_cast<std::uint32_t>(shift) << 8) +
         static_cast<std::uint32_t>(ctrl);
}

AppGraphicsFailureHost AppHandler::failure_host() {
  GraphicsFailureTargets t;
  t.state = state_ ? &*state_ : nullptr;
  t.main_window = window_.native();
  t.main_redraw = main_redraw_target_.get();
  t.checker = &graphics_checker_;
  t.quit_after_graphics_stop = &quit_after_graphics_stop_;
  return AppGraphicsFailureHost(t);
}

bool AppHandler::check_graphics_failures() {
  AppGraphicsFailureHost host = failure_host();
  const bool stopped_before = graphics_checker_.graphics_stopped().has_value();
  if (!graphics_checker_.check_graphics_failures(host)) return false;
  // Stopped graphics end every touch and the pick it held.
  if (!stopped_before) {
    end_touch_and_pick_state();
    reset_touch_tracking();
  }
  return true;
}

bool AppHandler::quit_in_progress() const { return state_ && state_->quit.request.has_value(); }

void AppHandler::cancel_pending_quit() {
  if (!state_) return;
  // The quit flow's queued saves and prompts are dropped with it when it lands.
  io::cancel_quit(state_->quit);
}

void AppHandler::finish_quit(platform::LoopControl& loop) {
  remember_popout_geometry();
  switch (finish_quit_step(state_ ? &*state_ : nullptr, services_->quit_host(), now())) {
    case QuitStep::exit:
      cancel_startup_build();
      loop.exit(0);
      break;
    case QuitStep::redraw:
      redraw_main();
      break;
    case QuitStep::waiting:
      break;
  }
}

void AppHandler::run_new_events_timers(platform::LoopControl& loop) {
  RedrawRecord* records[] = {&main_record_, &popout_record_};
  wake_due_redraws(records, now());
  issue_main();
  issue_popout();
  fire_due_touch_long_press();
  const Instant t = now();
  TimerWaits timers = state_ ? state_timer_waits(*state_, t) : TimerWaits{};
  timers.background = background_work_wake_interval(wake_deadline_, state_ ? &*state_ : nullptr, t);
  timers.touch = touch_long_press_wait();
  const bool due = timed_work_due(timers);
  bool wake_passed = false;
  if (wake_deadline_ && t >= *wake_deadline_) {
    wake_deadline_.reset();
    wake_passed = true;
  }
  if (!state_ || !due || !services_->run_due_timers(*state_, wake_passed)) return;
  mark_redraw_wanted(main_record_);
  issue_main();
  if (pending_opens_.empty() && state_ && quit_can_progress(*state_)) finish_quit(loop);
}

void AppHandler::redraw_main() { request_window_redraw(main_record_, main_window_.get(), now()); }

void AppHandler::issue_main() { issue_redraw(main_record_, main_window_.get(), now()); }

void AppHandler::hand_over(std::shared_ptr<HandlerWindow> window, AppState state, bool start_choice) {
  start_choice_pending_ = start_choice;
  main_window_ = std::move(window);
  state_.emplace(std::move(state));
  main_record_.reset(true);
  main_record_.enabled = true;
  issue_main();
}

void AppHandler::memory_warning(platform::EventLoop&) {
  cancel_touch_long_press();
  release_graphics_memory(state_ ? &*state_ : nullptr, kOsMemoryWarning);
  // The released pages come back on demand when the canvas is drawn again.
  redraw_main();
}

// ---- user events

void AppHandler::handle_user_event(platform::LoopControl& loop, const std::any& event) {
  if (std::any_cast<StartupBuildReady>(&event)) {
    complete_first_window(loop);
    return;
  }
  const auto* request = std::any_cast<InstanceRequest>(&event);
  if (!request) return;
  if (check_graphics_failures()) return;
  // A second launch keeps the application running.
  if (quit_in_progress()) cancel_pending_quit();
  poll_dropped_files();
  if (const auto* open = std::get_if<OpenFileRequest>(request)) {
    const fs::path path(open->path);
    if (names_regular_file(path) && !services_->is_inside_autosave_dir(path)) {
      start_choice_pending_ = false;
      submit_open_request(OpenRequest{OpenRequest::Kind::forwarded, {path}});
    }
  }
  if (main_window_) {
    main_window_->raise();
    if (!main_window_->has_focus()) main_window_->request_attention();
  }
  redraw_main();
}

// ---- new events, about to wait, suspended

void AppHandler::handle_new_events(platform::LoopControl& loop) {
  if (check_graphics_failures()) return;
  block_input_during_quit_hold();
  run_new_events_timers(loop);
}

void AppHandler::apply_start_choice() {
  if (!start_choice_pending_) return;
  start_choice_pending_ = false;
  if (!state_) return;
  const settings::Settings& s = state_->settings.settings;
  if (s.show_home_on_startup.value_or(true)) {
    state_->shell.home_visible = true;
    services_->load_home_screen(*state_);
    redraw_main();
    return;
  }
  if (!s.recent_files.empty()) {
    std::error_code ec;
    const fs::path& first = s.recent_files.front();
    const bool readable = fs::exists(first, ec) && !ec;
    if (readable) state_->pending_startup_document = PendingStartupDocument{first, 0};
    redraw_main();
  }
}

bool AppHandler::idle_for_opens() const {
  return state_ && services_->is_interaction_idle(*state_) && !state_->shell.modal_dialog &&
         !state_->background.book_export_running();
}

void AppHandler::apply_open_request(OpenRequest request) {
  if (!state_) return;
  if (request.kind == OpenRequest::Kind::references) {
    for (const fs::path& path : request.paths) services_->import_reference_image(*state_, path);
    return;
  }
  // Opening a file means the user works on: a quit in progress ends.
  cancel_pending_quit();
  services_->run_open_request(*state_, request);
}

void AppHandler::submit_open_request(OpenRequest request) {
  if (idle_for_opens() && pending_opens_.empty()) {
    apply_open_request(std::move(request));
  } else {
    pending_opens_.push_back(std::move(request));
  }
}

void AppHandler::run_idle_opens() {
  bool ran = false;
  while (idle_for_opens() && !pending_opens_.empty()) {
    OpenRequest r = std::move(pending_opens_.front());
    pending_opens_.pop_front();
    apply_open_request(std::move(r));
    ran = true;
  }
  if (ran) redraw_main();
}

void AppHandler::poll_dropped_files() {
  if (!drops_) return;
  std::vector<platform::PendingDrop> drops = drops_->take_pending_drops();
  const std::optional<platform::DropHover> hover = drops_->hover();
  if (state_) {
    const DropTargets targets = drop_targets_of(*state_);
    const bool busy = state_->background.book_export_running();
    const bool inside = !busy && hover && targets.document_open && over_reference_panel(targets, hover->x, hover->y);
    if (!popout_) state_->shell.reference.drop_highlight = inside;
  }
  for (const platform::PendingDrop& drop : drops) {
    if (drop.paths.empty()) break;
    // Without a state nothing lies over the Reference panel: every path waits to be opened.
    DroppedFileRoutes routes = route_dropped_files(drop, state_ ? drop_targets_of(*state_) : DropTargets{});
    if (!routes.reference_images.empty()) {
      OpenRequest images{OpenRequest::Kind::references, std::move(routes.reference_images)};
      if (state_->background.book_export_running()) {
        pending_opens_.push_back(std::move(images));
      } else {
        apply_open_request(std::move(images));
      }
    }
    for (fs::path& path : routes.documents) {
      // A recovery file is the start-up's to offer, never a drop's to open.
      if (!names_regular_file(path) || services_->is_inside_autosave_dir(path)) continue;
      submit_open_request(OpenRequest{OpenRequest::Kind::dropped, {std::move(path)}});
    }
  }
  if (!drops.empty()) {
    start_choice_pending_ = false;
    redraw_main();
  }
}

void AppHandler::handle_about_to_wait(platform::LoopControl& loop) {
  if (check_graphics_failures()) {
    if (quit_after_graphics_stop_) loop.exit();  // chosen in the stopped dialog
    else loop.set_wait();
    return;
  }
  bool quitting = quit_in_progress();
  if (quitting && !pending_opens_.empty()) {
    cancel_pending_quit();
    quitting = false;
  }
  if (!quitting) {
    poll_dropped_files();
    apply_start_choice();
    run_idle_opens();
  }
  if (state_) {
    // The next autosave tick: the frame that the timer's redraw runs takes it.
    const auto wait = next_autosave_wakeup(*state_);
    state_->timers.next_autosave = wait ? checked_add(now(), *wait) : std::nullopt;
  }
  run_new_events_timers(loop);
  // Pacing: a request the window system has not answered in 20 ms is repeated.
  RedrawRecord* records[] = {&main_record_, &popout_record_};
  expire_unanswered_requests(records, now());
  issue_main();
  set_control_flow(loop);
  handle_pen_samples();
}

void AppHandler::discard_pen_samples() {
  if (pen_source_) (void)pen_source_->take_pen_samples();
}

void AppHandler::deliver_pen_sample(const platform::PenSample& sample) {
  if (!state_) return;
  AppPenInputHost host(*state_, *services_, [this] { redraw_main(); });
  handle_pointer_input(state_->input.pen, host, sample);
}

void AppHandler::handle_pen_samples() {
  std::vector<platform::PenSample> samples;
  if (pen_source_) samples = pen_source_->take_pen_samples();
  using platform::PointerPhase;
  const auto is_contact = [](const platform::PenSample& s) { return !s.hover; };
  // A pen on the surface takes over from a finger resting on the canvas, even
  // while its contact is being ignored.
  if (std::any_of(samples.begin(), samples.end(),
                  [&](const platform::PenSample& s) { return is_contact(s) && s.phase != PointerPhase::release; })) {
    cancel_touch_long_press();
  }
  if (quit_in_progress()) {
    // A pen that is down when a quit starts is ignored until it lifts.
    if (!samples.empty()) {
      const platform::PenSample& last = samples.back();
      pen_ignore_contact_ = is_contact(last) && last.phase != PointerPhase::release;
    } else if (pen_contact_open_) {
      pen_ignore_contact_ = true;
    }
    pen_contact_open_ = false;
    return;
  }
  std::size_t first = 0;
  if (pen_ignore_contact_) {
    if (samples.empty()) {
      pen_contact_open_ = false;
      return;
    }
    bool released = false;
    while (first < samples.size() && is_contact(samples[first]) && samples[first].phase != PointerPhase::press) {
      released = released || samples[first].phase == PointerPhase::release;
      ++first;
    }
    if (first == samples.size()) {
      pen_ignore_contact_ = !released;
      pen_contact_open_ = false;
      return;
    }
    pen_ignore_contact_ = false;
  }
  const std::span<const platform::PenSample> rest(samples.data() + first, samples.size() - first);
  if (rest.empty()) return;
  bool contact = false, contact_down = false;
  for (const platform::PenSample& s : rest) {
    if (!is_contact(s)) continue;
    contact = true;
    pen_contact_open_ = s.phase != PointerPhase::release;
    contact_down = contact_down || s.phase != PointerPhase::release;
  }
  if (contact_down && mouse_stroke_active_) {
    mouse_stroke_active_ = false;
    if (state_) services_->request_stroke_finish(*state_);
  }
  if (!state_) return;
  if (contact) state_->input.tool_input_mark = false;
  const bool thin = !state_->shell.modal_dialog && rest.size() > 1 && !tool_takes_every_sample(state_->tools.active_tool);
  if (thin) {
    for (const platform::PenSample& s : thin_pen_samples(rest)) deliver_pen_sample(s);
  } else {
    for (const platform::PenSample& s : rest) deliver_pen_sample(s);
  }
  if (contact) redraw_main();
}

void AppHandler::set_control_flow(platform::LoopControl& loop) {
  const Instant t = now();
  TimerWaits timers;
  if (state_) {
    const AppState& app = *state_;
    AnimationWaits waits;
    if (app.documents.document_open && app.timers.selection_present && app.timers.outline_last_step) {
      waits.outline = after(milliseconds(66), *app.timers.outline_last_step, t);
    }
    const bool playing = app.playback.timeline.playing && !playback_blocked(app) && !app.shell.modal_dialog;
    if (playing) {
      const Duration frame = std::chrono::duration_cast<Duration>(
          std::chrono::duration<double>(1.0 / std::max<std::uint32_t>(app.playback.timeline.fps, 1)));
      waits.playback = app.playback.anchor ? after(frame, *app.playback.anchor, t) : Duration::zero();
    }
    if (app.timers.stroke_commit_deadline) waits.commit = milliseconds(8);
    if (app.shell.workspace_mode == ui::WorkspaceMode::animation && app.playback.timeline.frame_count >= 2) {
      if (app.timers.timeline_thumbnails_pending && app.timers.timeline_thumbnails_mark) {
        waits.thumbnails = after(milliseconds(300), *app.timers.timeline_thumbnails_mark, t);
      }
      if (app.timers.frame_thumbnails_pending && app.timers.frame_thumbnails_visible &&
          app.timers.frame_thumbnails_mark) {
        const Duration w = after(milliseconds(200), *app.timers.frame_thumbnails_mark, t);
        if (!waits.thumbnails || w < *waits.thumbnails) waits.thumbnails = w;
      }
    }
    apply_animation_deadline(main_record_, waits, t);
    timers = state_timer_waits(app, t);
    timers.background = background_work_wake_interval(wake_deadline_, &app, t);
  } else {
    main_record_.timer_at.reset();
  }
  timers.touch = touch_long_press_wait();
  issue_main();
  const RedrawRecord* records[] = {&main_record_, &popout_record_};
  const std::optional<Duration> wait = compute_wait(timers, records, t);
  if (!wait) {
    loop.set_wait();
  } else if (const auto deadline = checked_add(t, *wait)) {
    loop.set_wait_until(*deadline);
  } else {
    loop.set_wait();
  }
}

void AppHandler::handle_suspended(platform::LoopControl&) {
  for (RedrawRecord* r : {&main_record_, &popout_record_}) {
    if (r->enabled) r->reset(true);
  }
  space_held_ = false;
  discard_pen_samples();
  end_touch_and_pick_state();
  reset_touch_tracking();
  end_pointer_interactions();
  // The GUI's device resources go; they are made again for the next frame
  // (the surface is reconfigured on the next resume).
  if (state_ && state_->services.ui_pass) state_->services.ui_pass->release_gpu_resources();
}

// ---- window events

void AppHandler::handle_window_event(platform::LoopControl& loop, const platform::WindowEvent& event) {
  const bool stopped_before = graphics_checker_.graphics_stopped().has_value();
  if (check_graphics_failures()) {
    if (stopped_before && event.kind == WindowEventKind::close_requested) {
      failure_host().show_graphics_stopped_dialog();
    }
    if (quit_after_graphics_stop_) loop.exit();
    return;
  }
  const bool quitting = quit_in_progress();
  // The system's quit request (window 0) is the main window's close request;
  // before the first window exists it ends the start-up at once.
  if (event.window == 0 && event.kind == WindowEventKind::close_requested) {
    if (!main_window_) {
      finish_quit(loop);
      return;
    }
    platform::WindowEvent close = event;
    close.window = main_window_->id();
    main_window_event(loop, close, quitting);
    return;
  }
  if (popout_ && event.window == popout_->window->id()) {
    if (is_user_input(event.kind) && block_input_during_quit_hold()) return;
    popout_window_event(event, quitting);
    return;
  }
  // Drops on the main window reach the application through the drop target.
  if (drop_target_ && drop_target_->handle_window_event(event)) return;
  if (main_window_ && event.window == main_window_->id()) {
    main_window_event(loop, event, quitting);
  } else if (!main_window_ && window_ && event.window == window_.id() &&
             event.kind == WindowEventKind::close_requested) {
    // Closed while it still starts: nothing to save or ask.
    finish_quit(loop);
  }
}

void AppHandler::main_window_event(platform::LoopControl& loop, const platform::WindowEvent& event,
                                   bool quitting) {
  const WindowEventKind kind = event.kind;
  if (kind == WindowEventKind::occluded) {
    const bool visible = !event.occluded;
    if (visible != main_record_.enabled) {
      main_record_.reset(true);
      main_record_.enabled = visible;
      if (visible) issue_main();
    }
  } else if (kind != WindowEventKind::redraw_requested) {
    mark_redraw_wanted(main_record_);
  }
  if (is_user_input(kind) && block_input_during_quit_hold()) return;
  if (state_ && state_->background.book_export_running()) {
    absorb_input_during_book_export(event);
    if (is_user_input(kind)) return;
  }

  if (quitting && !passes_while_quitting(kind)) {
    if (kind == WindowEventKind::touch) {
      // The canvas takes no touch while quitting; the GUI's pointer goes on.
      end_touch_and_pick_state();
      touch_gestures_.clear();
      if (touch_to_gui(event)) issue_main();
    } else if (state_) {
      const GuiEventResponse r = services_->gui_window_event(*state_, event);
      if (r.consumed || r.repaint) issue_main();
    }
    return;
  }
  if (!quitting) poll_dropped_files();

  // A pen contact whose events come as the window layer's pointer events.
  if (pen_contact_open_ && !pan_drag_ && !zoom_drag_) {
    const bool release = kind == WindowEventKind::mouse_input && !event.pressed &&
                         event.button == platform::MouseButton::left;
    if (kind == WindowEventKind::cursor_moved || release) {
      if (kind == WindowEventKind::cursor_moved) {
        cursor_x_ = event.x;
        cursor_y_ = event.y;
      } else {
        pen_contact_open_ = false;
      }
      if (state_) {
        state_->input.tool_input_mark = false;
        platform::PenSample s;
        s.x = cursor_x_;
        s.y = cursor_y_;
        s.time = seconds_since_start();
        s.phase = release ? platform::PointerPhase::release : platform::PointerPhase::move;
        deliver_pen_sample(s);
      }
      redraw_main();
      return;
    }
  }

  bool consumed = false;
  // A touch goes to the GUI as a pointer only when it began over the GUI.
  if (kind == WindowEventKind::touch && touch_to_gui(event)) {
    issue_main();
    return;
  }
  if (kind != WindowEventKind::redraw_requested && kind != WindowEventKind::touch && state_) {
    const GuiEventResponse r = services_->gui_window_event(*state_, event);
    consumed = r.consumed;
    if (r.consumed || r.repaint) issue_main();
  }
  if (state_ && state_->shell.modal_dialog) {
    reset_input_for_modal();
    if (has_modal_class(kind)) {
      issue_main();
      return;
    }
  }
  if (state_ && kind != WindowEventKind::redraw_requested) state_->input.tool_input_mark = false;

  switch (kind) {
    case WindowEventKind::resized:
      end_touch_and_pick_state();
      if (state_) {
        services_->resize_canvas_viewport(*state_, static_cast<std::uint32_t>(std::max(event.width, 0)),
                                          static_cast<std::uint32_t>(std::max(event.height, 0)));
      }
      redraw_main();
      break;
    case WindowEventKind::close_requested:
      close_requested(loop);
      break;
    case WindowEventKind::scale_factor_changed:
      if (state_) state_->window_scale = event.scale;
      redraw_main();
      break;
    case WindowEventKind::unfocused:
      end_touch_and_pick_state();
      reset_touch_tracking();
      space_held_ = false;
      discard_pen_samples();
      if (state_) state_->input.control_held = false;
      end_pointer_interactions();
      break;
    case WindowEventKind::touch:
      touch_input(event);
      break;
    case WindowEventKind::key_input:
      key_input(event, consumed);
      break;
    case WindowEventKind::modifiers_changed:
      modifiers_changed(event.modifiers);
      break;
    case WindowEventKind::cursor_moved:
      cursor_moved(event, consumed);
      break;
    case WindowEventKind::cursor_left:
      discard_pen_samples();
      redraw_main();
      break;
    case WindowEventKind::mouse_wheel:
      mouse_wheel(event, consumed);
      break;
    case WindowEventKind::mouse_input:
      mouse_input(event, consumed);
      break;
    case WindowEventKind::redraw_requested:
      redraw_requested(loop);
      break;
    default:
      break;
  }
}

void AppHandler::close_requested(platform::LoopControl& loop) {
  end_touch_and_pick_state();
  const bool ready = state_ ? services_->check_ready_to_quit(*state_) : true;
  if (ready && pending_opens_.empty()) {
    if (state_ && !state_->quit.request) state_->quit.request.emplace();
    finish_quit(loop);
  } else {
    redraw_main();
  }
}

void AppHandler::redraw_requested(platform::LoopControl& loop) {
  if (!answer_redraw(main_record_) || !state_) return;
  const FrameOutcome outcome = step_playback_and_update_frame(*state_, space_held_, pan_drag_, zoom_drag_);
  if (state_->shell.modal_dialog) reset_input_for_modal();
  const RepaintRequest request{outcome.repaint_after, static_cast<std::uint8_t>(outcome.code)};
  if (outcome.repaint_after || request.hold_reason != 0) {
    schedule_repaint(main_record_, now(), request);
    issue_main();
  }
  if (std::exchange(state_->frame.fullscreen_toggle_requested, false)) toggle_fullscreen(window_);
  if (std::exchange(state_->frame.redraw_requested, false)) redraw_main();
  const bool quit_ready = state_->quit.request ? state_->quit.request->ready : state_->quit.quit_after_save_confirmed;
  if (pending_opens_.empty() && quit_ready) finish_quit(loop);
}

void AppHandler::reset_input_for_modal() {
  // A dialog keeps every finger from the canvas; the GUI's own touch goes on.
  touch_gestures_.clear();
  space_held_ = false;
  pan_drag_ = false;
  zoom_drag_ = false;
  mouse_stroke_active_ = false;
}

void AppHandler::key_input(const platform::WindowEvent& event, bool consumed) {
  const platform::KeyInput& k = event.key;
  if (k.code == platform::key::space && (!state_ || !state_->shell.shortcut_capture_active)) {
    space_held_ = k.pressed && !consumed;
    return;
  }
  if (k.code == platform::key::alt_left || k.code == platform::key::alt_right) {
    if (state_) {
      state_->input.alt_held = k.pressed;
      redraw_main();
    }
    return;
  }
  if (!k.pressed) return;
  if (!state_) return;
  AppState& app = *state_;
  const bool to_canvas = keys_reach_canvas(app);
  if (k.code == platform::key::caps_lock && to_canvas) {
    app.input.cursor_style_toggled = !app.input.cursor_style_toggled;
    redraw_main();
    return;
  }
  if (k.repeat) return;
  const bool ctrl = (modifiers_ & platform::kModControl) != 0;
  const bool shift = (modifiers_ & platform::kModShift) != 0;
  const bool alt = (modifiers_ & platform::kModAlt) != 0;
  const bool known = k.code != platform::key::unknown;
  // While a shortcut is being recorded every key goes to the recorder.
  if (app.shortcut_capture_target) {
    if (capture_shortcut_key(app, platform::physical_key_from_scancode(k.code), ctrl, shift, alt)) redraw_main();
    return;
  }
  if (k.code == platform::key::escape && app.shell.gui_popup_open) {
    redraw_main();
    return;
  }
  const bool dialog_open = app.shell.modal_dialog.has_value();
  if (!consumed && !app.shell.home_visible && !app.shell.overview && !dialog_open && known &&
      services_->has_pending_canvas_edit(app)) {
    if (k.code == platform::key::enter || k.code == platform::key::numpad_enter) {
      services_->commit_active_interaction(app);
      redraw_main();
      return;
    }
    if (k.code == platform::key::escape) {
      services_->cancel_active_interaction(app);
      redraw_main();
      return;
    }
  }
  if (!to_canvas || !known || dialog_open) return;
  // Frame navigation, vector edit keys and eraser sizes come with their
  // tools; every key then goes to the shortcut table as a chord.
  const bool with_modifiers = app.shell.home_visible || app.shell.overview || ctrl || alt || shift;
  const std::uint32_t chord = with_modifiers ? key_chord(k.code, alt, shift, ctrl) : key_chord(k.code, false, false, false);
  if (services_->match_key_binding(app, chord)) redraw_main();
}

void AppHandler::modifiers_changed(std::uint32_t modifiers) {
  modifiers_ = modifiers;
  if (!state_) return;
  const bool shift = (modifiers & platform::kModShift) != 0;
  const bool control = (modifiers & platform::kModControl) != 0;
  const bool alt = (modifiers & platform::kModAlt) != 0;
  InputState& in = state_->input;
  in.shift_held = shift;
  in.control_held = control;
  if (shift) {
    in.selection_modifier = control || alt ? 3 : 1;
  } else {
    in.selection_modifier = control || alt ? 2 : 255;
  }
}

void AppHandler::cursor_moved(const platform::WindowEvent& event, bool consumed) {
  const double x = event.x, y = event.y;
  if (zoom_drag_) {
    const double dx = x - cursor_x_;
    cursor_x_ = x;
    cursor_y_ = y;
    if (dx != 0.0 && state_) {
      services_->zoom_view_at_point(*state_, std::pow(1.0075, dx), zoom_anchor_x_, zoom_anchor_y_);
      state_->input.tool_input_mark = true;
    }
    redraw_main();
    return;
  }
  if (pan_drag_) {
    const double dx = x - cursor_x_, dy = y - cursor_y_;
    cursor_x_ = x;
    cursor_y_ = y;
    if (state_) {
      services_->pan_view_by(*state_, dx, dy);
      state_->input.tool_input_mark = true;
    }
    redraw_main();
    return;
  }
  cursor_x_ = x;
  cursor_y_ = y;
  // While the left button paints, the mouse is a pen of full pressure.
  if (const auto sample = platform::mouse_move_sample(mouse_, x, y)) {
    if (!consumed && state_) services_->dispatch_tool_press(*state_, false, *sample);
    redraw_main();
    return;
  }
  if (!state_) return;
  if (!consumed) {
    track_pointer_hover(*state_, x, y, false);
  } else if (clear_canvas_hover(state_->input.canvas_hover)) {
    redraw_main();
  }
}

void AppHandler::mouse_input(const platform::WindowEvent& event, bool consumed) {
  using platform::MouseButton;
  const bool press = event.pressed;
  const MouseButton button = event.button;
  const bool zoom_start = press && !consumed && button == MouseButton::left && (modifiers_ & platform::kModControl) &&
                          space_held_;
  const bool pan_start =
      press && !consumed &&
      ((button == MouseButton::middle && !mouse_stroke_active_) ||
       (button == MouseButton::left && space_held_ && !(modifiers_ & platform::kModControl)));
  const bool pan_end = !press && pan_drag_ && button == pan_button_ && event.button_extra == pan_button_extra_;
  if (press) cancel_touch_long_press();

  if (zoom_start) {
    zoom_drag_ = true;
    zoom_anchor_x_ = cursor_x_;
    zoom_anchor_y_ = cursor_y_;
    redraw_main();
  } else if (!press && button == MouseButton::left && zoom_drag_) {
    zoom_drag_ = false;
  } else if (pan_start) {
    pan_drag_ = true;
    pan_button_ = button;
    pan_button_extra_ = event.button_extra;
    redraw_main();
  } else if (pan_end) {
    pan_drag_ = false;
  } else if (press && button == MouseButton::left && pan_drag_) {
    // A left press during a pan does nothing.
  } else {
    mouse_.last_x = cursor_x_;
    mouse_.last_y = cursor_y_;
    const auto sample = platform::mouse_button_sample(mouse_, button, press);
    if (!sample) return;
    if (!press) {
      // The tool always receives the release of a stroke it began.
      if (mouse_stroke_active_ && state_) services_->dispatch_tool_press(*state_, false, *sample);
      mouse_stroke_active_ = false;
    } else if (!consumed && state_) {
      services_->dispatch_tool_press(*state_, false, *sample);
      mouse_stroke_active_ = true;
    }
    redraw_main();
  }
}

void AppHandler::mouse_wheel(const platform::WindowEvent& event, bool consumed) {
  if (consumed) return;
  const double dy = event.wheel.lines ? event.wheel.dy : event.wheel.dy / 60.0;
  if (dy != 0.0 && state_) {
    services_->zoom_view_at_point(*state_, std::pow(1.12, dy), cursor_x_, cursor_y_);
    state_->input.tool_input_mark = true;
  }
  redraw_main();
}

}  // namespace tamsel::app
