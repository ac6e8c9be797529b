#pragma once
// Putting a frame of the main window on screen: the window surface's
// (re)configuration with its fallbacks, the acquisition outcome and what it
// leads to, and the draw itself (backdrop, canvas, GUI) on the GPU layer.
//
// UI thread only.

#include <cstdint>
#include <variant>

#include "app/frame_services.h"
#include "gpu/graphics_errors.h"
#include "gpu/surface.h"
#include "render/canvas_render.h"

struct SDL_Window;

namespace tamsel::app {

struct SurfaceModes {
  gpu::PresentMode present_mode = gpu::PresentMode::fifo;
  gpu::CompositeAlphaMode alpha_mode = gpu::CompositeAlphaMode::auto_mode;
  friend bool operator==(const SurfaceModes&, const SurfaceModes&) = default;
};

// The stored configuration checked against a surface's capabilities: the
// format must be offered; the present mode falls back to vertical sync (FIFO),
// then to the first offered; the alpha mode to the first offered.
std::variant<SurfaceModes, gpu::SurfaceReplaceError> choose_surface_modes(const gpu::SurfaceCapabilities& caps,
                                                                          const gpu::SurfaceConfiguration& stored);

// What an acquisition outcome leads to.
enum class AcquireAction : std::uint8_t {
  draw,                   // draw and present
  draw_then_reconfigure,  // suboptimal: draw, present, then reconfigure
  skip,                   // nothing drawn (timed out)
  reconfigure,            // outdated
  recreate,               // lost, and no graphics failure is being handled
  wait_for_recovery,      // lost while a graphics failure is handled elsewhere
  report_validation,      // the acquisition itself failed validation
};
AcquireAction acquisition_action(gpu::SurfaceTexture::Status status, bool graphics_failure_pending);
// The frame code of an action that draws nothing (recreate: when it worked).
FrameCode acquisition_code(AcquireAction action);

// The dark backdrop around the canvas when no UI pass gives the theme's.
inline constexpr gpu::Color kBackdropClearColor = ui::UiPass::kDefaultBackdropColor;

// The view the GUI draws on: the linear twin of an sRGB surface texture when
// the surface allows it (blending then matches the toolkit's), else the
// texture's own format.
gpu::TextureView gui_target_view(const gpu::Texture& texture, const gpu::SurfaceConfiguration& config);

// The GPU side of the main window's frames.
class GpuFrameBackend final : public FrameBackend {
 public:
  GpuFrameBackend(SDL_Window* window, gpu::GraphicsErrorReporter reporter, gpu::SurfaceFactory create_surface);

  std::optional<gpu::GpuTileError> device_last_failure() override;
  std::optional<gpu::GpuTileError> device_health() override;
  std::optional<FrameCode> ensure_surface(AppState& app) override;
  Status render_canvas_full(AppState& app) override;
  Status render_canvas_dirty_tiles(AppState& app, std::span<const std::uint64_t> tiles,
                                   const paint::DirtyRect& damage) override;
  FrameCode present(AppState& app, bool canvas_only) override;

  // Binds the backend to the state's tile device (read on every check).
  void attach(AppState& app);

 private:
  // Creates a new surface for the window and configures it from the stored
  // configuration; nothing on success, else the frame's code.
  std::optional<FrameCode> recreate_surface(AppState& app);
  void reconfigure(AppState& app);
  void draw(AppState& app, const gpu::Texture& texture, bool canvas_only);
  // What both canvas renders read of the application.
  render::CanvasRenderInputs canvas_render_inputs(AppState& app);

  SDL_Window* window_;
  gpu::GraphicsErrorReporter reporter_;
  gpu::SurfaceFactory create_surface_;
  std::shared_ptr<render::GpuTileDevice> tiles_;
  render::CanvasRenderer renderer_;
};

}  // namespace tamsel::app
