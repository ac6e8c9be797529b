#include "ui/headless.h"

namespace tamsel::ui {

HeadlessDriver::HeadlessDriver(Context& ctx, Build build, Vec2 screen_size)
    : ctx_(ctx), build_(std::move(build)), screen_size_(screen_size) {}

FrameOutput HeadlessDriver::step() {
  RawInput raw;
  raw.screen_size = screen_size_;
  raw.time = time_;
  raw.modifiers = modifiers_;
  raw.events = std::move(queued_);
  queued_.clear();
  time_ += 1.0 / 60.0;
  last_ = ctx_.run(std::move(raw), build_);
  return last_;
}

void HeadlessDriver::steps(int n) {
  for (int i = 0; i < n; ++i) step();
}

void HeadlessDriver::move_to(Pos2 p) {
  pointer_ = p;
  queued_.push_back(PointerMoved{p});
}
void HeadlessDriver::press(PointerButton b) { queued_.push_back(PointerButtonEvent{pointer_, b, true, modifiers_}); }
void HeadlessDriver::release(PointerButton b) { queued_.push_back(PointerButtonEvent{pointer_, b, false, modifiers_}); }
void HeadlessDriver::key_down(Key k, Modifiers m) {
  modifiers_ = m;
  queued_.push_back(KeyEvent{k, true, false, m});
}
void HeadlessDriver::key_up(Key k, Modifiers m) {
  queued_.push_back(KeyEvent{k, false, false, m});
  modifiers_ = {};
}
void HeadlessDriver::text(std::string t) { queued_.push_back(TextEvent{std::move(t)}); }
void HeadlessDriver::scroll(Vec2 delta) { queued_.push_back(ScrollEvent{delta}); }

bool HeadlessDriver::hover(Id id) {
  const WidgetRecord* r = find(id);
  if (!r) return false;
  move_to(r->rect.center());
  step();
  return true;
}

bool HeadlessDriver::click(Id id, PointerButton b) {
  const WidgetRecord* r = find(id);
  if (!r) return false;
  click_at(r->rect.center(), b);
  return true;
}

void HeadlessDriver::click_at(Pos2 p, PointerButton b) {
  move_to(p);
  press(b);
  step();
  release(b);
  step();
}

bool HeadlessDriver::double_click(Id id) {
  const WidgetRecord* r = find(id);
  if (!r) return false;
  const Pos2 c = r->rect.center();
  click_at(c);
  click_at(c);
  return true;
}

bool HeadlessDriver::drag(Id id, Vec2 delta, int moves) {
  const WidgetRecord* r = find(id);
  if (!r) return false;
  const Pos2 start = r->rect.center();
  move_to(start);
  press();
  step();
  moves = std::max(moves, 1);
  for (int i = 1; i <= moves; ++i) {
    move_to(start + delta * (static_cast<float>(i) / static_cast<float>(moves)));
    step();
  }
  release();
  step();
  return true;
}

void HeadlessDriver::press_key(Key k, Modifiers m) {
  key_down(k, m);
  step();
  key_up(k, m);
  step();
}

void HeadlessDriver::type_text(std::string t) {
  text(std::move(t));
  step();
}

}  // namespace tamsel::ui
