#pragma once
// The event handler's services as the program provides them today: the GUI
// toolkit's window input, the autosave folder (its scan at start-up, and the
// rule that keeps its files from being opened as documents) and the
// automatic update check, and the canvas tools through the tool press
// dispatcher. The quit and open flows and the shortcut table keep the
// handler's defaults until their subsystems land.
//
// UI thread only.

#include "app/handler_services.h"

namespace tamsel::app {

class ProgramServices : public HandlerServices {
 public:
  GuiEventResponse gui_window_event(AppState& app, const platform::WindowEvent& event) override;
  void gui_pointer_event(AppState& app, const GuiPointerEvent& event) override;
  bool is_inside_autosave_dir(const std::filesystem::path& path) const override;
  bool scan_autosave_folder(AppState& app) override;
  void start_update_check(AppState& app) override;
  void dispatch_tool_press(AppState& app, bool pen, const platform::CanvasPointerSample& sample) override;
  void request_stroke_finish(AppState& app) override;
};

}  // namespace tamsel::app
