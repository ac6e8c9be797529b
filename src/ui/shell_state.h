#pragma once
// The window shell's state that the event handler and the frame read: which
// full-window views and dialogs are open, and the two dock areas with their
// arrangement per workspace mode.
//
// UI thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/dock_layout.h"
#include "settings/settings.h"
#include "ui/geometry.h"
#include "ui/hosted_dialogs.h"
#include "ui/shortcut_binding.h"
#include "ui/texture_store.h"

namespace tamsel::ui {

inline constexpr std::uint8_t kNoFilterDialog = 255;

enum class WorkspaceMode : std::uint8_t { illustration = 0, vector = 1, animation = 2 };

// Where the last UI pass put the canvas and the dock areas (points; empty
// rectangles when a piece was not laid out), for input routing and the
// dragging of panels between the docks.
struct ShellAreas {
  Rect canvas_area = Rect::nothing();
  Rect left_dock_rect = Rect::nothing();
  Rect main_dock_rect = Rect::nothing();
  bool left_dock_shown = false;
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
  // The pixels (straight RGBA) with their size, shared with whoever else holds them.
  std::shared_ptr<const ColorImage> image;
  TextureOptions options;
  // The image's texture in the main window (empty when the pixels could not be uploaded).
  TextureHandle texture;
  std::array<float, 2> position{};  // top-left corner in board units
  float scale = 1.0f;               // board units per pixel
  bool flip_h = false;
  bool flip_v = false;
};

// The reference board: its images, its view, and where it is shown.
struct ReferenceBoardState {
  std::optional<std::uint64_t> selected_image;
  std::vector<ReferenceImage> images;  // at most 24, in stacking order
  std::array<float, 2> pan{};          // the board point at the top-left of the panel's view
  std::uint64_t next_image_id = 0;     // the next id to try for a new image
  std::array<float, 2> view_size{};    // the panel's view in GUI points; (0, 0) while none is recorded
  float zoom = 1.0f;                   // screen points per board unit
  bool changed = false;
  // Changes not yet saved with the document; the unsaved-changes checks include it.
  bool unsaved = false;
  // The pointer is over the docked panel's view (set by the panel, cleared by each UI pass).
  bool panel_hovered = false;
  // A drag of image files hovers over the board.
  bool drop_highlight = false;
  // The panel's view (left, top, right, bottom in GUI points, inclusive), as
  // the UI pass last drew it; dropped images land there. Cleared by each UI pass.
  std::optional<std::array<float, 4>> drop_rect;
  // The board lives in its own window rather than the Reference panel.
  bool popped_out = false;
  // The board's own window should be opened at the next chance.
  bool popout_requested = false;
  // Clicking the board picks a colour from it.
  bool pick_requested = false;
};

enum class UpdateState : std::uint8_t {
  idle, checking, up_to_date, available, downloading, verifying, ready, failed
};

// The update checker's state as the UI shows it, copied from the checker's
// shared status once a frame so the UI never waits on the checker's lock.
struct UpdateStatusView {
  std::string version;  // this program's version
  UpdateState state = UpdateState::idle;
  std::string release_version;  // of the release found (available, ready)
  std::string failure;          // what went wrong (failed)
  friend bool operator==(const UpdateStatusView&, const UpdateStatusView&) = default;
};

// A short notice over the canvas (separate from the notice dialog), shown
// for 4 + 5 x weight seconds from when a pass first shows it. Whoever sets one
// replaces the previous notice with `shown_since` absent.
struct CanvasNotice {
  std::string title;
  std::optional<std::string> body;
  std::optional<std::chrono::steady_clock::time_point> shown_since;
  std::uint8_t weight = 0;
};

// Whether the left dock area is shown: never, always, or while the window is
// wider than 1180 points.
enum class LeftPanelsMode : std::uint8_t { hidden = 0, shown = 1, responsive = 2 };

// A floating window of a dock area: its tabs in leaf and tab order and its
// last screen rectangle (empty before it was first shown).
struct FloatingPanelWindow {
  std::vector<settings::PanelTab> tabs;
  settings::DockRect rect = settings::DockRect::empty();
  friend bool operator==(const FloatingPanelWindow&, const FloatingPanelWindow&) = default;
};

inline constexpr std::uint8_t kDockMain = 0;
inline constexpr std::uint8_t kDockLeft = 1;
inline constexpr std::uint8_t kDockNone = 2;
inline constexpr std::uint8_t kNoTrackedWindow = 255;

// Panel drags that cross the two dock areas, followed from pass to pass.
struct DockDragTracking {
  settings::PanelTab dragged_tab = settings::PanelTab::Layers;
  std::uint8_t dragged_dock = kDockNone;             // kDockMain, kDockLeft or kDockNone
  std::uint8_t tracked_window_tab = kNoTrackedWindow;  // first tab of the window being moved
  float tracked_distance = 0.0f;                     // points moved during this drag
  std::array<float, 2> tracked_pointer{};            // pointer when the window last moved
  std::vector<FloatingPanelWindow> previous_windows;  // main dock's, then the left dock's
};

// A workspace mode's saved arrangement: the two docks' layout texts.
struct ModeDockLayouts {
  std::optional<std::string> main;
  std::optional<std::string> left;  // absent while the left dock held no tab
  friend bool operator==(const ModeDockLayouts&, const ModeDockLayouts&) = default;
};

// The two dock areas. Both states always keep their main surface (surface 0).
struct DockAreas {
  settings::DockState main_dock = settings::DockState::from_tabs({});
  settings::DockState left_dock = settings::DockState::from_tabs({});
  WorkspaceMode dock_mode = WorkspaceMode::illustration;  // the mode the two states belong to
  std::map<WorkspaceMode, ModeDockLayouts> per_mode;
  DockDragTracking drag;
  LeftPanelsMode left_panels_mode = LeftPanelsMode::responsive;
};

struct ShellState {
  bool home_visible = false;
  // The home screen or a Book view takes the whole window; keys do not reach the canvas.
  bool overview = false;
  // A modal dialog holds the window (its kind, as the dialog host numbers them:
  // `shell::HostedDialog`).
  std::optional<std::uint32_t> modal_dialog;
  std::uint8_t open_filter_dialog = kNoFilterDialog;
  bool layer_effects_editor_open = false;
  bool layer_effects_preview_open = false;
  bool filter_preview_open = false;  // either kind of filter preview session
  WorkspaceMode workspace_mode = WorkspaceMode::illustration;
  // The GUI's scale over the system's, 0.6 to 2.0.
  float ui_scale = 1.0f;
  ViewPreferences view;
  DockAreas docks;
  // Whether the GUI toolkit holds the keyboard focus or has a popup open.
  bool gui_keyboard_focus = false;
  bool gui_popup_open = false;
  bool shortcut_capture_active = false;
  bool text_editing = false;  // a raster or vector text session takes keys
  ReferenceBoardState reference;
  UpdateStatusView update_status;
  std::optional<CanvasNotice> canvas_notice;
  // The shortcut table the UI's labels read, rebuilt by each pass from the
  // binding list: a chord shows on one binding only.
  std::vector<ShortcutBinding> effective_shortcuts;
  // Asks the shell to show the pen-input notice once.
  bool show_pen_input_notice = false;
  // The command palette, and the query typed into its search field.
  bool command_palette_open = false;
  std::string command_palette_query;
  // The hosted dialogs, tool windows and prompts (the filter dialog's kind,
  // the Layer Effects flag, the pen-input notice and the command palette's
  // flag and query are the fields above).
  HostedDialogs dialogs;
  // One-shot requests raised by commands 539 and 541; the frame hands each
  // to exactly one UI pass and clears it.
  bool ui_request_539 = false;
  bool ui_request_541 = false;
  // One-shot requests to open Image Size and Canvas Size (commands 638 and
  // 640), handed to exactly one UI pass.
  bool image_size_requested = false;
  bool canvas_size_requested = false;

  // ---- the main window's frame around the canvas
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
};

}  // namespace tamsel::ui
