#pragma once
// The graphics device of the main window: Vulkan instance, surface on the SDL
// window, adapter, device and configured surface. A failure ends start-up with
// the "Tamsel can't start" box and exit code 1. Main thread only.

#include <cstdint>
#include <memory>

#include "gpu/graphics_context.h"
#include "gpu/graphics_errors.h"
#include "gpu/surface.h"
#include "platform/event_loop.h"

namespace tamsel::app {

// Makes Vulkan surfaces on `window` (for the first context and for surfaces
// made again after a loss).
gpu::SurfaceFactory window_surface_factory(SDL_Window* window);

// Creates the context for `window`; never returns on failure. The device's
// failure recorders ask `redraw` (the window's target) for a redraw.
gpu::GpuContext create_window_graphics(const platform::Window& window,
                                       std::shared_ptr<gpu::GraphicsErrorState> errors,
                                       std::weak_ptr<gpu::RedrawTarget> redraw);

// The window's inner size in physical pixels (each at least 1) and its scale
// factor (physical pixels per logical pixel, 1 when unknown).
struct WindowMetrics {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  double scale = 1.0;
};
WindowMetrics window_metrics(const platform::Window& window);

}  // namespace tamsel::app
