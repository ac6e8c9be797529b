#include "app/graphics_setup.h"

#include <vulkan/vulkan.h>
// After vulkan.h, so SDL uses its handle types.
#include <SDL.h>
#include <SDL_vulkan.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "gpu/graphics_init_failure.h"
#include "gpu/instance.h"

namespace tamsel::app {

WindowMetrics window_metrics(const platform::Window& window) {
  WindowMetrics m;
  SDL_Window* w = window.native();
  if (!w) return m;
  int width = 0, height = 0, logical_width = 0;
  SDL_Vulkan_GetDrawableSize(w, &width, &height);
  SDL_GetWindowSize(w, &logical_width, nullptr);
  m.width = static_cast<std::uint32_t>(width > 0 ? width : 1);
  m.height = static_cast<std::uint32_t>(height > 0 ? height : 1);
  if (width > 0 && logical_width > 0) m.scale = static_cast<double>(width) / logical_width;
  return m;
}

gpu::SurfaceFactory window_surface_factory(SDL_Window* window) {
  return [window](void* instance) -> Result<std::uint64_t> {
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (!SDL_Vulkan_CreateSurface(window, static_cast<VkInstance>(instance), &surface)) {
      return make_error(ErrorCode::unsupported, SDL_GetError());
    }
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(surface));
  };
}

gpu::GpuContext create_window_graphics(const platform::Window& window,
                                       std::shared_ptr<gpu::GraphicsErrorState> errors,
                                       std::weak_ptr<gpu::RedrawTarget> redraw) {
  SDL_Window* w = window.native();
  gpu::GraphicsSetupOptions options;
  unsigned count = 0;
  if (SDL_Vulkan_GetInstanceExtensions(w, &count, nullptr)) {
    std::vector<const char*> names(count);
    if (SDL_Vulkan_GetInstanceExtensions(w, &count, names.data())) {
      for (unsigned i = 0; i < count; ++i) options.instance_extensions.emplace_back(names[i]);
    }
  }
  const WindowMetrics metrics = window_metrics(window);
  options.width = metrics.width;
  options.height = metrics.height;
  options.validation = gpu::validation_requested_by_environment();
  options.reporter.state = std::move(errors);
  options.reporter.window = std::move(redraw);
  options.create_surface = window_surface_factory(w);
  auto made = gpu::create_graphics_context(options);
  if (auto* failure = std::get_if<gpu::GraphicsInitFailure>(&made)) {
    gpu::show_graphics_init_failure(failure->detail, failure->guidance);
  }
  return std::move(std::get<gpu::GpuContext>(made));
}

}  // namespace tamsel::app
