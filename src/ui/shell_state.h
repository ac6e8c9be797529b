#pragma once
// The window shell's state that the event handler and the frame read: which
// full-window views and dialogs are open. The shell's panels, docks and tabs
// join this record when the shell lands.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/dock_layout.h"
#include "settings/settings.h"
#include "ui/geometry.h"
#include "ui/texture_store.h"

namespace tamsel::ui {

inline constexpr std::uint8_t kNoFilterDialog = 255;

enum class WorkspaceMode : std::uint8_t { illustration = 0, vector = 1, animation = 2 };

// Whether the left dock area is shown: never, always, or only in a window
// wider than 1180 points.
enum class LeftPanelsMode : std::uint8_t { hidden = 0, shown = 1, responsive = 2 };

// Where the last UI pass put the canvas and the dock areas (points; empty
// rectangles when a piece was not laid out), for input routing and the
// dragging of panels between the docks.
struct ShellAreas {
  Rect canvas_area = Rect::nothing();
  Rect left_dock_rect = Rect::nothing();
  Rect main_dock_rect = Rect::nothing();
  bool left_dock_shown = false;
};

// The prompt that names a workspace: a new one (no present name) or a rename.
struct WorkspaceNamePrompt {
  std::string typed_name;
  std::optional<std::string> present_name;
  bool open = false;
};

// Display and snapping switches of the canvas and the tool strip.
struct ViewPreferences {
  bool show_brush_cursor = true;
  bool crosshair_in_brush_tip = true;
  bool show_scrollbars = true;
  bool tool_strip_captions = true;
  bool smart_guides = true;
  bool smart_shape = true;
  bool vector_snap_to_control_points = true;
  bool vector_rulers = false;
  bool transparency_checker = false;
  settings::StatusReadout status_readout = settings::StatusReadout::Dimensions;
  bool grid_on = false;
  bool vector_magnet = false;
  settings::SnapOptions vector_snap{true, true, false, false};
  std::uint32_t grid_spacing = 64;
};

// One image of the reference board.
struct ReferenceImage {
  std::uint64_t id = 0;
  std::shared_ptr<const ColorImage> image;
  TextureOptions options;
};

// The reference board: its images, and where it is shown.
struct ReferenceBoardState {
  std::vector<ReferenceImage> images;
  // A drag of image files hovers over the board.
  bool drop_highlight = false;
  // Where the Reference panel accepts dropped images (left, top, right,
  // bottom in GUI points, inclusive), as the UI pass last drew it.
  std::optional<std::array<float, 4>> drop_rect;
  // The board lives in its own window rather than the Reference panel.
  bool popped_out = false;
  // The board's own window should be opened at the next chance.
  bool popout_requested = false;
  // Clicking the board picks a colour from it.
  bool pick_requested = false;
};

struct ShellState {
  bool home_visible = false;
  // The home screen or a Book view takes the whole window; keys do not reach the canvas.
  bool overview = false;
  // A modal dialog holds the window (its kind, as the dialog host numbers them).
  std::optional<std::uint32_t> modal_dialog;
  std::uint8_t open_filter_dialog = kNoFilterDialog;
  bool layer_effects_editor_open = false;
  bool layer_effects_preview_open = false;
  bool filter_preview_open = false;  // either kind of filter preview session
  WorkspaceMode workspace_mode = WorkspaceMode::illustration;
  // The GUI's scale over the system's, 0.6 to 2.0.
  float ui_scale = 1.0f;
  ViewPreferences view;
  // Whether the GUI toolkit holds the keyboard focus or has a popup open.
  bool gui_keyboard_focus = false;
  bool gui_popup_open = false;
  bool shortcut_capture_active = false;
  bool text_editing = false;  // a raster or vector text session takes keys
  ReferenceBoardState reference;
  // Asks the shell to show the pen-input notice once.
  bool show_pen_input_notice = false;
  // The command palette, and the query typed into its search field.
  bool command_palette_open = false;
  std::string command_palette_query;
  // One-shot requests raised by commands 539 and 541; the frame hands each
  // to exactly one UI pass and clears it.
  bool ui_request_539 = false;
  bool ui_request_541 = false;

  // ---- the main window's frame around the canvas
  // The two dock areas: main on the right, left on the left.
  settings::DockState main_dock = settings::DockState::from_tabs({});
  settings::DockState left_dock = settings::DockState::from_tabs({});
  LeftPanelsMode left_panels_mode = LeftPanelsMode::responsive;
  // Canvas Focus (Hide Panels): no bar, strip or dock is shown.
  bool canvas_focus = false;
  // A height the timeline panel takes for one frame (a double click on its
  // top edge fits it to its content), and its height and wanted extra of the
  // last frame (points).
  std::optional<float> timeline_height_request;
  float timeline_height = 0.0f;
  float timeline_fit_extra = 0.0f;
  ShellAreas areas;
  // This pass's input held a press of Escape that the pen pressure
  // calibration took from the UI (its cancel).
  bool calibration_escape_pressed = false;
  // An address to open in the web browser at the next UI pass.
  std::optional<std::string> pending_link;
  WorkspaceNamePrompt workspace_name_prompt;
};

}  // namespace tamsel::ui
