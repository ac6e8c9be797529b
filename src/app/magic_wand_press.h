#pragma once
// The Magic Wand's press with the fills' services (the sampled image comes
// from them: the reference layer, else the composite). `press_magic_wand`
// (selection_tools.h) uses the default services.
//
// UI thread only.

namespace tamsel::app {

struct AppState;
class FillServices;

void press_magic_wand(AppState& app, double x, double y, FillServices& services);

}  // namespace tamsel::app
