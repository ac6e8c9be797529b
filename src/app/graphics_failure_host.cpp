#include "app/graphics_failure_host.h"

#include <SDL.h>

#include <string>

#include "platform/message_box.h"

namespace tamsel::app {

std::string graphics_stopped_dialog_text(gpu::GraphicsFailureKind kind) {
  std::string text = "Tamsel stopped drawing after ";
  text += gpu::graphics_failure_kind_name(kind);
  text +=
      ". The app parked both graphics surfaces to protect the open session.\n\nSave Recovery Copies and Quit "
      "writes every modified document and Book to Tamsel's crash-recovery folder without replacing your files. "
      "Tamsel will offer those copies on the next launch. Recent GPU-only pixels or an unfinished gesture may be "
      "incomplete.\n\nQuit Without New Copies keeps any periodic recovery snapshots already on disk. Keep Open "
      "leaves this session in memory, but it cannot draw or preview.";
  return text;
}

gpu::GpuDeviceHealth* AppGraphicsFailureHost::tile_device_health() {
  if (!t_.state || !t_.state->canvas.tile_store.device) return nullptr;
  return &t_.state->canvas.tile_store.device->health_record();
}

void AppGraphicsFailureHost::show_validation_retry_box(std::string_view title, std::string_view text) {
  platform::show_error_message_box(title, text, t_.main_window);
}

void AppGraphicsFailureHost::repaint_windows_after_retry() {
  // The reference pop-out window does not exist on this platform yet; the
  // main window (whose target exists while it is open) is asked for a redraw.
  if (t_.main_redraw) t_.main_redraw->request_redraw();
}

void AppGraphicsFailureHost::stop_graphics(const gpu::GraphicsFailure&) {
  // No interaction, quit or acquired frame is held by the state yet, so there
  // is nothing of them to drop; the windows show that drawing has stopped.
  if (t_.main_window) {
    SDL_SetWindowTitle(t_.main_window, std::string(render::kGraphicsStoppedWindowTitle).c_str());
    SDL_FlashWindow(t_.main_window, SDL_FLASH_UNTIL_FOCUSED);
  }
}

void AppGraphicsFailureHost::show_graphics_stopped_dialog() {
  if (t_.quit_after_graphics_stop && *t_.quit_after_graphics_stop) return;
  if (!t_.checker || !t_.checker->graphics_stopped()) return;
  platform::show_error_message_box(kGraphicsStoppedDialogTitle,
                                   graphics_stopped_dialog_text(t_.checker->graphics_stopped()->kind),
                                   t_.main_window);
}

}  // namespace tamsel::app
