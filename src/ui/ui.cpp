#include "ui/ui.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ui/context_impl.h"

namespace tamsel::ui {

using bridge::fold_id;
using bridge::from_im;
using bridge::to_im;

namespace {

Pos2 initial_cursor(const Rect& r, Layout layout) {
  switch (layout.main_dir) {
    case Direction::top_down: return r.min;
    case Direction::bottom_up: return {r.min.x, r.max.y};
    case Direction::left_to_right: return r.min;
    case Direction::right_to_left: return {r.max.x, r.min.y};
  }
  return r.min;
}

// An item larger than the space keeps the aligned edge: left for min and
// centre, right for max (a right-aligned column stays right-aligned).
float place_on_axis(Align a, float lo, float hi, float len) {
  if (len >= hi - lo) return a == Align::max ? hi - len : lo;
  switch (a) {
    case Align::min: return lo;
    case Align::center: return lo + (hi - lo - len) * 0.5f;
    case Align::max: return hi - len;
  }
  return lo;
}

int text_edit_resize_callback(ImGuiInputTextCallbackData* d) {
  if (d->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* s = static_cast<std::string*>(d->UserData);
    s->resize(static_cast<std::size_t>(d->BufTextLen));
    d->Buf = s->data();
  }
  return 0;
}

std::string default_number_text(double v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "inf" : "-inf");
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  if (ec != std::errc()) return "?";
  std::string s(buf, end);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::optional<double> default_number_parse(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0.0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

struct DragValueEdit {
  std::string text;
};
struct DragValueDrag {
  double start = 0.0;
  float accumulated = 0.0f;
};
struct CollapsingOpen {
  bool open = false;
};

}  // namespace

Ui::Ui(Context& ctx, Id id, Rect max_rect, Layout layout, Painter painter)
    : ctx_(&ctx),
      id_(id),
      max_rect_(max_rect),
      cursor_(initial_cursor(max_rect, layout)),
      layout_(layout),
      painter_(painter),
      style_(ctx.impl().style_ptr) {
  min_rect_ = Rect{cursor_, cursor_};
  if (ImGuiWindow* w = ctx.impl().imgui->CurrentWindow) sizing_pass_ = w->HiddenFramesCannotSkipItems > 0;
}

Style& Ui::style_mut() {
  if (!own_style_) {
    own_style_ = std::make_shared<Style>(*style_);
    style_ = own_style_;
  }
  return *own_style_;
}

bool Ui::is_visible() const { return painter_.clip_rect().is_positive(); }

void Ui::with_id_scope(Id scope, const std::function<void(Ui&)>& fn) {
  const Id saved = id_;
  id_ = scope;
  fn(*this);
  id_ = saved;
}

void Ui::push_id(std::string_view salt, const std::function<void(Ui&)>& fn) { with_id_scope(id_.with(salt), fn); }
void Ui::push_id(std::uint64_t salt, const std::function<void(Ui&)>& fn) { with_id_scope(id_.with(salt), fn); }

// A clickable response whose flags the caller fills in (widgets ImGui runs itself).
Response Ui::bare_response(Id id, Rect rect, bool enabled) const {
  Response r;
  r.id = id;
  r.rect = rect;
  r.sense = Sense::click_only();
  r.enabled = enabled;
  r.ctx_ = ctx_;
  return r;
}

Id Ui::next_auto_id() { return id_.with("#auto").with(static_cast<std::uint64_t>(auto_id_++)); }

Color32 Ui::fade(Color32 c) const { return enabled_ ? c : c.gamma_multiply(style_->visuals.disabled_alpha); }

// ---------------------------------------------------------------- layout

Vec2 Ui::available_size() const {
  const Rect r = remaining_rect();
  return {std::max(0.0f, r.width()), std::max(0.0f, r.height())};
}

Rect Ui::remaining_rect() const {
  switch (layout_.main_dir) {
    case Direction::top_down: return {{max_rect_.min.x, cursor_.y}, max_rect_.max};
    case Direction::bottom_up: return {max_rect_.min, {max_rect_.max.x, cursor_.y}};
    case Direction::left_to_right: return {{cursor_.x, max_rect_.min.y}, max_rect_.max};
    case Direction::right_to_left: return {max_rect_.min, {cursor_.x, max_rect_.max.y}};
  }
  return max_rect_;
}

Rect Ui::peek_place(Vec2 size) const {
  size.x = std::max(size.x, 0.0f);
  size.y = std::max(size.y, 0.0f);
  if (layout_.is_horizontal()) {
    if (layout_.cross_justify) size.y = std::max(size.y, max_rect_.height());
    const float y = place_on_axis(layout_.cross_align, max_rect_.min.y, max_rect_.max.y, size.y);
    const float x = layout_.main_dir == Direction::left_to_right ? cursor_.x : cursor_.x - size.x;
    return Rect::from_min_size({x, y}, size);
  }
  if (layout_.cross_justify) size.x = std::max(size.x, max_rect_.width());
  const float x = place_on_axis(layout_.cross_align, max_rect_.min.x, max_rect_.max.x, size.x);
  const float y = layout_.main_dir == Direction::top_down ? cursor_.y : cursor_.y - size.y;
  return Rect::from_min_size({x, y}, size);
}

void Ui::commit_rect(Rect used) {
  const Vec2 sp = style_->spacing.item_spacing;
  switch (layout_.main_dir) {
    case Direction::top_down: cursor_.y = std::max(cursor_.y, used.max.y + sp.y); break;
    case Direction::bottom_up: cursor_.y = std::min(cursor_.y, used.min.y - sp.y); break;
    case Direction::left_to_right: cursor_.x = std::max(cursor_.x, used.max.x + sp.x); break;
    case Direction::right_to_left: cursor_.x = std::min(cursor_.x, used.min.x - sp.x); break;
  }
  advance_after(used);
}

void Ui::advance_after(Rect used) {
  min_rect_ = used_ ? min_rect_.union_with(used) : used;
  used_ = true;
  if (ImGuiWindow* w = ctx_->impl().imgui->CurrentWindow) {
    w->DC.CursorMaxPos = ImMax(w->DC.CursorMaxPos, to_im(used.max));
    w->DC.IdealMaxPos = ImMax(w->DC.IdealMaxPos, to_im(used.max));
  }
}

Rect Ui::place_in_layout(Vec2 size) {
  const Rect r = peek_place(size);
  commit_rect(r);
  return r;
}

Rect Ui::allocate_space(Vec2 desired) { return place_in_layout(desired); }

void Ui::add_space(float p) {
  if (p <= 0.0f) return;
  Rect used{cursor_, cursor_};
  switch (layout_.main_dir) {
    case Direction::top_down: used.max.y += p; cursor_.y += p; break;
    case Direction::bottom_up: used.min.y -= p; cursor_.y -= p; break;
    case Direction::left_to_right: used.max.x += p; cursor_.x += p; break;
    case Direction::right_to_left: used.min.x -= p; cursor_.x -= p; break;
  }
  advance_after(used);
}

void Ui::set_min_width(float w) {
  const Rect r = min_rect();
  advance_after(Rect{r.min, {std::max(r.max.x, r.min.x + w), r.max.y}});
}

void Ui::set_min_height(float h) {
  const Rect r = min_rect();
  advance_after(Rect{r.min, {r.max.x, std::max(r.max.y, r.min.y + h)}});
}

Ui Ui::make_child(Rect max_rect, Layout layout) {
  Ui child(*ctx_, id_, max_rect, layout, painter_);
  child.style_ = style_;
  child.own_style_ = nullptr;
  child.enabled_ = enabled_;
  child.sizing_pass_ = sizing_pass_;
  child.measuring_ = measuring_;
  child.closes_popup_on_click_ = closes_popup_on_click_;
  return child;
}

Ui Ui::child_ui(Rect rect, Layout layout) { return make_child(rect, layout); }

Ui Ui::measuring_child_ui(Rect rect, Layout layout) {
  Ui child = make_child(rect, layout);
  child.sizing_pass_ = true;
  child.measuring_ = true;
  child.painter_.set_clip_rect(Rect{rect.min, rect.min});
  return child;
}

void Ui::shrink_clip_rect(Rect rect) { painter_.set_clip_rect(painter_.clip_rect().intersect(rect)); }

Response Ui::finish_child(Ui& child) {
  const Rect used = child.min_rect();
  commit_rect(used);
  return interact(used, child.next_auto_id(), Sense::hover());
}

Response Ui::run_child(Layout layout, Rect max_rect, const std::function<void(Ui&)>& fn) {
  Ui child = make_child(max_rect, layout);
  fn(child);
  return finish_child(child);
}

Response Ui::horizontal(const std::function<void(Ui&)>& fn) {
  const float row = style_->spacing.interact_size.y;
  Rect r = remaining_rect();
  if (layout_.main_dir == Direction::top_down) r.max.y = r.min.y + row;
  if (layout_.main_dir == Direction::bottom_up) r.min.y = r.max.y - row;
  return run_child(Layout::left_to_right(Align::center), r, fn);
}

Response Ui::vertical(const std::function<void(Ui&)>& fn) {
  Rect r = remaining_rect();
  if (layout_.is_horizontal()) r.max.y = std::max(r.max.y, r.min.y + 1e5f);
  return run_child(Layout::top_down(), r, fn);
}

Response Ui::with_layout(Layout layout, const std::function<void(Ui&)>& fn) {
  return run_child(layout, remaining_rect(), fn);
}

Response Ui::scope(const std::function<void(Ui&)>& fn) { return run_child(layout_, remaining_rect(), fn); }

Response Ui::add_enabled_ui(bool enabled, const std::function<void(Ui&)>& fn) {
  return run_child(layout_, remaining_rect(), [&](Ui& child) {
    if (!enabled) child.disable();
    fn(child);
  });
}

Response Ui::indent(std::string_view salt, const std::function<void(Ui&)>& fn) {
  Rect r = remaining_rect();
  r.min.x += style_->spacing.indent;
  Ui child = make_child(r, layout_);
  child.id_ = id_.with(salt);
  fn(child);
  return finish_child(child);
}

Response Ui::allocate_ui_with_layout(Vec2 size, Layout layout, const std::function<void(Ui&)>& fn) {
  const Vec2 avail = available_size();
  size.x = std::min(size.x, std::max(avail.x, 0.0f));
  const Rect rect = peek_place(size);
  Ui child = make_child(rect, layout);
  fn(child);
  const Rect used = rect.union_with(child.min_rect());
  commit_rect(used);
  return interact(used, child.next_auto_id(), Sense::hover());
}

// ---------------------------------------------------------------- interaction

Response Ui::interact(Rect rect, Id id, Sense sense) {
  Context::Impl& m = ctx_->impl();
  ImGuiContext& g = *m.imgui;
  const ImGuiID imid = fold_id(id);
  Response r = bare_response(id, rect, enabled_);
  r.sense = sense;
  if (measuring_) {
    r.visible_ = false;
    return r;
  }
  const ImRect bb = to_im(rect);
  if (!enabled_) ImGui::BeginDisabled(true);
  // Our ids do not pass through ImGui's GetID, which is what keeps a held item alive.
  ImGui::KeepAliveID(imid);
  // Items take input only inside this Ui's clip: a part clipped away (a bar's
  // cut-off copy of a row) must not catch clicks meant for what is drawn there.
  const Rect clip = painter_.clip_rect();
  ImGui::PushClipRect(to_im(clip.min), to_im(clip.max), true);
  r.visible_ = ImGui::ItemAdd(bb, imid, nullptr, ImGuiItemFlags_NoNav);
  const auto pointer = m.input.pointer_pos();
  const bool over = pointer && rect.contains(*pointer) && painter_.clip_rect().contains(*pointer) &&
                    ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  bool was_dragged = false;
  if (enabled_ && (sense.click || sense.drag) && (r.visible_ || g.ActiveId == imid)) {
    const bool was_active = g.ActiveId == imid;
    const int active_button = was_active ? g.ActiveIdMouseButton : -1;
    bool hovered = false, held = false;
    ImGuiButtonFlags flags = static_cast<int>(ImGuiButtonFlags_PressedOnClickRelease) | ImGuiButtonFlags_MouseButtonLeft;
    if (sense.click) flags |= ImGuiButtonFlags_MouseButtonRight | ImGuiButtonFlags_MouseButtonMiddle;
    const bool pressed = ImGui::ButtonBehavior(bb, imid, &hovered, &held, flags);
    const bool primary_held = held && g.ActiveId == imid && g.ActiveIdMouseButton == 0;
    r.hovered_ = hovered || primary_held;
    r.pressed_down_ = primary_held;
    if (primary_held && sense.drag) {
      if (m.drag_id != id) {
        m.drag_id = id;
        m.drag_active = false;
      }
      if (!m.drag_active && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        m.drag_active = true;
        r.drag_started_ = true;
      }
      if (m.drag_active) {
        r.dragged_ = true;
        r.drag_delta_ = m.input.pointer_delta();
      }
    }
    if (was_active && !held && m.drag_id == id) {
      was_dragged = m.drag_active;
      r.drag_stopped_ = m.drag_active;
      m.drag_id.reset();
      m.drag_active = false;
    }
    if (pressed) {
      if (active_button == 0 && sense.click && !was_dragged) r.clicked_ = true;
      if (active_button == 1) r.secondary_clicked_ = true;
      if (active_button == 2) r.middle_clicked_ = true;
    }
    if (r.clicked_ && m.input.primary_released_with_click_count(2)) r.double_clicked_ = true;
    if (sense.click && m.focus == id &&
        (m.input.count_and_consume_key({}, Key::enter) + m.input.count_and_consume_key({}, Key::space)) > 0) {
      r.clicked_ = true;
    }
  } else {
    r.hovered_ = over && (g.ActiveId == 0 || g.ActiveId == imid || !enabled_);
  }
  ImGui::PopClipRect();
  if (!enabled_) {
    r.hovered_ = over;
    ImGui::EndDisabled();
  }
  if (r.hovered_ || r.pressed_down_ || r.dragged_) r.interact_pos_ = pointer;
  if (r.dragged_ && !r.interact_pos_) r.interact_pos_ = pointer;
  r.has_focus_ = m.focus == id;
  r.gained_focus_ = r.has_focus_ && m.focus_at_frame_start != id;
  r.lost_focus_ = m.focus_at_frame_start == id && !r.has_focus_;
  if (r.has_focus_ && over && m.input.button_pressed(PointerButton::primary)) m.focus_claimed_press = true;
  return r;
}

Response Ui::allocate_rect(Rect rect, Sense sense) {
  commit_rect(rect);
  Response r = interact(rect, next_auto_id(), sense);
  if (sense.click || sense.drag) record_widget(r, "interact", "", "");
  return r;
}

Response Ui::allocate_response(Vec2 desired, Sense sense) { return allocate_rect(peek_place(desired), sense); }

std::pair<Rect, Response> Ui::allocate_exact_size(Vec2 size, Sense sense) {
  Rect rect = peek_place(size);
  rect = Align2::center_center().align_size_within(rect, size);
  Response r = allocate_rect(rect, sense);
  return {rect, r};
}

void Ui::record_widget(const Response& r, std::string_view kind, std::string_view label, std::string_view value) {
  if (measuring_) return;
  ctx_->widget_log_mut().add({r.id, std::string(kind), std::string(label), r.rect, r.enabled, r.hovered(),
                              r.is_pointer_button_down_on() || r.dragged(), r.has_focus(), std::string(value)});
}

const WidgetVisuals& Ui::widget_visuals(const Response& r) const {
  const WidgetStates& w = style_->visuals.widgets;
  if (!r.enabled || !(r.sense.click || r.sense.drag)) return w.noninteractive;
  if (r.is_pointer_button_down_on() || r.dragged()) return w.active;
  if (r.hovered()) return w.hovered;
  return w.inactive;
}

// ---------------------------------------------------------------- widgets

Response Ui::label(std::string_view text) { return label(RichText(text)); }

Response Ui::heading(std::string_view text) {
  return label(RichText(text).with_style(TextStyle::heading));
}

Response Ui::label(const RichText& rt, Sense sense, std::optional<Id> id) {
  const FontId font = rt.font ? *rt.font : style_->font(rt.style ? *rt.style : TextStyle::body);
  Color32 color = rt.color ? *rt.color : style_->visuals.text_color();
  if (rt.weak) color = color.gamma_multiply(style_->visuals.weak_text_alpha);
  color = fade(color);
  Rect rect;
  if (rt.wrap) {
    const float wrap = std::max(available_width(), 1.0f);
    Context::Impl& m = ctx_->impl();
    ImFont* f = m.font_for(font);
    const ImVec2 s = f ? f->CalcTextSizeA(font.size, FLT_MAX, wrap, rt.text.data(), rt.text.data() + rt.text.size())
                       : ImVec2(0, 0);
    rect = place_in_layout({s.x, std::max(s.y, font.size)});
    painter_.text_wrapped(rect.min, rt.text, font, color, wrap);
  } else {
    const Vec2 s = ctx_->text_size(rt.text, font);
    rect = place_in_layout({s.x, std::max(s.y, font.size)});
    painter_.text(rect.min, Align2::left_top(), rt.text, font, color);
  }
  Response r = interact(rect, id ? *id : next_auto_id(), sense);
  record_widget(r, "label", rt.text, "");
  return r;
}

Response Ui::button(std::string_view salt, std::string_view text, const ButtonOptions& o) {
  const Spacing& sp = style_->spacing;
  const FontId font = o.font ? *o.font : style_->font(TextStyle::button);
  const Vec2 ts = ctx_->text_size(text, font);
  Vec2 size{ts.x + 2.0f * sp.button_padding.x, std::max(ts.y + 2.0f * sp.button_padding.y, sp.interact_size.y)};
  size.x = std::max(size.x, o.min_size.x);
  size.y = std::max(size.y, o.min_size.y);
  const Rect rect = place_in_layout(size);
  Response r = interact(rect, make_id(salt), Sense::click_only());
  const WidgetVisuals& vis = o.selected ? style_->visuals.widgets.open : widget_visuals(r);
  if (o.frame || r.hovered() || r.is_pointer_button_down_on() || o.selected) {
    const Rect frame = rect.expand(vis.expansion);
    Color32 fill = o.fill ? *o.fill : vis.weak_bg_fill;
    if (o.selected && !o.fill) fill = style_->visuals.selection.bg_fill;
    painter_.rect_filled(frame, vis.corner_radius, fade(fill));
    painter_.rect_stroke(frame, vis.corner_radius, {vis.bg_stroke.width, fade(vis.bg_stroke.color)}, StrokeKind::inside);
  }
  Color32 tc = o.text_color ? *o.text_color : vis.fg_stroke.color;
  if (o.selected && !o.text_color) tc = style_->visuals.selection.stroke.color;
  painter_.text(rect.center(), Align2::center_center(), text, font, fade(tc));
  record_widget(r, "button", text, "");
  return r;
}

// A check box or radio button: a 14-point mark, a gap and the text, the whole row clickable.
Response Ui::mark_and_text(std::string_view salt, std::string_view kind, bool on, const RichText& rt,
                           bool round) {
  const Spacing& sp = style_->spacing;
  const std::string_view text = rt.text;
  const FontId font = rt.font ? *rt.font : style_->font(rt.style ? *rt.style : TextStyle::body);
  Color32 text_color = rt.color ? *rt.color : style_->visuals.text_color();
  if (rt.weak) text_color = text_color.gamma_multiply(style_->visuals.weak_text_alpha);
  const Vec2 ts = ctx_->text_size(text, font);
  constexpr float kIcon = 14.0f;
  constexpr float kIconGap = 4.0f;
  const Rect rect =
      place_in_layout({kIcon + (text.empty() ? 0.0f : kIconGap + ts.x), std::max(sp.interact_size.y, ts.y)});
  Response r = interact(rect, make_id(salt), Sense::click_only());
  const bool shown_on = round ? on : (on != r.clicked());
  const WidgetVisuals& vis = widget_visuals(r);
  const Pos2 c{rect.min.x + kIcon * 0.5f, rect.center().y};
  const Stroke outline{vis.bg_stroke.width, fade(vis.bg_stroke.color)};
  if (round) {
    painter_.circle_filled(c, kIcon * 0.5f + vis.expansion, fade(vis.bg_fill));
    painter_.circle_stroke(c, kIcon * 0.5f + vis.expansion, outline);
    if (shown_on) painter_.circle_filled(c, kIcon * 0.25f, fade(vis.fg_stroke.color));
  } else {
    const Rect box = Rect::from_center_size(c, {kIcon, kIcon}).expand(vis.expansion);
    painter_.rect_filled(box, vis.corner_radius, fade(vis.bg_fill));
    painter_.rect_stroke(box, vis.corner_radius, outline, StrokeKind::inside);
    if (shown_on) {
      const Rect in = box.shrink(3.0f + vis.expansion);
      const Pos2 pts[] = {{in.min.x, in.center().y}, {in.center().x - 1.0f, in.max.y}, {in.max.x, in.min.y}};
      painter_.line(pts, {std::max(vis.fg_stroke.width, 1.5f), fade(vis.fg_stroke.color)});
    }
  }
  if (!text.empty()) {
    painter_.text({rect.min.x + kIcon + kIconGap, rect.center().y}, Align2::left_center(), text, font,
                  fade(text_color));
  }
  record_widget(r, kind, text, shown_on ? "true" : "false");
  return r;
}

Response Ui::checkbox(std::string_view salt, bool& value, std::string_view text) {
  return checkbox(salt, value, RichText(text));
}

Response Ui::checkbox(std::string_view salt, bool& value, const RichText& text) {
  Response r = mark_and_text(salt, "checkbox", value, text, false);
  if (r.clicked()) {
    value = !value;
    r.mark_changed();
  }
  return r;
}

Response Ui::color_button(std::string_view salt, std::array<std::uint8_t, 3>& rgb) {
  const Spacing& sp = style_->spacing;
  const Rect rect = place_in_layout({sp.interact_size.y * 2.0f, sp.interact_size.y});
  Response r = interact(rect, make_id(salt), Sense::click_only());
  const WidgetVisuals& vis = widget_visuals(r);
  const Rect frame = rect.expand(vis.expansion);
  painter_.rect_filled(frame, vis.corner_radius, fade(Color32::from_rgb(rgb[0], rgb[1], rgb[2])));
  painter_.rect_stroke(frame, vis.corner_radius, {vis.bg_stroke.width, fade(vis.bg_stroke.color)}, StrokeKind::inside);
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  record_widget(r, "color_button", "", hex);
  const Id pid = r.id.with("color_popup");
  if (r.clicked()) ctx_->open_popup(pid);
  bool changed = false;
  popup(pid, [&](Ui& ui) {
    static constexpr std::array<std::string_view, 3> kChannelNames = {"R", "G", "B"};
    SliderOptions channel;
    channel.step = 1.0;
    for (std::size_t c = 0; c < 3; ++c) {
      ui.horizontal([&](Ui& row) {
        row.label(kChannelNames[c]);
        double v = rgb[c];
        if (row.slider(kChannelNames[c], v, 0.0, 255.0, channel).changed()) {
          const auto byte = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
          if (byte != rgb[c]) {
            rgb[c] = byte;
            changed = true;
          }
        }
      });
    }
  });
  if (changed) r.mark_changed();
  return r;
}

Response Ui::radio(std::string_view salt, bool selected, std::string_view text) {
  return mark_and_text(salt, "radio", selected, text, true);
}

Response Ui::selectable(std::string_view salt, bool selected, std::string_view text) {
  const Spacing& sp = style_->spacing;
  const FontId font = style_->font(TextStyle::button);
  const Vec2 ts = ctx_->text_size(text, font);
  Vec2 size{ts.x + 2.0f * sp.button_padding.x, std::max(ts.y + 2.0f * sp.button_padding.y, sp.interact_size.y)};
  if (!layout_.is_horizontal()) size.x = std::max(size.x, available_width());
  const Rect rect = place_in_layout(size);
  Response r = interact(rect, make_id(salt), Sense::click_only());
  const WidgetVisuals& vis = widget_visuals(r);
  if (selected || r.hovered() || r.is_pointer_button_down_on()) {
    const Color32 fill = selected ? style_->visuals.selection.bg_fill : vis.weak_bg_fill;
    painter_.rect_filled(rect.expand(vis.expansion), vis.corner_radius, fade(fill));
  }
  const Color32 tc = selected ? style_->visuals.selection.stroke.color : vis.fg_stroke.color;
  painter_.text({rect.min.x + sp.button_padding.x, rect.center().y}, Align2::left_center(), text, font, fade(tc));
  if (r.clicked() && closes_popup_on_click_) ImGui::CloseCurrentPopup();
  record_widget(r, "selectable", text, selected ? "true" : "false");
  return r;
}

namespace {

// A Ui over the popup or menu window ImGui has just begun.
Ui ui_over_popup_window(Context& ctx, Id id, Layout layout) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const Pos2 start = from_im(w->DC.CursorPos);
  Rect max{start, {std::max(from_im(w->WorkRect.Max).x, start.x + 1.0f), start.y + 1e5f}};
  if (w->HiddenFramesCannotSkipItems > 0) max.max.x = start.x + 1e5f;
  return Ui(ctx, id, max, layout, Painter(ctx, w->DrawList, from_im(w->ClipRect)));
}

}  // namespace

Response Ui::combo_box(std::string_view salt, std::string_view selected_text, float width,
                       const std::function<void(Ui&)>& fn) {
  Context::Impl& m = ctx_->impl();
  const Spacing& sp = style_->spacing;
  const float w = width > 0.0f ? width : sp.combo_width;
  const FontId font = style_->font(TextStyle::button);
  const Rect rect = place_in_layout({w, sp.interact_size.y});
  const Id id = make_id(salt);
  Response r = bare_response(id, rect, enabled_);
  if (measuring_) return r;
  ImGui::SetCursorScreenPos(to_im(rect.min));
  ImGui::PushOverrideID(fold_id(id));
  if (!enabled_) ImGui::BeginDisabled(true);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      {sp.button_padding.x, std::max(0.0f, (rect.height() - font.size) * 0.5f)});
  ImGui::SetNextItemWidth(w);
  const std::string preview(selected_text);
  m.note_missing_glyphs(m.font_for(font), selected_text);
  const bool open = ImGui::BeginCombo("##combo", preview.c_str(), ImGuiComboFlags_None);
  ImGui::PopStyleVar();
  r.hovered_ = ImGui::IsItemHovered();
  r.clicked_ = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  if (open) {
    Ui popup = ui_over_popup_window(*ctx_, id, Layout::top_down_justified());
    popup.closes_popup_on_click_ = true;
    popup.enabled_ = enabled_;
    fn(popup);
    ImGui::EndCombo();
  }
  if (!enabled_) ImGui::EndDisabled();
  ImGui::PopID();
  ctx_->widget_log_mut().add({id, "combo", std::string(selected_text), rect, enabled_, r.hovered_, open, false,
                              std::string(selected_text)});
  return r;
}

Response Ui::text_edit_singleline(std::string_view salt, std::string& text, const TextEditOptions& o) {
  const Spacing& sp = style_->spacing;
  float w = o.desired_width < 0.0f ? std::min(sp.text_edit_width, available_width()) : o.desired_width;
  w = std::max(w, 1.0f);
  const Rect rect = place_in_layout({w, sp.interact_size.y});
  return text_edit_at(rect, make_id(salt), text, o);
}

Response Ui::text_edit_at(Rect rect, Id id, std::string& text, const TextEditOptions& o) {
  if (measuring_) return bare_response(id, rect, enabled_);
  Context::Impl& m = ctx_->impl();
  ImGuiContext& g = *m.imgui;
  const Spacing& sp = style_->spacing;
  const FontId font = o.font ? *o.font : style_->font(TextStyle::body);
  ImFont* f = m.font_for(font);
  ImGui::SetCursorScreenPos(to_im(rect.min));
  if (f) ImGui::PushFont(f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      {std::min(sp.button_padding.x, rect.width() * 0.25f),
                       std::max(0.0f, (rect.height() - ImGui::GetFontSize()) * 0.5f)});
  const bool colour = o.text_color.has_value();
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, bridge::to_im_vec4(*o.text_color));
  ImGui::PushOverrideID(fold_id(id));
  const ImGuiID field = ImGui::GetID("##text");
  const bool active_before = g.ActiveId == field;
  // Focus given by code activates the field in this very frame (ImGui's own
  // focus request would wait a frame): the field is told it was activated for input.
  if (m.focus == id && !active_before && enabled_) g.NavActivateInputId = field;
  if (!enabled_) ImGui::BeginDisabled(true);
  ImGui::SetNextItemWidth(rect.width());
  const std::string hint(o.hint);
  const bool changed = ImGui::InputTextWithHint("##text", hint.c_str(), text.data(), text.capacity() + 1,
                                                ImGuiInputTextFlags_CallbackResize, text_edit_resize_callback, &text);
  Response r = bare_response(id, rect, enabled_);
  r.hovered_ = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  const bool active = ImGui::IsItemActive();
  const bool activated = ImGui::IsItemActivated();
  const bool deactivated = ImGui::IsItemDeactivated();
  if (!enabled_) ImGui::EndDisabled();
  ImGui::PopID();
  if (colour) ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  if (f) ImGui::PopFont();
  if (active) {
    m.focus = id;
    if (m.input.button_pressed(PointerButton::primary)) m.focus_claimed_press = true;
  } else if (deactivated && m.focus == id) {
    m.focus.reset();
  }
  r.has_focus_ = active;
  r.gained_focus_ = activated;
  r.lost_focus_ = deactivated;
  r.changed_ = changed;
  if (r.hovered_ || active) r.interact_pos_ = m.input.pointer_pos();
  if (f) m.note_missing_glyphs(f, text);
  ctx_->widget_log_mut().add({id, "text_edit", std::string(o.hint), rect, enabled_, r.hovered_, active, active, text});
  return r;
}

Response Ui::drag_value(std::string_view salt, double& value, const DragValueOptions& o) {
  const Spacing& sp = style_->spacing;
  const Id id = make_id(salt);
  const Id edit_id = id.with("edit");
  const Id field_id = id.with("field");
  const FontId font = style_->font(TextStyle::button);
  const std::string shown = o.formatter ? o.formatter(value) : default_number_text(value);
  const Vec2 ts = ctx_->text_size(shown, font);
  const float w = std::max({ts.x + 2.0f * sp.button_padding.x, o.min_width, sp.interact_size.x});
  const Rect rect = place_in_layout({w, sp.interact_size.y});
  TempMemory& mem = ctx_->memory();

  if (auto* edit = mem.get_mut<DragValueEdit>(edit_id); edit && enabled_) {
    std::string text = edit->text;
    Response r = text_edit_at(rect, field_id, text);
    if (!r.has_focus() && !r.lost_focus()) ctx_->request_focus(field_id);
    if (input().key_pressed(Key::escape)) {
      mem.remove(edit_id);
      ctx_->surrender_focus(field_id);
    } else if (r.lost_focus()) {
      mem.remove(edit_id);
      const auto parsed = o.parser ? o.parser(text) : default_number_parse(text);
      if (parsed && std::isfinite(*parsed)) {
        const double nv = std::clamp(*parsed, o.min, o.max);
        if (nv != value) {
          value = nv;
          r.mark_changed();
        }
      }
    } else if (r.changed()) {
      mem.get_mut<DragValueEdit>(edit_id)->text = text;
    }
    r.id = id;
    if (auto* rec = ctx_->widget_log_mut().find_mut(field_id)) rec->kind = "text_edit";
    record_widget(r, "drag_value", "", text);
    ctx_->widget_log_mut().find_mut(id)->active = true;
    return r;
  }
  if (!enabled_) mem.remove(edit_id);

  Response r = interact(rect, id, Sense::click_and_drag());
  if (r.drag_started()) mem.insert(id.with("drag"), DragValueDrag{value, 0.0f});
  if (r.dragged()) {
    auto& d = mem.get_or_insert(id.with("drag"), DragValueDrag{value, 0.0f});
    d.accumulated += r.drag_delta().x;
    const double base = std::isfinite(d.start) ? d.start : 0.0;
    const double nv = std::clamp(base + static_cast<double>(d.accumulated) * o.speed, o.min, o.max);
    if (!(nv == value)) {
      value = nv;
      r.mark_changed();
    }
  }
  if (r.drag_stopped()) mem.remove(id.with("drag"));
  if (r.clicked()) {
    mem.insert(edit_id, DragValueEdit{shown});
    ctx_->request_focus(field_id);
    ctx_->request_repaint();
  }
  const WidgetVisuals& vis = widget_visuals(r);
  const Rect frame = rect.expand(vis.expansion);
  painter_.rect_filled(frame, vis.corner_radius, fade(vis.bg_fill));
  painter_.rect_stroke(frame, vis.corner_radius, {vis.bg_stroke.width, fade(vis.bg_stroke.color)}, StrokeKind::inside);
  const std::string now_shown = r.changed() ? (o.formatter ? o.formatter(value) : default_number_text(value)) : shown;
  painter_.text(rect.center(), Align2::center_center(), now_shown, font, fade(vis.fg_stroke.color));
  record_widget(r, "drag_value", "", now_shown);
  return r;
}

Response Ui::slider(std::string_view salt, double& value, double min, double max, const SliderOptions& o) {
  const Spacing& sp = style_->spacing;
  const Visuals& v = style_->visuals;
  const Id id = make_id(salt);
  const FontId font = style_->font(TextStyle::body);
  const bool log_scale = o.logarithmic && min > 0.0 && max > min;
  auto norm = [&](double x) {
    if (!(max > min)) return 0.0;
    const double t = log_scale ? (std::log(std::max(x, min)) - std::log(min)) / (std::log(max) - std::log(min))
                               : (x - min) / (max - min);
    return std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
  };
  auto denorm = [&](double t) {
    return log_scale ? std::exp(std::log(min) + t * (std::log(max) - std::log(min))) : min + t * (max - min);
  };
  auto snap = [&](double x) {
    if (o.step && *o.step > 0.0) x = std::round(x / *o.step) * *o.step;
    return std::clamp(x, std::min(min, max), std::max(min, max));
  };
  auto text_of = [&](double x) { return o.formatter ? o.formatter(x) : default_number_text(x); };
  const float value_w = o.show_value ? ctx_->text_size(text_of(value), font).x : 0.0f;
  const float track_w = sp.slider_width;
  const Rect rect = place_in_layout({track_w + (o.show_value ? sp.item_spacing.x + value_w : 0.0f), sp.interact_size.y});
  const Rect track{rect.min, {rect.min.x + track_w, rect.max.y}};
  Response r = interact(track, id, Sense::click_and_drag());
  const float handle_r = track.height() / 2.5f;
  const float x0 = track.min.x + handle_r;
  const float x1 = track.max.x - handle_r;
  const bool pointer_click = r.clicked() && input().button_released(PointerButton::primary);
  if ((r.is_pointer_button_down_on() || pointer_click) && r.interact_pointer_pos() && x1 > x0) {
    const double t = std::clamp((r.interact_pointer_pos()->x - x0) / (x1 - x0), 0.0f, 1.0f);
    const double nv = snap(denorm(t));
    if (!(nv == value)) {
      value = nv;
      r.mark_changed();
    }
  }
  if (r.is_pointer_button_down_on()) ctx_->request_focus(id);
  if (r.has_focus()) {
    const int right = input().count_and_consume_key({}, Key::arrow_right);
    const int left = input().count_and_consume_key({}, Key::arrow_left);
    const int d = (right > 0 ? 1 : 0) - (left > 0 ? 1 : 0);
    if (d != 0) {
      const double nv = o.step ? snap(value + d * *o.step) : snap(denorm(std::clamp(norm(value) + d * 0.01, 0.0, 1.0)));
      if (!(nv == value)) {
        value = nv;
        r.mark_changed();
      }
    }
  }
  const WidgetVisuals& vis = widget_visuals(r);
  const float cy = track.center().y;
  const Rect rail{{track.min.x, cy - handle_r * 0.5f}, {track.max.x, cy + handle_r * 0.5f}};
  painter_.rect_filled(rail, CornerRadius::same(static_cast<std::uint8_t>(handle_r * 0.5f)),
                       fade(v.widgets.inactive.bg_fill));
  const float hx = x0 + static_cast<float>(norm(value)) * (x1 - x0);
  if (v.slider_trailing_fill) {
    painter_.rect_filled({rail.min, {hx, rail.max.y}}, CornerRadius::same(static_cast<std::uint8_t>(handle_r * 0.5f)),
                         fade(v.selection.bg_fill));
  }
  if (v.handle_is_rect) {
    const Rect handle = Rect::from_center_size({hx, cy}, {2.0f * handle_r * v.handle_aspect_ratio, 2.0f * handle_r});
    painter_.rect_filled(handle, vis.corner_radius, fade(vis.bg_fill));
    painter_.rect_stroke(handle, vis.corner_radius, {vis.fg_stroke.width, fade(vis.fg_stroke.color)}, StrokeKind::inside);
  } else {
    painter_.circle_filled({hx, cy}, handle_r, fade(vis.bg_fill));
    painter_.circle_stroke({hx, cy}, handle_r, {vis.fg_stroke.width, fade(vis.fg_stroke.color)});
  }
  const std::string shown = text_of(value);
  if (o.show_value) {
    painter_.text({track.max.x + sp.item_spacing.x, cy}, Align2::left_center(), shown, font, fade(v.text_color()));
  }
  record_widget(r, "slider", "", shown);
  return r;
}

Response Ui::image(TextureId texture, Vec2 size, Color32 tint) {
  const Rect rect = place_in_layout(size);
  Response r = interact(rect, next_auto_id(), Sense::hover());
  painter_.image(texture, rect, {{0, 0}, {1, 1}}, fade(tint));
  record_widget(r, "image", "", std::to_string(texture));
  return r;
}

Response Ui::separator() {
  const float w = sizing_pass_ ? 0.0f : (layout_.is_horizontal() ? 0.0f : available_width());
  const float h = layout_.is_horizontal() ? std::max(0.0f, available_height()) : 6.0f;
  const Rect rect = place_in_layout(layout_.is_horizontal() ? Vec2{6.0f, h} : Vec2{w, h});
  Response r = interact(rect, next_auto_id(), Sense::hover());
  const Stroke s = style_->visuals.widgets.noninteractive.bg_stroke;
  if (layout_.is_horizontal()) {
    painter_.line_segment({rect.center().x, rect.min.y}, {rect.center().x, rect.max.y}, s);
  } else {
    painter_.line_segment({rect.min.x, rect.center().y}, {rect.max.x, rect.center().y}, s);
  }
  record_widget(r, "separator", "", "");
  return r;
}

Response Ui::collapsing(std::string_view salt, std::string_view title, const std::function<void(Ui&)>& body,
                        bool default_open) {
  const Spacing& sp = style_->spacing;
  const Id id = make_id(salt);
  auto& state = ctx_->memory().get_or_insert(id, CollapsingOpen{default_open});
  const FontId font = style_->font(TextStyle::button);
  const Vec2 ts = ctx_->text_size(title, font);
  const float w = std::max(ts.x + sp.indent + sp.button_padding.x, layout_.is_horizontal() ? 0.0f : available_width());
  const Rect rect = place_in_layout({w, std::max(sp.interact_size.y, ts.y)});
  Response r = interact(rect, id, Sense::click_only());
  if (r.clicked()) {
    state.open = !state.open;
    r.mark_changed();
  }
  const bool open = state.open;
  const WidgetVisuals& vis = widget_visuals(r);
  if (r.hovered()) painter_.rect_filled(rect, vis.corner_radius, fade(vis.weak_bg_fill));
  const Pos2 c{rect.min.x + sp.indent * 0.5f, rect.center().y};
  const float s = 4.0f;
  if (open) {
    const Pos2 tri[] = {{c.x - s, c.y - s * 0.5f}, {c.x + s, c.y - s * 0.5f}, {c.x, c.y + s * 0.7f}};
    painter_.convex_polygon(tri, fade(vis.fg_stroke.color));
  } else {
    const Pos2 tri[] = {{c.x - s * 0.5f, c.y - s}, {c.x + s * 0.7f, c.y}, {c.x - s * 0.5f, c.y + s}};
    painter_.convex_polygon(tri, fade(vis.fg_stroke.color));
  }
  painter_.text({rect.min.x + sp.indent, rect.center().y}, Align2::left_center(), title, font,
                fade(vis.fg_stroke.color));
  record_widget(r, "collapsing", title, open ? "open" : "closed");
  if (open) indent(salt, body);
  return r;
}

void Ui::scroll_area(std::string_view salt, float max_height, const std::function<void(Ui&)>& fn) {
  scroll_area(salt, max_height, fn, false);
}

void Ui::scroll_area(std::string_view salt, float max_height, const std::function<void(Ui&)>& fn,
                     bool drag_to_scroll) {
  const Id id = make_id(salt);
  const Vec2 avail = available_size();
  const float h = max_height > 0.0f ? std::min(max_height, std::max(avail.y, 1.0f)) : std::max(avail.y, 1.0f);
  const Rect rect = place_in_layout({std::max(avail.x, 1.0f), h});
  ImGui::SetCursorScreenPos(to_im(rect.min));
  if (ImGui::BeginChild(fold_id(id), to_im(rect.size()), false, ImGuiWindowFlags_NoSavedSettings)) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    const Pos2 start = from_im(w->DC.CursorPos);
    Ui child(*ctx_, id, Rect{start, {from_im(w->WorkRect.Max).x, start.y + 1e5f}}, Layout::top_down(),
             Painter(*ctx_, w->DrawList, from_im(w->ClipRect)));
    child.style_ = style_;
    child.enabled_ = enabled_;
    fn(child);
    const InputState& in = ctx_->input();
    const auto origin = in.press_origin();
    // Not in the frame of the press: its pointer movement happened before it.
    if (drag_to_scroll && origin && rect.contains(*origin) && in.button_down(PointerButton::primary) &&
        !in.button_pressed(PointerButton::primary)) {
      ImGui::SetScrollY(w, std::clamp(w->Scroll.y - in.pointer_delta().y, 0.0f, w->ScrollMax.y));
    }
  }
  ImGui::EndChild();
}

// ---------------------------------------------------------------- menus and popups

void Ui::menu_bar(const std::function<void(Ui&)>& fn) {
  if (!ImGui::BeginMenuBar()) return;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const Pos2 start = from_im(w->DC.CursorPos);
  const Rect bar = from_im(w->MenuBarRect());
  Ui ui(*ctx_, id_.with("menu_bar"), Rect{{start.x, bar.min.y}, bar.max}, Layout::left_to_right(Align::center),
        Painter(*ctx_, w->DrawList, from_im(w->ClipRect)));
  ui.style_ = style_;
  fn(ui);
  ImGui::EndMenuBar();
}

Response Ui::menu_button(std::string_view salt, std::string_view title, const std::function<void(Ui&)>& fn,
                         bool enabled) {
  const Id id = make_id(salt);
  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  const ImVec2 before = layout_.is_horizontal() ? to_im(cursor_) : ImVec2(max_rect_.min.x, cursor_.y);
  parent->DC.CursorPos = before;
  ctx_->impl().note_missing_glyphs(ImGui::GetFont(), title);
  const bool open = ImGui::BeginMenu(bridge::labelled_id(title, id).c_str(), enabled && enabled_);
  Rect rect;
  bool hovered = false;
  if (open) {
    rect = Rect{from_im(before), {parent->DC.CursorPosPrevLine.x, before.y + parent->DC.PrevLineSize.y}};
    Ui menu = ui_over_popup_window(*ctx_, id, Layout::top_down_justified());
    menu.closes_popup_on_click_ = true;
    fn(menu);
    ImGui::EndMenu();
    hovered = rect.contains(input().pointer_pos().value_or(Pos2{-1e9f, -1e9f}));
  } else {
    rect = from_im(ImGui::GetCurrentContext()->LastItemData.Rect);
    hovered = ImGui::IsItemHovered();
  }
  commit_rect(rect);
  Response r = bare_response(id, rect, enabled && enabled_);
  r.hovered_ = hovered;
  ctx_->widget_log_mut().add({id, "menu", std::string(title), rect, r.enabled, r.hovered_, open, false,
                              open ? "open" : "closed"});
  return r;
}

Response Ui::menu_item(std::string_view salt, std::string_view text, std::string_view shortcut, bool checked,
                       bool enabled) {
  const Id id = make_id(salt);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->DC.CursorPos = layout_.is_horizontal() ? to_im(cursor_) : ImVec2(max_rect_.min.x, cursor_.y);
  const std::string sc(shortcut);
  ctx_->impl().note_missing_glyphs(ImGui::GetFont(), text);
  ctx_->impl().note_missing_glyphs(ImGui::GetFont(), shortcut);
  const bool pressed = ImGui::MenuItem(bridge::labelled_id(text, id).c_str(), sc.empty() ? nullptr : sc.c_str(),
                                       checked, enabled && enabled_);
  const Rect rect = from_im(ImGui::GetCurrentContext()->LastItemData.Rect);
  commit_rect(rect);
  Response r = bare_response(id, rect, enabled && enabled_);
  r.hovered_ = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  r.clicked_ = pressed;
  record_widget(r, "menu_item", text, checked ? "true" : "false");
  return r;
}

void Ui::close_menu() { ImGui::CloseCurrentPopup(); }

bool Ui::popup(Id id, const std::function<void(Ui&)>& fn) {
  if (measuring_) return false;  // an open popup is shown by the drawing run only
  const ImGuiWindowFlags flags =
      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings;
  if (!ImGui::BeginPopupEx(fold_id(id), flags)) return false;
  Ui ui = ui_over_popup_window(*ctx_, id, Layout::top_down_justified());
  ui.style_ = style_;
  fn(ui);
  ctx_->widget_log_mut().add({id, "popup", "", from_im(ImGui::GetCurrentWindow()->Rect()), true,
                              ImGui::IsWindowHovered(), false, false, "open"});
  ImGui::EndPopup();
  return true;
}

bool Ui::context_menu(const Response& response, const std::function<void(Ui&)>& fn) {
  const Id pid = response.id.with("context_menu");
  if (response.secondary_clicked()) ctx_->open_popup(pid);
  return popup(pid, [&](Ui& ui) {
    ui.closes_popup_on_click_ = true;
    fn(ui);
  });
}

void Ui::show_tooltip_for(const Response& response, std::string_view text) { response.on_hover_text_any(text); }

}  // namespace tamsel::ui
