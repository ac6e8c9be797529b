#include "app/graphics_failure_host.h"

#include <SDL.h>

#include <string>

#include "app/process_values.h"
#include "app/ruler_records.h"
#include "document/edit_history.h"
#include "document/recovery_files.h"
#include "platform/message_box.h"

namespace tamsel::app {

namespace {

class NativeMessageBoxes final : public render::MessageBoxes {
 public:
  explicit NativeMessageBoxes(SDL_Window* parent) : parent_(parent) {}
  render::MessageBoxAnswer ask(render::MessageBoxLevel level, std::string_view title, std::string_view text,
                               std::span<const std::string_view> buttons) override {
    const auto chosen = platform::show_choice_message_box(
        level == render::MessageBoxLevel::error ? platform::MessageBoxLevel::error
                                                : platform::MessageBoxLevel::information,
        title, text, buttons, parent_);
    if (!chosen) return {std::nullopt, render::MessageBoxAnswer::Plain::closed};
    return {*chosen, render::MessageBoxAnswer::Plain::none};
  }

 private:
  SDL_Window* parent_;
};

}  // namespace

void AppRecoverySources::end_pending_edits() {
  // No Transform, Mesh Warp, text, preview or vector session is kept in the
  // state yet: there is nothing half-finished to roll back.
}

void AppRecoverySources::mark_recovery_copies_written() { state_.quit.recovery_copies_written = true; }

std::vector<render::RecoveryDocumentSource> AppRecoverySources::modified_documents() {
  std::vector<render::RecoveryDocumentSource> out;
  const document::DocumentSet& docs = state_.documents;
  if (!docs.document_open || !docs.document || !docs.modified) return out;
  render::RecoveryDocumentSource live;
  live.tab_id = 0;  // the live document has no tab record yet
  const document::Document* doc = &*docs.document;
  format::ModelEncodeInput input;
  input.width = docs.canvas_width;
  input.height = docs.canvas_height;
  input.dpi = docs.canvas_dpi;
  input.skip_device_check = true;  // the abandoned store serves its CPU copies
  fill_ruler_records(state_, input.rulers, input.guides);
  live.build = [doc, input](const render::TileStoreHandle& tiles,
                            std::vector<animation::StoredTimelapseSegment>) -> Result<format::NativeSaveBytes> {
    return format::write_native_container(*tiles.device, *doc, document::EditHistory{}, input, std::nullopt,
                                          classic_save_requested());
  };
  out.push_back(std::move(live));
  return out;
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
  if (!t_.checker) return;
  bool quit_here = false;
  bool& quit = t_.quit_after_graphics_stop ? *t_.quit_after_graphics_stop : quit_here;
  NativeMessageBoxes native(t_.main_window);
  render::MessageBoxes& boxes = t_.boxes ? *t_.boxes : native;
  std::optional<AppRecoverySources> sources;
  render::GraphicsRecoveryInputs recovery;
  if (t_.state) {
    sources.emplace(*t_.state);
    recovery.tile_store = &t_.state->canvas.tile_store;
    recovery.sources = &*sources;
  }
  if (t_.recovery_folder) {
    recovery.recovery_folder = *t_.recovery_folder;
  } else if (auto folder = document::autosave_dir()) {
    // Taking this run's session lock makes the folder (mode 0700) when the
    // start-up did not, and marks the copies as this session's.
    (void)autosave_session_lock(*folder);
    recovery.recovery_folder = std::move(folder);
  }
  recovery.recovery_namespace = session_id();
  (void)render::show_graphics_stopped_dialog(t_.checker->graphics_stopped(), quit, boxes, recovery);
}

}  // namespace tamsel::app
