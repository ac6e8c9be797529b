// The handler's touch input. A finger that lands alone where the canvas takes
// no input (a panel, a popup, a dialog) is the GUI's pointer until it lifts,
// as a mouse would be. Every other touch is the canvas's: two fingers pan,
// zoom and turn the view, and one finger held still for the long-press time
// picks the colour under it. The long press ends when a second finger lands,
// the finger strays, the pen or the mouse takes over, or input is cut off.

#include <algorithm>
#include <cmath>

#include "app/app_handler.h"
#include "app/app_pen_host.h"
#include "render/view_fit.h"

namespace tamsel::app {

namespace {

// The canvas viewport (left, top, width, height in physical pixels) the view
// is measured against, as the window draws the canvas and the pen maps it;
// before the first layout, the whole surface (the GPU surface, else the
// window the canvas placement was made for).
std::array<float, 4> touch_viewport(const AppState& app) {
  const std::array<float, 4>& r = app.canvas.canvas_view_rect;
  if (r[2] >= 1.0f && r[3] >= 1.0f) return r;
  if (app.gpu && app.gpu->surface_config.width > 0 && app.gpu->surface_config.height > 0) {
    return {0.0f, 0.0f, static_cast<float>(app.gpu->surface_config.width),
            static_cast<float>(app.gpu->surface_config.height)};
  }
  const render::InitialCanvasView& p = app.canvas.placement;
  const auto side = [](float area, float rel) { return rel > 0.0f ? std::max(area / rel, 1.0f) : 1.0f; };
  return {0.0f, 0.0f, side(p.area_width, p.area_rel_width), side(p.area_height, p.area_rel_height)};
}

GuiPointerEvent touch_gui_event(GuiPointerEvent::Kind kind, const platform::WindowEvent& e, float ppp) {
  if (!(std::isfinite(ppp) && ppp > 0)) ppp = 1.0f;
  return {kind, static_cast<float>(e.x) / ppp, static_cast<float>(e.y) / ppp};
}

}  // namespace

bool AppHandler::touch_on_canvas(TouchPoint at) {
  if (!state_) return false;
  AppPenInputHost host(*state_, *services_, [this] { redraw_main(); });
  return canvas_takes_input(host, at[0], at[1]);
}

bool AppHandler::touch_to_gui(const platform::WindowEvent& e) {
  using Kind = GuiPointerEvent::Kind;
  const platform::TouchContact& t = e.touch;
  if (!state_) return false;
  const float ppp = AppPenInputHost(*state_, *services_, [] {}).pixels_per_point();
  if (t.phase == platform::TouchPhase::started) {
    // Only a lone finger is a pointer; one that joins others is a gesture's.
    if (gui_touch_ || !touch_pick_.touches.empty() || touch_on_canvas({float(e.x), float(e.y)})) return false;
    gui_touch_ = t.id;
    services_->gui_pointer_event(*state_, touch_gui_event(Kind::moved, e, ppp));
    services_->gui_pointer_event(*state_, touch_gui_event(Kind::pressed, e, ppp));
    return true;
  }
  if (gui_touch_ != t.id) return false;
  if (t.phase == platform::TouchPhase::moved) {
    services_->gui_pointer_event(*state_, touch_gui_event(Kind::moved, e, ppp));
  } else {
    // A cancelled touch lets go without a click where it was.
    if (t.phase == platform::TouchPhase::ended) {
      services_->gui_pointer_event(*state_, touch_gui_event(Kind::released, e, ppp));
    }
    services_->gui_pointer_event(*state_, touch_gui_event(Kind::gone, e, ppp));
    gui_touch_.reset();
  }
  return true;
}

void AppHandler::touch_input(const platform::WindowEvent& e) {
  const std::uint64_t id = e.touch.id;
  const TouchPoint at{static_cast<float>(e.x), static_cast<float>(e.y)};
  TouchLongPress& lp = touch_pick_.long_press;
  switch (e.touch.phase) {
    case platform::TouchPhase::started:
      if (!touch_pick_.touches.empty()) {
        cancel_touch_long_press();
      } else if (!pen_contact_open_) {
        lp = TouchLongPress{LongPressPhase::pending, now() + kTouchLongPressDelay, id, at};
      }
      touch_pick_.touches[id] = at;
      touch_pick_.touch_active = true;
      break;
    case platform::TouchPhase::moved: {
      auto it = touch_pick_.touches.find(id);
      if (it != touch_pick_.touches.end()) it->second = at;
      if (lp.phase == LongPressPhase::empty || lp.touch_id != id) break;
      if (lp.phase == LongPressPhase::fired) {
        (void)touch_pick_event({kTouchPickMoved, id, at});
        break;
      }
      const float dx = at[0] - lp.start[0], dy = at[1] - lp.start[1];
      if (dx * dx + dy * dy > kTouchLongPressSlopSquared) cancel_touch_long_press();
      break;
    }
    case platform::TouchPhase::ended:
    case platform::TouchPhase::cancelled: {
      touch_pick_.touches.erase(id);
      const bool mine = lp.phase != LongPressPhase::empty && lp.touch_id == id;
      const bool fired = mine && lp.phase == LongPressPhase::fired;
      if (mine) lp = TouchLongPress{};
      touch_pick_.touch_active = !touch_pick_.touches.empty();
      if (fired) {
        const bool lifted = e.touch.phase == platform::TouchPhase::ended;
        (void)touch_pick_event({lifted ? kTouchPickLifted : kTouchPickEnded, id, at});
      }
      break;
    }
  }
  const std::optional<GestureChange> change = touch_gestures_.handle(
      TouchEvent{id, e.touch.phase, e.x, e.y}, [this](TouchPoint p) { return touch_on_canvas(p); });
  if (change) apply_touch_view_change(*change);
}

void AppHandler::apply_touch_view_change(const GestureChange& change) {
  if (!state_) return;
  AppState& app = *state_;
  // The gesture turns the view about its midpoint in viewport coordinates;
  // the zoom service takes window coordinates.
  const std::array<float, 4> viewport = touch_viewport(app);
  GestureChange local = change;
  local.mid = {change.mid[0] - viewport[0], change.mid[1] - viewport[1]};
  const auto zoom_at = [this, viewport](float factor, TouchPoint mid) {
    services_->zoom_view_at_point(*state_, factor, mid[0] + viewport[0], mid[1] + viewport[1]);
  };
  (void)apply_gesture_to_placement(app.canvas.view, {viewport[2], viewport[3]}, app.view_rotation_snap, local,
                                   zoom_at);
  app.input.tool_input_mark = true;
  redraw_main();
}

// ---- the long press and the pick

std::optional<Duration> AppHandler::touch_long_press_wait() const {
  if (touch_pick_.long_press.phase != LongPressPhase::pending) return std::nullopt;
  return until(touch_pick_.long_press.deadline, now());
}

void AppHandler::fire_due_touch_long_press() {
  TouchLongPress& lp = touch_pick_.long_press;
  if (lp.phase != LongPressPhase::pending || now() < lp.deadline) return;
  lp.phase = LongPressPhase::fired;
  const auto it = touch_pick_.touches.find(lp.touch_id);
  const TouchPoint at = it != touch_pick_.touches.end() ? it->second : lp.start;
  (void)touch_pick_event({kTouchPickLongPress, lp.touch_id, at});
}

bool AppHandler::touch_pick_event(const TouchPickEvent& event) {
  touch_pick_.pen_active = pen_contact_open_;
  if (event.kind == kTouchPickLongPress && state_) gradient_at_pick_ = state_->settings.settings.tool_gradient;
  return touch_color_pick_gesture(touch_pick_, state_ ? &state_->color_pick : nullptr, touch_pick_services(), event);
}

void AppHandler::cancel_touch_long_press() {
  touch_pick_.pen_active = pen_contact_open_;
  app::cancel_touch_long_press(touch_pick_, state_ ? &state_->color_pick : nullptr, touch_pick_services());
}

void AppHandler::end_touch_and_pick_state() {
  app::end_touch_and_pick_state(touch_pick_, state_ ? &state_->color_pick : nullptr, touch_pick_services());
}

void AppHandler::reset_touch_tracking() {
  touch_gestures_.clear();
  if (gui_touch_ && state_) {
    services_->gui_pointer_event(*state_, {GuiPointerEvent::Kind::gone, 0.0f, 0.0f});
  }
  gui_touch_.reset();
}

bool AppHandler::touch_long_press_allowed(TouchPoint at) {
  if (!state_ || !touch_on_canvas(at)) return false;
  const AppState& app = *state_;
  // Any open canvas interaction, preview, dialog, quit or export keeps the
  // finger from picking.
  return document_shown(app) && !app.shell.modal_dialog && !app.shell.filter_preview_open &&
         !app.shell.layer_effects_preview_open && !app.quit.request && !app.background.book_export_running() &&
         !app.frame.pending_save_request &&
         !app.color_pick && !services_->has_pending_canvas_edit(app) && services_->is_interaction_idle(app) &&
         !mouse_stroke_active_ && !pan_drag_ && !zoom_drag_;
}

std::optional<std::array<std::uint32_t, 2>> AppHandler::touch_canvas_pixel(TouchPoint at) const {
  if (!state_) return std::nullopt;
  const AppState& app = *state_;
  const std::uint32_t cw = app.documents.canvas_width, ch = app.documents.canvas_height;
  if (cw == 0 || ch == 0) return std::nullopt;
  const std::array<float, 4> viewport = touch_viewport(app);
  const auto p = document::view_point_to_canvas(app.canvas.view, render::view_viewport_side(viewport[2]),
                                                render::view_viewport_side(viewport[3]), cw, ch, at[0] - viewport[0],
                                                at[1] - viewport[1]);
  if (!(p[0] >= 0.0 && p[1] >= 0.0 && p[0] < cw && p[1] < ch)) return std::nullopt;
  return std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(p[0]), static_cast<std::uint32_t>(p[1])};
}

void AppHandler::apply_touch_picked(settings::RgbColor colour) {
  AppState& app = *state_;
  settings::RgbColor current{app.brush.main_color.r, app.brush.main_color.g, app.brush.main_color.b};
  std::vector<settings::ToolGradientStop> none;
  auto& gradient = app.settings.settings.tool_gradient;
  (void)apply_touch_picked_color(colour, gradient ? gradient->stops : none, services_->selected_gradient_stop(app),
                                 current);
  app.brush.main_color = {current.r, current.g, current.b};
}

bool AppHandler::pick_color_under_touch(TouchPoint at) {
  if (!state_ || !state_->color_pick) return false;
  ColorPickSession& session = *state_->color_pick;
  const auto pixel = touch_canvas_pixel(at);
  if (!pixel) return false;
  const std::uint32_t radius =
      std::min<std::uint32_t>(state_->settings.settings.eyedropper.radius, kTouchPickMaxRadius);
  const auto colour = services_->average_color_in_area(session.sampled, *pixel, radius);
  if (!colour) return false;
  apply_touch_picked(*colour);
  session.screen_position = at;
  if (auto n = sample_pixel_neighbourhood(session.flattened, (*pixel)[0], (*pixel)[1])) session.neighbourhood = *n;
  return true;
}

TouchPickServices AppHandler::touch_pick_services() {
  TouchPickServices s;
  s.pen_in_contact = [this] { return pen_contact_open_; };
  s.long_press_allowed = [this](TouchPoint at) { return touch_long_press_allowed(at); };
  s.canvas_pixel = [this](TouchPoint at) { return touch_canvas_pixel(at); };
  s.finish_pending_pixel_work = [this]() -> std::optional<EyedropperSample> {
    return state_ ? services_->finish_pending_pixel_work(*state_) : std::nullopt;
  };
  s.flattened_image = [this]() -> std::optional<PickImage> {
    return state_ ? services_->flattened_canvas_image(*state_) : std::nullopt;
  };
  s.eyedropper_radius = [this] { return state_ ? std::uint32_t{state_->settings.settings.eyedropper.radius} : 0u; };
  s.average_color_in_area = [this](const EyedropperSample& sample, std::array<std::uint32_t, 2> pixel,
                                   std::uint32_t radius) {
    return services_->average_color_in_area(sample, pixel, radius);
  };
  s.apply_picked_color = [this](settings::RgbColor colour) {
    if (state_) apply_touch_picked(colour);
  };
  s.pick_color_at_point = [this](TouchPoint at) { return pick_color_under_touch(at); };
  s.save_gradient_settings_if_changed = [this] {
    if (state_ && gradient_at_pick_ != state_->settings.settings.tool_gradient) save_settings_now(*state_);
    gradient_at_pick_.reset();
  };
  s.repaint = [this] { redraw_main(); };
  return s;
}

}  // namespace tamsel::app
