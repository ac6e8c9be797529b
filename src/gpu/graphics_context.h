#pragma once
// Brings up the graphics device for the first window: instance, surface on the
// window, adapter able to present to it, device and queue with immediate data,
// the device callbacks wired to the shared error state, and the configured
// surface. Every failure on this road is returned as the detail and guidance
// that the start-up failure box shows (nothing is retried here).
//
// UI thread, once.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "gpu/device.h"
#include "gpu/graphics_errors.h"
#include "gpu/graphics_init_failure.h"
#include "gpu/instance.h"
#include "gpu/surface.h"

namespace tamsel::gpu {

struct GpuContext {
  Instance instance;
  Surface surface;
  Adapter adapter;
  Device device;
  Queue queue;
  SurfaceConfiguration surface_config;  // reused on every resize
};

struct GraphicsSetupOptions {
  // The window system's instance extensions and its surface factory.
  std::vector<std::string> instance_extensions;
  SurfaceFactory create_surface;
  // The window's inner size in physical pixels (a side of 0 becomes 1).
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  // Backend validation (tests and TAMSEL_VALIDATION=1); off in releases.
  bool validation = false;
  // Where the device callbacks record their failures.
  GraphicsErrorReporter reporter;
};

// The context, or the failure to show with show_graphics_init_failure.
std::variant<GpuContext, GraphicsInitFailure> create_graphics_context(const GraphicsSetupOptions& options);

}  // namespace tamsel::gpu
