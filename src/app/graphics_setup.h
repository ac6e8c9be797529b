#pragma once
// The graphics device of the main window: Vulkan instance, surface on the SDL
// window, adapter, device and configured surface. A failure ends start-up with
// the "Tamsel can't start" box and exit code 1. Main thread only.

#include <memory>

#include "gpu/graphics_context.h"
#include "gpu/graphics_errors.h"
#include "platform/event_loop.h"

namespace tamsel::app {

// Creates the context for `window`; never returns on failure.
gpu::GpuContext create_window_graphics(const platform::Window& window,
                                       std::shared_ptr<gpu::GraphicsErrorState> errors);

}  // namespace tamsel::app
