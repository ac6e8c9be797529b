#include "ui/shell/overlay_shapes.h"

#include <algorithm>
#include <vector>

#include "ui/context.h"

namespace tamsel::ui::shell {

namespace {

Rect overlay_segment_bounds(Pos2 a, Pos2 b, float pad) {
  return Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}}.expand(pad);
}

// Closed-interval overlap, so a line lying exactly on the clip edge still counts.
bool overlay_bounds_touch(const Rect& a, const Rect& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

}  // namespace

bool PainterOverlayShapes::visible(Rect bounds) const { return overlay_bounds_touch(bounds, painter_.clip_rect()); }

void PainterOverlayShapes::segment(Pos2 a, Pos2 b, Stroke stroke) {
  if (!visible(overlay_segment_bounds(a, b, stroke.width))) return;
  painter_.line_segment(a, b, stroke);
}

void PainterOverlayShapes::polyline(std::span<const Pos2> points, Stroke stroke, bool closed) {
  if (points.size() < 2) return;
  // Runs of consecutive visible segments are drawn as one line each; hidden
  // segments are dropped before they turn into vertices.
  std::vector<Pos2> run;
  const std::size_t n = points.size();
  const std::size_t segments = closed ? n : n - 1;
  auto flush = [&] {
    if (run.size() >= 2) painter_.line(run, stroke, false);
    run.clear();
  };
  for (std::size_t i = 0; i < segments; ++i) {
    const Pos2 a = points[i];
    const Pos2 b = points[(i + 1) % n];
    if (!visible(overlay_segment_bounds(a, b, stroke.width))) {
      flush();
      continue;
    }
    if (run.empty()) run.push_back(a);
    run.push_back(b);
  }
  if (closed && run.size() == n + 1) {
    run.pop_back();
    painter_.line(run, stroke, true);
    return;
  }
  flush();
}

void PainterOverlayShapes::circle_filled(Pos2 centre, float radius, Color32 fill) {
  if (!visible(Rect::from_center_size(centre, {radius * 2, radius * 2}))) return;
  painter_.circle_filled(centre, radius, fill);
}

void PainterOverlayShapes::circle_stroke(Pos2 centre, float radius, Stroke stroke) {
  const float d = (radius + stroke.width) * 2;
  if (!visible(Rect::from_center_size(centre, {d, d}))) return;
  painter_.circle_stroke(centre, radius, stroke);
}

void PainterOverlayShapes::rect_filled(Rect r, CornerRadius radius, Color32 fill) {
  if (!visible(r)) return;
  painter_.rect_filled(r, radius, fill);
}

void PainterOverlayShapes::rect_stroke(Rect r, CornerRadius radius, Stroke stroke) {
  if (!visible(r.expand(stroke.width))) return;
  painter_.rect_stroke(r, radius, stroke);
}

void PainterOverlayShapes::convex_polygon(std::span<const Pos2> points, Color32 fill, Stroke stroke) {
  if (points.empty()) return;
  Rect bounds{points[0], points[0]};
  for (Pos2 p : points) bounds = bounds.union_with({p, p});
  if (!visible(bounds.expand(stroke.width))) return;
  painter_.convex_polygon(points, fill, stroke);
}

Vec2 PainterOverlayShapes::text_size(std::string_view text, const FontId& font) {
  return painter_.ctx().text_size(text, font);
}

void PainterOverlayShapes::text(Pos2 pos, Align2 anchor, std::string_view text, const FontId& font, Color32 color) {
  painter_.text(pos, anchor, text, font, color);
}

}  // namespace tamsel::ui::shell
