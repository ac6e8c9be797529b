#pragma once
// A window's drawing surface and its swapchain. The window system creates the
// backend surface (the layer stays free of any window library): the caller
// hands a function that receives the backend instance handle and returns the
// backend surface handle, e.g. through SDL_Vulkan_CreateSurface. The instance
// must have been created with the window system's instance extensions.
//
// Frame flow: get_current_texture, render into it (its view is a render
// attachment), present. A surface reporting `outdated` or `lost` is
// configured again by the caller (for example on resize).
//
// Thread use: the owning (UI) thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "gpu/instance.h"
#include "gpu/resources.h"
#include "gpu/types.h"

namespace tamsel::gpu {

namespace detail {
struct SurfaceImpl;
}  // namespace detail

class Device;

enum class PresentMode : std::uint8_t { fifo, fifo_relaxed, immediate, mailbox, auto_vsync, auto_no_vsync };
enum class CompositeAlphaMode : std::uint8_t { auto_mode, opaque, pre_multiplied, post_multiplied, inherit };

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;  // in the order the surface reports them
  std::vector<PresentMode> present_modes;
  std::vector<CompositeAlphaMode> alpha_modes;
  TextureUsage usages = TextureUsage::none;
};

struct SurfaceConfiguration {
  TextureUsage usage = TextureUsage::render_attachment;
  TextureFormat format = TextureFormat::undefined;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  PresentMode present_mode = PresentMode::fifo;
  std::uint32_t desired_maximum_frame_latency = 2;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::auto_mode;
  std::vector<TextureFormat> view_formats;
};

struct SurfaceTexture {
  enum class Status : std::uint8_t { success, suboptimal, timeout, outdated, lost, error };
  Texture texture;  // valid for success and suboptimal
  Status status = Status::error;
};

// Creates the backend surface on `backend_instance`; returns its handle, or an
// error whose message the caller shows after "create_surface: ".
using SurfaceFactory = std::function<Result<std::uint64_t>(void* backend_instance)>;

class Surface {
 public:
  static Result<Surface> create(const Instance& instance, const SurfaceFactory& factory);

  Surface() = default;
  bool is_valid() const { return impl_ != nullptr; }

  // Whether the adapter's queue can present to this surface.
  bool is_supported_by(const Adapter& adapter) const;
  SurfaceCapabilities get_capabilities(const Adapter& adapter) const;

  // (Re)creates the swapchain; refusals go to the device's error callback.
  void configure(const Device& device, const SurfaceConfiguration& configuration);
  SurfaceTexture get_current_texture();
  // Presents the texture of the last get_current_texture after all work
  // submitted so far.
  void present();

 private:
  std::shared_ptr<detail::SurfaceImpl> impl_;
};

}  // namespace tamsel::gpu
