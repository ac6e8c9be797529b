#pragma once
// Input of the UI toolkit: the raw events one frame receives (from SDL through
// `translate_sdl_event`, or scripted by tests) and the per-frame input state
// widgets read.
//
// Thread use: UI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/geometry.h"

union SDL_Event;

namespace tamsel::ui {

enum class PointerButton : std::uint8_t { primary, secondary, middle };
inline constexpr int kPointerButtonCount = 3;

enum class Key : std::uint8_t {
  tab, arrow_left, arrow_right, arrow_up, arrow_down, page_up, page_down, home, end, insert, delete_,
  backspace, space, enter, escape, a, c, v, x, y, z,
  f2, keypad_enter, count_
};
inline constexpr int kKeyCount = static_cast<int>(Key::count_);

struct Modifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
  bool none() const { return !ctrl && !shift && !alt && !super; }
};

struct PointerMoved {
  Pos2 pos;
};
struct PointerButtonEvent {
  Pos2 pos;
  PointerButton button = PointerButton::primary;
  bool pressed = false;
  Modifiers modifiers;
};
// The pointer left the window.
struct PointerGone {};
struct ScrollEvent {
  Vec2 delta;  // points; positive y scrolls content down into view from above
};
struct KeyEvent {
  Key key = Key::escape;
  bool pressed = false;
  bool repeat = false;
  Modifiers modifiers;
};
// Text typed (after the input method), UTF-8.
struct TextEvent {
  std::string text;
};
struct WindowFocusEvent {
  bool focused = true;
};

using InputEvent =
    std::variant<PointerMoved, PointerButtonEvent, PointerGone, ScrollEvent, KeyEvent, TextEvent, WindowFocusEvent>;

// What the window layer gives one UI pass.
struct RawInput {
  Vec2 screen_size{800.0f, 600.0f};  // points
  float pixels_per_point = 1.0f;
  double time = 0.0;  // seconds on a monotonic clock
  Modifiers modifiers;
  std::vector<InputEvent> events;
};

// A pointer button press or release seen this frame, with the click count a
// release completes (1 single, 2 double...; 0 for presses).
struct PointerButtonRecord {
  Pos2 pos;
  PointerButton button = PointerButton::primary;
  bool pressed = false;
  int click_count = 0;
  Modifiers modifiers;
};

struct KeyPressRecord {
  Key key = Key::escape;
  Modifiers modifiers;
  bool repeat = false;
  bool consumed = false;
};

// The input state of the current frame, as widgets read it.
class InputState {
 public:
  // Pointer: latest position, or none when it is outside the window.
  std::optional<Pos2> pointer_pos() const { return pointer_pos_; }
  // Position at which the primary button went down, while it is held.
  std::optional<Pos2> press_origin() const { return press_origin_; }
  bool button_down(PointerButton b) const { return down_[static_cast<int>(b)]; }
  bool button_pressed(PointerButton b) const;   // went down this frame
  bool button_released(PointerButton b) const;  // went up this frame
  Vec2 pointer_delta() const { return pointer_delta_; }
  Vec2 scroll_delta() const { return scroll_delta_; }
  // Button events of this frame in order.
  const std::vector<PointerButtonRecord>& pointer_buttons() const { return buttons_; }
  // True when this frame holds a primary release that completed `n` clicks.
  bool primary_released_with_click_count(int n) const;

  // Keys pressed this frame (repeats included).
  bool key_pressed(Key k) const;
  // Counts, and marks consumed, this frame's presses of `k` with exactly `modifiers`.
  int count_and_consume_key(Modifiers modifiers, Key k);
  // Marks one of this frame's unconsumed presses of `k` with exactly
  // `modifiers` consumed; false when there was none.
  bool consume_key(Modifiers modifiers, Key k);
  bool key_down(Key k) const { return keys_down_[static_cast<int>(k)]; }
  const std::string& text_typed() const { return text_; }
  Modifiers modifiers() const { return modifiers_; }

  double time() const { return time_; }
  std::uint64_t frame_number() const { return frame_; }
  Rect screen_rect() const { return Rect::from_min_size({}, screen_size_); }
  float pixels_per_point() const { return pixels_per_point_; }

 private:
  friend class Context;
  std::optional<Pos2> pointer_pos_;
  std::optional<Pos2> press_origin_;
  bool down_[kPointerButtonCount] = {};
  Vec2 pointer_delta_;
  Vec2 scroll_delta_;
  std::vector<PointerButtonRecord> buttons_;
  std::vector<KeyPressRecord> key_presses_;
  bool keys_down_[kKeyCount] = {};
  std::string text_;
  Modifiers modifiers_;
  double time_ = 0.0;
  std::uint64_t frame_ = 0;
  Vec2 screen_size_;
  float pixels_per_point_ = 1.0f;
};

// One SDL event as toolkit input events (none for events the UI does not take).
// Coordinates are divided by `pixels_per_point`.
std::vector<InputEvent> translate_sdl_event(const SDL_Event& event, float pixels_per_point);

}  // namespace tamsel::ui
