// The handler's steps that keep the canvas consistent when input is cut off:
// a quit hold, a Book export, focus loss and suspension.

#include "app/app_handler.h"

namespace tamsel::app {

void AppHandler::reset_pointer_state() {
  end_touch_and_pick_state();
  reset_touch_tracking();
  mouse_.button_down = false;
  mouse_stroke_active_ = false;
  pan_drag_ = false;
  zoom_drag_ = false;
  if (state_ && services_->reset_canvas_pointer(*state_)) redraw_main();
}

bool AppHandler::block_input_during_quit_hold() {
  if (!state_ || !state_->quit.request || !state_->quit.request->hold_deadline) {
    quit_input_blocked_ = false;
    return false;
  }
  if (quit_input_blocked_) return true;
  quit_input_blocked_ = true;
  // A pen that is down stays ignored until it lifts.
  pen_ignore_contact_ = pen_ignore_contact_ || pen_contact_open_;
  pen_contact_open_ = false;
  reset_pointer_state();
  // No key stays held through the hold.
  modifiers_ = 0;
  space_held_ = false;
  InputState& in = state_->input;
  in.shift_held = in.control_held = in.alt_held = false;
  in.selection_modifier = 255;
  return true;
}

void AppHandler::absorb_input_during_book_export(const platform::WindowEvent& event) {
  if (event.kind == platform::WindowEventKind::modifiers_changed) modifiers_changed(event.modifiers);
  if (event.kind == platform::WindowEventKind::cursor_moved) {
    cursor_x_ = event.x;
    cursor_y_ = event.y;
  }
  reset_pointer_state();
}

void AppHandler::end_pointer_interactions() {
  pen_ignore_contact_ = pen_ignore_contact_ || pen_contact_open_;
  pen_contact_open_ = false;
  // A mouse stroke ends as if the button was released: the tool gets its release.
  mouse_.last_x = cursor_x_;
  mouse_.last_y = cursor_y_;
  const auto release = platform::mouse_button_sample(mouse_, platform::MouseButton::left, false);
  if (mouse_stroke_active_ && state_ && release) services_->dispatch_tool_press(*state_, false, *release);
  mouse_.button_down = false;
  mouse_stroke_active_ = false;
  if (!state_) return;
  services_->end_canvas_interactions(*state_);
  if (services_->reset_canvas_pointer(*state_)) redraw_main();
}

}  // namespace tamsel::app
