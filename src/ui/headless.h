#pragma once
// Drives a Context without a window or GPU: scripted pointer, key and text
// input over frames, and lookups in the widget log. Tests of widgets use it
// to click, drag and type into widgets found by id.
//
//   ui::Context ctx;
//   ui::HeadlessDriver drive(ctx, [&](ui::Context& c) { c.background([&](ui::Ui& ui) { ... }); });
//   drive.step();                                 // first frame lays the widgets out
//   drive.click(ui::Id::from_name("background").with("ok"));
//
// Each frame advances the input clock by 1/60 s (advance_time adds more).

#include <functional>
#include <string>

#include "ui/context.h"

namespace tamsel::ui {

class HeadlessDriver {
 public:
  using Build = std::function<void(Context&)>;
  HeadlessDriver(Context& ctx, Build build, Vec2 screen_size = {800.0f, 600.0f});

  // Runs one frame with the input queued so far.
  FrameOutput step();
  void steps(int n);

  // Queue input for the next frame.
  void move_to(Pos2 p);
  void press(PointerButton b = PointerButton::primary);
  void release(PointerButton b = PointerButton::primary);
  void key_down(Key k, Modifiers m = {});
  void key_up(Key k, Modifiers m = {});
  void text(std::string t);
  void scroll(Vec2 delta);
  void advance_time(double seconds) { time_ += seconds; }

  // Widgets of the last frame.
  const WidgetLog& log() const { return ctx_.widget_log(); }
  const WidgetRecord* find(Id id) const { return log().find(id); }

  // High-level actions; each runs frames and returns false when the widget is
  // not in the last frame's log.
  bool hover(Id id);
  bool click(Id id, PointerButton b = PointerButton::primary);
  bool double_click(Id id);
  // Press at the widget's centre, move by `delta` in `moves` frames, release.
  bool drag(Id id, Vec2 delta, int moves = 4);
  void click_at(Pos2 p, PointerButton b = PointerButton::primary);
  // Press and release a key (two frames).
  void press_key(Key k, Modifiers m = {});
  // Types text in one frame.
  void type_text(std::string t);

  Pos2 pointer() const { return pointer_; }
  const FrameOutput& last_output() const { return last_; }

 private:
  Context& ctx_;
  Build build_;
  Vec2 screen_size_;
  double time_ = 0.0;
  Pos2 pointer_{-100.0f, -100.0f};
  std::vector<InputEvent> queued_;
  Modifiers modifiers_;
  FrameOutput last_;
};

}  // namespace tamsel::ui
