#pragma once
// Where the canvas overlays paint: a small set of shapes in points. The
// program paints them with a layer painter of the toolkit, which first drops
// every shape that lies wholly outside the clip rectangle (a 16k-line grid
// or thousands of outlines zoomed in only cost what is visible); tests record
// them instead.
//
// UI thread only.

#include <span>
#include <string_view>

#include "ui/color.h"
#include "ui/geometry.h"
#include "ui/painter.h"
#include "ui/style.h"

namespace tamsel::ui::shell {

class OverlayShapes {
 public:
  virtual ~OverlayShapes() = default;
  virtual Rect clip_rect() const = 0;
  virtual void segment(Pos2 a, Pos2 b, Stroke stroke) = 0;
  virtual void polyline(std::span<const Pos2> points, Stroke stroke, bool closed) = 0;
  virtual void circle_filled(Pos2 centre, float radius, Color32 fill) = 0;
  virtual void circle_stroke(Pos2 centre, float radius, Stroke stroke) = 0;
  virtual void rect_filled(Rect r, CornerRadius radius, Color32 fill) = 0;
  virtual void rect_stroke(Rect r, CornerRadius radius, Stroke stroke) = 0;
  // A closed shape through the points, filled, then outlined.
  virtual void convex_polygon(std::span<const Pos2> points, Color32 fill, Stroke stroke) = 0;
  // Laid out on one line, without wrapping.
  virtual Vec2 text_size(std::string_view text, const FontId& font) = 0;
  virtual void text(Pos2 pos, Align2 anchor, std::string_view text, const FontId& font, Color32 color) = 0;
};

// Paints through a toolkit painter, culling what the clip rectangle hides.
class PainterOverlayShapes final : public OverlayShapes {
 public:
  explicit PainterOverlayShapes(Painter painter) : painter_(painter) {}
  Rect clip_rect() const override { return painter_.clip_rect(); }
  void segment(Pos2 a, Pos2 b, Stroke stroke) override;
  void polyline(std::span<const Pos2> points, Stroke stroke, bool closed) override;
  void circle_filled(Pos2 centre, float radius, Color32 fill) override;
  void circle_stroke(Pos2 centre, float radius, Stroke stroke) override;
  void rect_filled(Rect r, CornerRadius radius, Color32 fill) override;
  void rect_stroke(Rect r, CornerRadius radius, Stroke stroke) override;
  void convex_polygon(std::span<const Pos2> points, Color32 fill, Stroke stroke) override;
  Vec2 text_size(std::string_view text, const FontId& font) override;
  void text(Pos2 pos, Align2 anchor, std::string_view text, const FontId& font, Color32 color) override;

 private:
  bool visible(Rect bounds) const;
  Painter painter_;
};

}  // namespace tamsel::ui::shell
