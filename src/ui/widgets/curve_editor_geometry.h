#pragma once
// The geometry of the pressure curve editor: its size, the mapping between the
// curve's 0..1 square and the plot on screen, and the edits (pick, insert,
// drag, remove) with the clamping of the compact and the large layout.
//
// Every edit keeps within the point list whatever curve it is given; the
// clamping keeps a valid curve valid (x strictly increasing, and in the large
// layout y never falling).
//
// Thread use: pure functions; any thread.

#include <cstddef>
#include <optional>
#include <span>

#include "paint/pressure_curve.h"

namespace tamsel::ui {

struct CurveEditorSize {
  float width = 0.0f;
  float height = 0.0f;
};

// The available width clamped to 120..200 points (compact) or 120..280
// (large); 96 or 140 points high.
CurveEditorSize curve_editor_size(float available_width, bool large);

// A position on screen, in points.
struct CurveScreenPos {
  float x = 0.0f;
  float y = 0.0f;
};

// The plot: the editor's rectangle inset by 3 points; y grows upwards.
struct CurvePlot {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  static CurvePlot inside(float rect_left, float rect_top, float rect_right, float rect_bottom);
  CurveScreenPos to_screen(paint::CurvePoint p) const;
  // A pointer mapped back to the curve's square, both coordinates within 0..1.
  paint::CurvePoint from_screen(CurveScreenPos pointer) const;
};

// Handles pick within this many points.
inline constexpr float kCurvePickRadius = 9.0f;
// Most points a curve may have.
inline constexpr std::size_t kCurveMaxPoints = paint::kMaxCurvePoints;

// The point under the pointer: the nearest of the candidates within the pick
// radius, the earlier on a tie. Candidates: every point (large) or all but the
// first and last (compact, and always when `interior_only`).
std::optional<std::size_t> pick_curve_point(std::span<const paint::CurvePoint> points, const CurvePlot& plot,
                                            CurveScreenPos pointer, bool large, bool interior_only = false);

// The start of a drag: picks the handle under the pointer, else inserts a
// point there (fewer than 8 points, between the first and last x; in the large
// layout its y kept between its neighbours'). Either turns a gamma curve into
// its point list. Gives the index to drag, or none.
std::optional<std::size_t> begin_curve_drag(paint::PressureCurve& curve, const CurvePlot& plot, CurveScreenPos pointer,
                                            bool large);

// Moves point `index` towards `target` (in the curve's square) under the
// layout's rules: compact moves interior points only, 0.01 in x from their
// neighbours; large moves every point, the first along y = 0 and the last
// along y = 1, interior points between their neighbours' y, keeping
// min(0.01, a quarter of the neighbours' x distance) in x. True when the point moved.
bool drag_curve_point(paint::PressureCurve& curve, std::size_t index, paint::CurvePoint target, bool large);

// A double click: removes the interior point under the pointer from a list of
// at least 3 points. In the compact layout a list left with 2 points becomes
// the straight response (gamma 1). True when a point was removed.
bool remove_curve_point(paint::PressureCurve& curve, const CurvePlot& plot, CurveScreenPos pointer, bool large);

}  // namespace tamsel::ui
