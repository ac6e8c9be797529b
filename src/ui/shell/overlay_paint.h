#pragma once
// The canvas overlays as shapes: the placeholder and the Graphic Outlines
// view, the guides (grid, symmetry, perspective, ruler and guide segments),
// the crop box, the editing gestures and the pointer feedback, plus the
// placement rules of the floating pieces that go with them. Nothing here
// takes input or queues a command; `overlay_pass.h` runs them in order.
//
// Inputs are window physical pixels; every shape is in points (divided by
// `ppp`, the toolkit's pixels per point). UI thread only.

#include <optional>

#include "ui/shell/overlay_frame.h"
#include "ui/shell/overlay_shapes.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui::shell {

// The toolkit's pixels per point, or 1 when it is not a positive number.
float overlay_safe_ppp(float ppp);
// `v` limited to [lo, hi], upper bound first: an empty range gives `lo`.
float overlay_clamp_low_wins(float v, float lo, float hi);

// A premultiplied colour with every channel scaled by `factor`, plus 0.5,
// clamped to 0..255 and truncated.
Color32 overlay_scaled_colour(Color32 c, float factor);

// "No project open" with its hint, centred in `area`.
void paint_empty_canvas_placeholder(OverlayShapes& shapes, Rect area, const ThemePalette& palette);
// The outline view's paper, outlines and corner notice (nothing while the view is off).
void paint_outline_view(OverlayShapes& shapes, const VectorOverlayFrame& vector, Rect area, float ppp,
                        const ThemePalette& palette);
// Grid, symmetry, perspective, then the plain guide segments or the ruler overlay.
void paint_canvas_guides(OverlayShapes& shapes, const CanvasFrameInputs& in, Rect area, float ppp,
                         const ThemePalette& palette);
// The crop box: frame, rule-of-thirds lines, corner and edge handles (nothing unless present).
void paint_crop_box(OverlayShapes& shapes, const CropOverlay& crop, float ppp);
// A transform box: edges, the link from the edge midpoint nearest the knob, the knob and the handles.
void paint_transform_frame(OverlayShapes& shapes, const std::array<OverlayPoint, 4>& corners, OverlayPoint knob,
                           float ppp);
// The editing overlays with the pointer feedback and the crop box in their
// places: vertices, lasso, path previews, transform box, line preview, brush
// outline, clone marker, loupe, frame boxes, crop box, marquee, mesh.
void paint_canvas_editing(OverlayShapes& shapes, const CanvasOverlayFrame& frame, Rect screen, float ppp,
                          const ThemePalette& palette);

// Where the crop toolbar's top-centre goes: 14 points below the middle of
// the box's bottom edge, kept 40 points inside the window's left, right and
// top edges and 24 points above its bottom edge (the lower bound wins when a
// window is too small for both).
Pos2 crop_toolbar_position(const CropOverlay& crop, Rect screen, float ppp);

struct LoupePlacement {
  Pos2 centre;
  float radius = 0.0f;
};
// Where the colour loupe goes for a pointer at `position` (physical pixels);
// none when the window leaves it no room.
std::optional<LoupePlacement> color_loupe_placement(Rect screen, OverlayPoint position, float ppp);

}  // namespace tamsel::ui::shell
