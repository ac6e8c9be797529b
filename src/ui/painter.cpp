#include "ui/painter.h"

#include <cmath>
#include <vector>

#include "ui/context_impl.h"

namespace tamsel::ui {

using bridge::to_im;

namespace {

// A closed path around `r` with each corner rounded by its own radius.
void path_rounded_rect(ImDrawList* dl, Rect r, CornerRadius cr, float shrink) {
  const float max_r = std::min(r.width(), r.height()) * 0.5f;
  auto radius = [&](std::uint8_t v) { return std::clamp(static_cast<float>(v) - shrink, 0.0f, max_r); };
  const float nw = radius(cr.nw), ne = radius(cr.ne), se = radius(cr.se), sw = radius(cr.sw);
  constexpr float kPi = 3.14159265358979f;
  auto corner = [&](float rad, ImVec2 corner_pt, ImVec2 center, float a0, float a1) {
    if (rad <= 0.0f) {
      dl->PathLineTo(corner_pt);
    } else {
      dl->PathArcTo(center, rad, a0, a1);
    }
  };
  corner(nw, to_im(r.min), {r.min.x + nw, r.min.y + nw}, kPi, 1.5f * kPi);
  corner(ne, {r.max.x, r.min.y}, {r.max.x - ne, r.min.y + ne}, 1.5f * kPi, 2.0f * kPi);
  corner(se, to_im(r.max), {r.max.x - se, r.max.y - se}, 0.0f, 0.5f * kPi);
  corner(sw, {r.min.x, r.max.y}, {r.min.x + sw, r.max.y - sw}, 0.5f * kPi, kPi);
}

}  // namespace

bool Painter::push_clip() const {
  if (!list_ || !clip_.is_positive()) return false;
  list_->PushClipRect(to_im(clip_.min), to_im(clip_.max), false);
  return true;
}

void Painter::pop_clip() const { list_->PopClipRect(); }

void Painter::rect_filled(Rect r, CornerRadius radius, Color32 fill) const {
  if (fill.a == 0 || !r.is_positive() || !push_clip()) return;
  path_rounded_rect(list_, r, radius, 0.0f);
  list_->PathFillConvex(to_im(fill));
  pop_clip();
}

void Painter::rect_stroke(Rect r, CornerRadius radius, Stroke stroke, StrokeKind kind) const {
  if (stroke.width <= 0.0f || stroke.color.a == 0 || !push_clip()) return;
  float offset = 0.0f;
  if (kind == StrokeKind::inside) offset = stroke.width * 0.5f;
  if (kind == StrokeKind::outside) offset = -stroke.width * 0.5f;
  const Rect path = r.shrink(offset);
  if (path.width() >= 0.0f && path.height() >= 0.0f) {
    path_rounded_rect(list_, path, radius, offset);
    list_->PathStroke(to_im(stroke.color), ImDrawFlags_Closed, stroke.width);
  }
  pop_clip();
}

void Painter::circle_filled(Pos2 center, float radius, Color32 fill) const {
  if (fill.a == 0 || radius <= 0.0f || !push_clip()) return;
  list_->AddCircleFilled(to_im(center), radius, to_im(fill), 0);
  pop_clip();
}

void Painter::circle_stroke(Pos2 center, float radius, Stroke stroke) const {
  if (stroke.width <= 0.0f || stroke.color.a == 0 || radius <= 0.0f || !push_clip()) return;
  list_->AddCircle(to_im(center), radius, to_im(stroke.color), 0, stroke.width);
  pop_clip();
}

void Painter::line_segment(Pos2 a, Pos2 b, Stroke stroke) const {
  if (stroke.width <= 0.0f || stroke.color.a == 0 || !push_clip()) return;
  list_->AddLine(to_im(a), to_im(b), to_im(stroke.color), stroke.width);
  pop_clip();
}

void Painter::line(std::span<const Pos2> points, Stroke stroke, bool closed) const {
  if (points.size() < 2 || stroke.width <= 0.0f || stroke.color.a == 0 || !push_clip()) return;
  std::vector<ImVec2> pts;
  pts.reserve(points.size());
  for (Pos2 p : points) pts.push_back(to_im(p));
  list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), to_im(stroke.color),
                     closed ? ImDrawFlags_Closed : ImDrawFlags_None, stroke.width);
  pop_clip();
}

void Painter::convex_polygon(std::span<const Pos2> points, Color32 fill, Stroke stroke) const {
  if (points.size() < 3 || !push_clip()) return;
  std::vector<ImVec2> pts;
  pts.reserve(points.size());
  for (Pos2 p : points) pts.push_back(to_im(p));
  if (fill.a != 0) list_->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), to_im(fill));
  if (stroke.width > 0.0f && stroke.color.a != 0) {
    list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), to_im(stroke.color), ImDrawFlags_Closed, stroke.width);
  }
  pop_clip();
}

Rect Painter::text(Pos2 pos, Align2 anchor, std::string_view text, const FontId& font, Color32 color) const {
  Context::Impl& m = ctx_->impl();
  ImFont* f = m.font_for(font);
  if (!f) return Rect::from_min_size(pos, {});
  m.note_missing_glyphs(f, text);
  const ImVec2 s = f->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  Rect box = anchor.align_size_within(Rect{pos, pos}, {s.x, s.y});
  box = box.translate({std::round(box.min.x) - box.min.x, std::round(box.min.y) - box.min.y});
  if (color.a != 0 && !text.empty() && push_clip()) {
    list_->AddText(f, font.size, to_im(box.min), to_im(color), text.data(), text.data() + text.size());
    pop_clip();
  }
  return box;
}

Rect Painter::text_wrapped(Pos2 pos, std::string_view text, const FontId& font, Color32 color, float wrap_width) const {
  Context::Impl& m = ctx_->impl();
  ImFont* f = m.font_for(font);
  if (!f) return Rect::from_min_size(pos, {});
  m.note_missing_glyphs(f, text);
  const float wrap = std::max(wrap_width, 1.0f);
  const ImVec2 s = f->CalcTextSizeA(font.size, FLT_MAX, wrap, text.data(), text.data() + text.size());
  const Pos2 at{std::round(pos.x), std::round(pos.y)};
  if (color.a != 0 && !text.empty() && push_clip()) {
    list_->AddText(f, font.size, to_im(at), to_im(color), text.data(), text.data() + text.size(), wrap);
    pop_clip();
  }
  return Rect::from_min_size(at, {s.x, s.y});
}

void Painter::image(TextureId texture, Rect r, Rect uv, Color32 tint) const {
  if (!r.is_positive() || tint.a == 0 || !push_clip()) return;
  list_->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), to_im(r.min), to_im(r.max),
                  to_im(uv.min), to_im(uv.max), to_im(tint));
  pop_clip();
}

}  // namespace tamsel::ui
