#include "ui/response.h"

#include "ui/context.h"
#include "ui/context_impl.h"

namespace tamsel::ui {

void Response::request_focus() const {
  if (ctx_) ctx_->request_focus(id);
}

void Response::surrender_focus() const {
  if (ctx_) ctx_->surrender_focus(id);
}

Response Response::on_hover_text(std::string_view text) const {
  if (ctx_ && enabled && hovered_) ctx_->impl().show_tooltip(text);
  return *this;
}

Response Response::on_disabled_hover_text(std::string_view text) const {
  if (ctx_ && !enabled && hovered_) ctx_->impl().show_tooltip(text);
  return *this;
}

Response Response::on_hover_text_any(std::string_view text) const {
  if (ctx_ && hovered_) ctx_->impl().show_tooltip(text);
  return *this;
}

Response Response::union_with(const Response& o) const {
  Response r = *this;
  r.rect = rect.union_with(o.rect);
  r.sense = sense | o.sense;
  r.enabled = enabled || o.enabled;
  r.hovered_ = hovered_ || o.hovered_;
  r.clicked_ = clicked_ || o.clicked_;
  r.secondary_clicked_ = secondary_clicked_ || o.secondary_clicked_;
  r.middle_clicked_ = middle_clicked_ || o.middle_clicked_;
  r.double_clicked_ = double_clicked_ || o.double_clicked_;
  r.pressed_down_ = pressed_down_ || o.pressed_down_;
  r.drag_started_ = drag_started_ || o.drag_started_;
  r.dragged_ = dragged_ || o.dragged_;
  r.drag_stopped_ = drag_stopped_ || o.drag_stopped_;
  if (!dragged_ && o.dragged_) r.drag_delta_ = o.drag_delta_;
  if (!r.interact_pos_) r.interact_pos_ = o.interact_pos_;
  r.changed_ = changed_ || o.changed_;
  r.has_focus_ = has_focus_ || o.has_focus_;
  r.gained_focus_ = gained_focus_ || o.gained_focus_;
  r.lost_focus_ = lost_focus_ || o.lost_focus_;
  r.visible_ = visible_ || o.visible_;
  if (!ctx_) r.ctx_ = o.ctx_;
  return r;
}

}  // namespace tamsel::ui
