#include "gpu/graphics_context.h"

#include "gpu/startup_choices.h"

namespace tamsel::gpu {

namespace {
// How long the tile store may wait for a software device; see below.
constexpr std::chrono::seconds kSoftwareDeviceWaitLimit{180};
}  // namespace

std::variant<GpuContext, GraphicsInitFailure> create_graphics_context(const GraphicsSetupOptions& options) {
  GpuContext context;
  const std::uint32_t width = std::max(options.width, 1u);
  const std::uint32_t height = std::max(options.height, 1u);

  InstanceDescriptor instance_descriptor;
  instance_descriptor.validation = options.validation;
  instance_descriptor.extensions = options.instance_extensions;
  auto instance = Instance::create(instance_descriptor);
  // Without an instance no adapter can be found.
  if (!instance.ok()) return adapter_request_failure(instance.error().message);
  context.instance = *instance;

  if (!options.create_surface) return surface_creation_failure("no window surface factory");
  auto surface = Surface::create(context.instance, options.create_surface);
  if (!surface.ok()) return surface_creation_failure(surface.error().message);
  context.surface = *surface;

  // Adapters come in high-performance order (discrete first); the first one
  // that can present to the window is taken.
  for (const Adapter& a : context.instance.enumerate_adapters()) {
    if (context.surface.is_supported_by(a)) {
      context.adapter = a;
      break;
    }
  }
  if (!context.adapter.is_valid()) {
    return adapter_request_failure("no Vulkan 1.3 adapter can present to the window");
  }
  if (!context.adapter.supports_immediate_data()) return missing_immediates_failure();
  // A software device builds each shader's machine code inside the queue the
  // first time a draw uses it, so the first stroke committed or the first
  // canvas drawn can keep the queue busy far longer than a hung GPU would:
  // such a wait is slow, not failed.
  if (context.adapter.info().type == AdapterType::cpu) set_tile_wait_limit(kSoftwareDeviceWaitLimit);

  DeviceDescriptor device_descriptor;
  device_descriptor.uncaptured_error_callback = uncaptured_error_recorder(options.reporter);
  device_descriptor.device_lost_callback = device_lost_recorder(options.reporter);
  auto device = context.adapter.request_device(device_descriptor);
  if (!device.ok()) return device_request_failure(device.error().message);
  context.device = *device;
  context.queue = context.device.queue();

  const SurfaceCapabilities caps = context.surface.get_capabilities(context.adapter);
  context.surface_config = choose_surface_configuration(caps, width, height, present_mode_from_environment());
  // The GUI draws on the linear twin of an sRGB surface, so its blending
  // matches the toolkit's (done on encoded values).
  const TextureFormat twin = srgb_twin(context.surface_config.format);
  if (twin != context.surface_config.format && context.device.surface_view_formats_supported()) {
    context.surface_config.view_formats = {twin};
  }
  context.surface.configure(context.device, context.surface_config);
  return context;
}

}  // namespace tamsel::gpu
