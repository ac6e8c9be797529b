#pragma once
// The application state, built on the first window and owned by the event
// handler (UI thread only). Areas keep their own sub-records here as they land.

#include <memory>
#include <optional>

#include "app/notice.h"
#include "gpu/graphics_context.h"
#include "gpu/graphics_errors.h"

namespace tamsel::app {

struct AppState {
  std::optional<Notice> notice;
  // The main window's graphics device and surface, and where GPU failures are recorded.
  std::shared_ptr<gpu::GraphicsErrorState> graphics_errors;
  std::optional<gpu::GpuContext> gpu;
};

}  // namespace tamsel::app
