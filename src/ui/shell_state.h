#pragma once
// The window shell's state that the event handler and the frame read: which
// full-window views and dialogs are open. The shell's panels, docks and tabs
// join this record when the shell lands.
//
// UI thread only.

#include <cstdint>
#include <optional>
#include <string>

namespace tamsel::ui {

inline constexpr std::uint8_t kNoFilterDialog = 255;

enum class WorkspaceMode : std::uint8_t { illustration = 0, vector = 1, animation = 2 };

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
  // Whether the GUI toolkit holds the keyboard focus or has a popup open.
  bool gui_keyboard_focus = false;
  bool gui_popup_open = false;
  bool shortcut_capture_active = false;
  bool text_editing = false;  // a raster or vector text session takes keys
  // Asks the shell to show the pen-input notice once.
  bool show_pen_input_notice = false;
  // The command palette, and the query typed into its search field.
  bool command_palette_open = false;
  std::string command_palette_query;
  // One-shot requests raised by commands 539 and 541; the frame hands each
  // to exactly one UI pass and clears it.
  bool ui_request_539 = false;
  bool ui_request_541 = false;
};

}  // namespace tamsel::ui
