#pragma once
// The event handler's services as the program provides them today: the GUI
// toolkit's window input, the autosave folder (its scan at start-up, and the
// rule that keeps its files from being opened as documents), the automatic
// update check, the home screen's recent works and thumbnails at start, key
// presses matched against the key bindings, the canvas tools through the tool
// press dispatcher, the canvas view's zoom about a point and the quit's final
// settings write. The rest of the quit and
// the open flows keep the handler's defaults until their subsystems land.
//
// UI thread only.

#include "app/handler_services.h"
#include "app/quit_completion.h"

namespace tamsel::app {

// The quit's last writes as far as they exist: the settings with the shell's
// docks, tool strips and theme.
class ProgramQuitHost : public QuitHost {
 public:
  std::optional<std::string> save_settings(AppState& app) override;
  // A clean exit takes this session's snapshots away (the documents were
  // saved or given up), unless graphics stopped and recovery copies were kept.
  void discard_recovery_files_on_exit(AppState& app) override;
};

class ProgramServices : public HandlerServices {
 public:
  GuiEventResponse gui_window_event(AppState& app, const platform::WindowEvent& event) override;
  void gui_pointer_event(AppState& app, const GuiPointerEvent& event) override;
  bool is_inside_autosave_dir(const std::filesystem::path& path) const override;
  bool scan_autosave_folder(AppState& app) override;
  void start_update_check(AppState& app) override;
  void load_home_screen(AppState& app) override;
  void dispatch_tool_press(AppState& app, bool pen, const platform::CanvasPointerSample& sample) override;
  void request_stroke_finish(AppState& app) override;
  // The wheel, the zoom drag and the touch pinch: the canvas point under
  // (x, y) stays put, the zoom within its limits.
  void zoom_view_at_point(AppState& app, double factor, double x, double y) override;
  QuitHost& quit_host() override { return quit_host_; }
  bool match_key_binding(AppState& app, std::uint32_t chord) override;
  // Enter and Escape confirm or throw away the first pending interaction (pending_edits.h).
  bool has_pending_canvas_edit(const AppState& app) const override;
  void commit_active_interaction(AppState& app) override;
  void cancel_active_interaction(AppState& app) override;

 private:
  ProgramQuitHost quit_host_;
};

}  // namespace tamsel::app
