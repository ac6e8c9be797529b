#pragma once
// What the event handler calls of subsystems that are not the handler's own:
// the GUI toolkit's window input, the tools, the shortcut table, the quit and
// open flows, the pen input and the start-up services. Each has a default
// that fits an application without that subsystem; the subsystems override
// them as they land.
//
// UI thread only.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/touch_color_pick.h"
#include "platform/event_loop.h"
#include "platform/pointer_sample.h"

namespace tamsel::settings {
struct Settings;
}

namespace tamsel::app {

struct AppState;
struct GuiPointerEvent;
class PreferenceOwners;
class QuitHost;

// Files that wait until the application is idle.
struct OpenRequest {
  enum class Kind : std::uint8_t { forwarded = 0, dropped = 1, references = 2 };
  Kind kind = Kind::forwarded;
  std::vector<std::filesystem::path> paths;
  friend bool operator==(const OpenRequest&, const OpenRequest&) = default;
};

// The GUI toolkit's answer to a window event.
struct GuiEventResponse {
  bool consumed = false;
  bool repaint = false;
};

class HandlerServices {
 public:
  virtual ~HandlerServices() = default;

  // GUI toolkit.
  virtual GuiEventResponse gui_window_event(AppState&, const platform::WindowEvent&) { return {}; }
  // The pointer of a touch that began over the GUI (GUI points).
  virtual void gui_pointer_event(AppState&, const GuiPointerEvent&) {}
  // The touch colour pick's sources: finishing pending strokes and fills
  // with the image the eyedropper samples, the flattened document, the
  // average under the finger, and the gradient stop being edited.
  virtual std::optional<EyedropperSample> finish_pending_pixel_work(AppState&) { return std::nullopt; }
  virtual std::optional<PickImage> flattened_canvas_image(AppState&) { return std::nullopt; }
  virtual std::optional<settings::RgbColor> average_color_in_area(const EyedropperSample& sample,
                                                                  std::array<std::uint32_t, 2> pixel,
                                                                  std::uint32_t radius) {
    return average_pick_color(sample.image, pixel[0], pixel[1], radius);
  }
  virtual std::optional<std::size_t> selected_gradient_stop(const AppState&) const { return std::nullopt; }
  // Canvas tools, view and shortcuts. Mouse and pen reach the tools as the
  // same samples (the mouse at full pressure); `pen` tells them apart.
  virtual void dispatch_tool_press(AppState&, bool /*pen*/, const platform::CanvasPointerSample&) {}
  // A pen contact began while a mouse stroke was open: the stroke ends.
  virtual void request_stroke_finish(AppState&) {}
  virtual void zoom_view_at_point(AppState&, double /*factor*/, double /*x*/, double /*y*/) {}
  virtual void pan_view_by(AppState&, double /*dx*/, double /*dy*/) {}
  // A key chord (code x 2^24 + alt x 2^16 + shift x 2^8 + ctrl); true when a binding took it.
  virtual bool match_key_binding(AppState&, std::uint32_t /*chord*/) { return false; }
  virtual bool has_pending_canvas_edit(const AppState&) const { return false; }
  virtual void commit_active_interaction(AppState&) {}
  virtual void cancel_active_interaction(AppState&) {}
  virtual void resize_canvas_viewport(AppState&, std::uint32_t /*width*/, std::uint32_t /*height*/) {}
  // Input was cut off (focus lost, suspended): records the pending
  // pre-gesture snapshot, commits the active stroke, the Liquefy session,
  // the raster drags (applying their dirty rectangles), the vector-mask
  // edit and the pending gestures, as if the pen had lifted.
  virtual void end_canvas_interactions(AppState&) {}
  // Resets the canvas pointer state (held drag and handle, hover, presses);
  // true when a hover highlight was shown.
  virtual bool reset_canvas_pointer(AppState&) { return false; }
  // Quit and open flows.
  virtual bool check_ready_to_quit(AppState&) { return true; }
  // The final steps of a quit (holds, last writes, the staged installer).
  virtual QuitHost& quit_host();
  // The program's due timed work (autosave, hold-to-shape, Liquefy steps and
  // the collection of finished jobs); true when it wants a redraw. The
  // default leaves the work to the next frame and asks for it.
  virtual bool run_due_timers(AppState&, bool /*wake_deadline_passed*/) { return true; }
  virtual bool is_interaction_idle(const AppState&) const { return true; }
  virtual void run_open_request(AppState&, const OpenRequest&) {}
  virtual bool is_inside_autosave_dir(const std::filesystem::path&) const { return false; }
  // Loads an image file into the reference board (with the import limits).
  virtual void import_reference_image(AppState&, const std::filesystem::path&) {}
  // Start-up services of the first window: the owners of the restored
  // preferences' records, the autosave folder scan (true when it found
  // recovery candidates) and the automatic update check.
  virtual PreferenceOwners& preference_owners();
  virtual bool scan_autosave_folder(AppState&) { return false; }
  virtual void start_update_check(AppState&) {}
  // The home screen shown at start: its recent entries rebuilt and their
  // thumbnails loaded.
  virtual void load_home_screen(AppState&) {}
};

}  // namespace tamsel::app
