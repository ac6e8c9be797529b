#pragma once
// The small graph in which the user shapes a pen pressure curve: the curve over
// a light grid with its control points as handles. Dragging a handle moves it,
// pressing on empty graph space adds a point there and drags it, and a double
// click removes an interior point. The compact layout (brush settings) keeps
// the end points fixed; the large one (pen pressure calibration) lets them
// slide along the bottom and top edges and keeps the curve from falling.
//
// Call it every frame with the caller's curve; it changes the curve in place
// and returns true in a frame in which the curve changed (then store it).
// Between frames it remembers only the index of the dragged point.
//
// Thread use: UI thread only, inside a UI pass.

#include <cstdint>

#include "paint/pressure_curve.h"
#include "ui/ui.h"

namespace tamsel::ui {

// The toolkit id of the editor chosen by `editor_key` (a fixed value per caller).
Id pressure_curve_editor_id(std::uint64_t editor_key);

bool pressure_curve_editor(Ui& ui, std::uint64_t editor_key, paint::PressureCurve& curve, Color32 colour, bool large);

}  // namespace tamsel::ui
