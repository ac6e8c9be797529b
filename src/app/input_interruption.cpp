// The handler's steps that keep the canvas consistent when input is cut off:
// a quit hold, a Book export, focus loss and suspension.

#include "app/app_handler.h"

namespace tamsel::app {

void AppHandler::reset_pointer_state() {
  mouse_button_down_ = false;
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
  pen_was_down_ = pen_was_down_ || pen_active_;
  pen_active_ = false;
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
  if (const std::optional<bool> down = services_->pen_contact_down()) {
    pen_was_down_ = *down;
  } else {
    pen_was_down_ = pen_was_down_ || pen_active_;
  }
  pen_active_ = false;
  // A mouse stroke ends as if the button was released: the tool gets its release.
  if (mouse_stroke_active_ && state_) {
    services_->dispatch_tool_press(*state_, {cursor_x_, cursor_y_, 0.0f, 2});
  }
  mouse_button_down_ = false;
  mouse_stroke_active_ = false;
  if (!state_) return;
  services_->end_canvas_interactions(*state_);
  if (services_->reset_canvas_pointer(*state_)) redraw_main();
}

}  // namespace tamsel::app
