#pragma once
// A recording stand-in for the overlays' paint layer: every shape in order,
// with its geometry, so tests assert what a frame would paint.

#include <string>
#include <vector>

#include "ui/shell/overlay_shapes.h"

namespace tamsel::ui::shell {

struct RecordedShape {
  std::string kind;  // "segment", "polyline", "circle_filled", "circle_stroke", "rect_filled", "rect_stroke", "polygon", "text"
  std::vector<Pos2> points;  // segment ends, polyline and polygon points, the circle centre, the rectangle corners
  float radius = 0.0f;
  float width = 0.0f;
  Color32 colour;
  bool closed = false;
  std::string text;
};

class RecordingOverlayShapes final : public OverlayShapes {
 public:
  explicit RecordingOverlayShapes(Rect clip = {{0, 0}, {800, 600}}) : clip_(clip) {}
  std::vector<RecordedShape> shapes;

  Rect clip_rect() const override { return clip_; }
  void segment(Pos2 a, Pos2 b, Stroke s) override { put("segment", {a, b}, 0, s.width, s.color); }
  void polyline(std::span<const Pos2> p, Stroke s, bool closed) override {
    put("polyline", {p.begin(), p.end()}, 0, s.width, s.color, closed);
  }
  void circle_filled(Pos2 c, float r, Color32 fill) override { put("circle_filled", {c}, r, 0, fill); }
  void circle_stroke(Pos2 c, float r, Stroke s) override { put("circle_stroke", {c}, r, s.width, s.color); }
  void rect_filled(Rect r, CornerRadius cr, Color32 fill) override {
    put("rect_filled", {r.min, r.max}, static_cast<float>(cr.nw), 0, fill);
  }
  void rect_stroke(Rect r, CornerRadius cr, Stroke s) override {
    put("rect_stroke", {r.min, r.max}, static_cast<float>(cr.nw), s.width, s.color);
  }
  void convex_polygon(std::span<const Pos2> p, Color32 fill, Stroke s) override {
    put("polygon", {p.begin(), p.end()}, 0, s.width, fill, true);
  }
  // Every character 7 points wide, a line 12 points high.
  Vec2 text_size(std::string_view t, const FontId&) override {
    return {7.0f * static_cast<float>(t.size()), t.empty() ? 0.0f : 12.0f};
  }
  void text(Pos2 pos, Align2, std::string_view t, const FontId& font, Color32 c) override {
    put("text", {pos}, font.size, 0, c, false, t);
  }

  std::vector<RecordedShape> of_kind(std::string_view kind) const {
    std::vector<RecordedShape> out;
    for (const auto& s : shapes) {
      if (s.kind == kind) out.push_back(s);
    }
    return out;
  }

 private:
  void put(std::string_view kind, std::vector<Pos2> points, float radius, float width, Color32 colour,
           bool closed = false, std::string_view text = {}) {
    RecordedShape r;
    r.kind = kind;
    r.points = std::move(points);
    r.radius = radius;
    r.width = width;
    r.colour = colour;
    r.closed = closed;
    r.text = text;
    shapes.push_back(std::move(r));
  }
  Rect clip_;
};

}  // namespace tamsel::ui::shell
