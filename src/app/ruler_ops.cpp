#include "app/app_state.h"
#include "app/operation_handlers.h"

namespace tamsel::app {

namespace {

// The switch itself waits for the window's thread (the handler after the frame).
void ruler_ops_toggle_fullscreen(AppState& app, const commands::AppCommand&) {
  app.frame.fullscreen_toggle_requested = true;
  app.frame.redraw_requested = true;
}

constexpr OperationHandler kRulerAndViewOperations[] = {
    {CommandOperation::toggle_window_fullscreen, &ruler_ops_toggle_fullscreen},
};

}  // namespace

std::span<const OperationHandler> ruler_and_view_operations() { return kRulerAndViewOperations; }

}  // namespace tamsel::app
