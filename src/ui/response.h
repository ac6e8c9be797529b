#pragma once
// The result of adding a widget: where it is and what the user did to it this
// frame. Responses are values; `union_with` combines the parts of a compound
// widget into one.

#include <optional>
#include <string>

#include "ui/geometry.h"
#include "ui/id.h"

namespace tamsel::ui {

class Context;

// What a widget reacts to.
struct Sense {
  bool click = false;
  bool drag = false;
  bool focusable = false;

  static constexpr Sense hover() { return {}; }
  static constexpr Sense click_only() { return {true, false, true}; }
  static constexpr Sense drag_only() { return {false, true, true}; }
  static constexpr Sense click_and_drag() { return {true, true, true}; }
  constexpr Sense operator|(Sense o) const { return {click || o.click, drag || o.drag, focusable || o.focusable}; }
  friend constexpr bool operator==(Sense, Sense) = default;
};

class Response {
 public:
  Id id;
  Rect rect;
  Sense sense;
  bool enabled = true;

  bool hovered() const { return hovered_; }
  // A primary click (press and release on the widget without a drag), or the
  // keyboard activation (Enter or Space) of the focused widget.
  bool clicked() const { return clicked_; }
  bool secondary_clicked() const { return secondary_clicked_; }
  bool middle_clicked() const { return middle_clicked_; }
  // The release of a second click in quick succession.
  bool double_clicked() const { return double_clicked_; }
  // Pointer pressed on the widget and still held (also while dragging).
  bool is_pointer_button_down_on() const { return pressed_down_; }
  bool drag_started() const { return drag_started_; }
  bool dragged() const { return dragged_; }
  bool drag_stopped() const { return drag_stopped_; }
  // Pointer movement of this frame while dragged.
  Vec2 drag_delta() const { return dragged_ ? drag_delta_ : Vec2{}; }
  // The pointer position while the widget is hovered, pressed or dragged.
  std::optional<Pos2> interact_pointer_pos() const { return interact_pos_; }
  std::optional<Pos2> hover_pos() const { return hovered_ ? interact_pos_ : std::nullopt; }
  // The widget wrote a new value this frame.
  bool changed() const { return changed_; }
  void mark_changed() { changed_ = true; }
  // Takes the mark back: a compound widget whose part changed a value that the
  // whole then did not keep (rounded or clamped back to where it was).
  void clear_changed() { changed_ = false; }
  bool has_focus() const { return has_focus_; }
  bool gained_focus() const { return gained_focus_; }
  bool lost_focus() const { return lost_focus_; }
  // The widget is visible (not fully clipped).
  bool is_visible() const { return visible_; }

  // Asks for keyboard focus (effective at once for this widget's id).
  void request_focus() const;
  void surrender_focus() const;

  // Shows `text` as a tooltip while the pointer rests on the widget (enabled
  // widgets only); `on_disabled_hover_text` only when disabled; `on_hover_text_any`
  // in both cases. Returns a copy for chaining.
  Response on_hover_text(std::string_view text) const;
  Response on_disabled_hover_text(std::string_view text) const;
  Response on_hover_text_any(std::string_view text) const;

  // The union of two responses: the rectangle spans both, the flags are or-ed.
  Response union_with(const Response& other) const;

 private:
  friend class Ui;
  friend class Context;
  Context* ctx_ = nullptr;
  bool hovered_ = false;
  bool clicked_ = false;
  bool secondary_clicked_ = false;
  bool middle_clicked_ = false;
  bool double_clicked_ = false;
  bool pressed_down_ = false;
  bool drag_started_ = false;
  bool dragged_ = false;
  bool drag_stopped_ = false;
  Vec2 drag_delta_;
  std::optional<Pos2> interact_pos_;
  bool changed_ = false;
  bool has_focus_ = false;
  bool gained_focus_ = false;
  bool lost_focus_ = false;
  bool visible_ = true;
};

}  // namespace tamsel::ui
