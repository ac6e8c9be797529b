#pragma once
// Enclose and Fill: every region that lies wholly inside the pixel selection
// is filled with the paint colour, as one undoable edit of the active layer
// or of the mask being edited. The enclosure search runs under a fixed work
// budget (memory, contour size, work and six seconds) and says which limit
// stopped it; regions touching the selection's edge are left alone.
//
// Threads: UI thread only (inside the command executor).

#include "app/fill_queue.h"

namespace tamsel::app {

struct AppState;

void run_enclose_and_fill(AppState& app, FillServices& services = default_fill_services());

}  // namespace tamsel::app
