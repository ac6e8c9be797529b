#pragma once
// Drawing into the current layer of a UI: filled and stroked rectangles with
// per-corner radii, circles, line segments, polylines, convex polygons, text
// and images, all clipped to the painter's clip rectangle. Colours are
// premultiplied (see color.h).

#include <span>
#include <string_view>

#include "ui/color.h"
#include "ui/geometry.h"
#include "ui/style.h"
#include "ui/texture_store.h"

struct ImDrawList;

namespace tamsel::ui {

class Context;

// Where a rectangle's outline lies relative to its edge.
enum class StrokeKind : std::uint8_t { inside, middle, outside };

class Painter {
 public:
  Painter(Context& ctx, ImDrawList* list, Rect clip) : ctx_(&ctx), list_(list), clip_(clip) {}

  Rect clip_rect() const { return clip_; }
  // A painter for the same layer clipped to the intersection with `clip`.
  Painter with_clip_rect(Rect clip) const { return Painter(*ctx_, list_, clip_.intersect(clip)); }
  void set_clip_rect(Rect clip) { clip_ = clip; }

  void rect_filled(Rect r, CornerRadius radius, Color32 fill) const;
  void rect_stroke(Rect r, CornerRadius radius, Stroke stroke, StrokeKind kind = StrokeKind::middle) const;
  void circle_filled(Pos2 center, float radius, Color32 fill) const;
  void circle_stroke(Pos2 center, float radius, Stroke stroke) const;
  void line_segment(Pos2 a, Pos2 b, Stroke stroke) const;
  // An open (or closed) polyline through the points.
  void line(std::span<const Pos2> points, Stroke stroke, bool closed = false) const;
  void convex_polygon(std::span<const Pos2> points, Color32 fill, Stroke stroke = {}) const;
  // Text on one line; `anchor` says which point of the text's box lies at `pos`.
  // Returns the box. Literal text: never interpreted as a format string.
  Rect text(Pos2 pos, Align2 anchor, std::string_view text, const FontId& font, Color32 color) const;
  // Text wrapped at `wrap_width` points from `pos` (its top-left corner); returns the box.
  Rect text_wrapped(Pos2 pos, std::string_view text, const FontId& font, Color32 color, float wrap_width) const;
  // Image `texture` stretched over `r`, its `uv` part (0..1), multiplied by `tint`.
  void image(TextureId texture, Rect r, Rect uv = {{0, 0}, {1, 1}}, Color32 tint = Color32::white()) const;

  Context& ctx() const { return *ctx_; }

 private:
  bool push_clip() const;
  void pop_clip() const;
  Context* ctx_;
  ImDrawList* list_;
  Rect clip_;
};

}  // namespace tamsel::ui
