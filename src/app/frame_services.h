#pragma once
// What the frame calls of subsystems that are not part of the frame: the GPU
// side of drawing and presenting, the UI pass, the command executor and the
// save flow. The application installs the real ones at start-up; tests
// install fakes. An empty entry is skipped.
//
// UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "app/ui_input_services.h"
#include "commands/app_command.h"
#include "common/clock.h"
#include "common/result.h"
#include "gpu/tile_device_health.h"
#include "io/quit_state.h"
#include "paint/stamp_kernels.h"
#include "ui/frame_ui_pass.h"

namespace tamsel::app {

struct AppState;

// The outcome codes of a frame.
enum class FrameCode : std::uint8_t {
  presented = 0,
  surface_reconfigured = 1,  // the surface was (re)configured, or a lost one waits for recovery
  acquire_timed_out = 2,
  nothing_presented = 3,     // no surface, or the window is occluded
  graphics_failure = 4,
};

// The GPU side of a frame.
class FrameBackend {
 public:
  virtual ~FrameBackend() = default;
  // The failure recorded on the GPU tile device, if any.
  virtual std::optional<gpu::GpuTileError> device_last_failure() = 0;
  // The same, also reporting an abandoned device.
  virtual std::optional<gpu::GpuTileError> device_health() = 0;
  // Makes sure the window has a configured surface; nothing when it has one,
  // else the code the frame fails with.
  virtual std::optional<FrameCode> ensure_surface(AppState& app) = 0;
  // Composes the open document into the canvas image when it changed.
  virtual Status render_canvas_full(AppState& app) = 0;
  // Composes the listed canvas tiles with the live stroke and previews mixed
  // in, where they lie under `damage` (inclusive canvas pixels).
  virtual Status render_canvas_dirty_tiles(AppState& app, std::span<const std::uint64_t> tiles,
                                           const paint::DirtyRect& damage) {
    (void)app;
    (void)tiles;
    (void)damage;
    return {};
  }
  // Acquires, draws (backdrop, canvas, GUI) and presents.
  virtual FrameCode present(AppState& app, bool canvas_only) = 0;
};

struct FrameServices {
  std::shared_ptr<FrameBackend> backend;
  std::shared_ptr<ui::UiPass> ui_pass;
  // Carries out one command (its guards, then the sub-dispatchers).
  std::function<void(AppState&, const commands::AppCommand&)> execute_command;
  // Runs a save or export request now.
  std::function<void(AppState&, const io::SaveRequest&)> run_save_or_export;
  // Saves the changed settings; a failure becomes a notice.
  std::function<void(AppState&)> save_settings_or_notify;
  // Steps of the synchronisation hub that their areas provide: the brush
  // worker's replies with the stroke commit deadline, and the layer and mask
  // thumbnails. Each runs behind a graphics health check and may answer how
  // soon it wants another frame for work it left.
  std::function<std::optional<Duration>(AppState&)> drain_brush_replies;
  std::function<std::optional<Duration>(AppState&)> refresh_layer_thumbnails;
  // What the UI pass inputs read of subsystems not built yet.
  UiInputServices ui_inputs;
};

}  // namespace tamsel::app
