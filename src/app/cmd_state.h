#pragma once
// What the command families keep in the application state beside the shell's
// dialogs: the New Document dialog's values, the last Export and Import
// choices, the filter dialog request, the layer commands' options, the
// timelapse options and the flags commands raise for the UI.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <optional>

#include "app/crop_tool.h"
#include "commands/app_command.h"

namespace tamsel::app {

// The New Document dialog's values, as code 508 resets them.
struct NewDocumentDialogState {
  float width = 2048.0f;
  float height = 2048.0f;
  float dpi = 72.0f;
  std::array<std::uint8_t, 3> paper{0xFF, 0xFF, 0xFF};
  std::uint8_t kind = 0;
  std::uint8_t cleared = 0;
  std::uint8_t flag = 0;
  friend bool operator==(const NewDocumentDialogState&, const NewDocumentDialogState&) = default;
};

// The timelapse recording and export options of the timelapse panel.
struct TimelapseOptions {
  std::uint8_t resolution = 1;       // 0, 1, 2: long side at most 3840, 1920, 1280 px
  std::uint8_t speed_mode = 0;       // 0 every frame, 1 a speed factor, 2 a target length
  float speed = 1.0f;                // 0.05 .. 200
  float target_length = 30.0f;       // seconds, 1 .. 600
  std::uint8_t end_card = 0;
  float end_card_seconds = 2.0f;     // 0 .. 10
  std::uint32_t recorder_setting = 19;
  std::uint8_t capture_hold = 0;     // 1: the frame does not start pending captures
  float capture_value = 1.0f;        // 0.2 .. 10
  bool discard_prompt = false;       // "Throw away this timelapse?" is shown
};

// The stroke tools' options (vector eraser, stroke edit, Line Edit).
struct StrokeToolOptions {
  std::uint8_t eraser_mode = 0;
  std::uint8_t edit_mode = 0;
  bool scale_width = false;
  bool show_editable_paths = false;
  bool edit_all_lines = false;
  float size = 20.0f;       // 5 .. 500
  float strength = 1.0f;    // 0.2 .. 20
};

// The Liquefy tool's options; they change only while no Liquefy stroke is open.
struct LiquefyOptions {
  std::uint8_t mode = 0;  // 0 Push, 1 Pinch, 2 Expand, 3 Twirl
  float size = 128.0f;    // 12 .. 1024
  float strength = 0.5f;  // 0 .. 1
  bool reverse = false;
};

// The options of the canvas tools that the edit and image commands store.
struct CanvasToolOptions {
  std::uint8_t selection_combine_mode = 0;  // 0 Replace, 1 Add, 2 Subtract, 3 Intersect
  bool smudge_sample_all_layers = false;
  bool clone_aligned = true;
  // The source offset the aligned Clone tool keeps across strokes; none: the
  // next stroke measures it anew.
  std::optional<std::array<double, 2>> clone_source_offset;
  bool transform_lock_aspect = false;
  bool shape_filled = false;
  // The Liquefy and Mesh Warp settings (the grid size: points per side, odd,
  // 3 .. 9); each changes only while no session of its tool is open.
  LiquefyOptions liquefy;
  std::uint32_t mesh_warp_grid = 5;
  // The tool gradient's stop being edited, and the brush cursor preview's size.
  std::optional<std::size_t> selected_gradient_stop;
  float brush_cursor_preview_size = 64.0f;  // 1 .. 512
  float colorize_hint_width = 12.0f;        // 1 .. 256
  bool colorize_clear_hint = false;
  // The reference board's view mode (3 is the default).
  std::uint8_t reference_view_mode = 3;
};

struct CommandState {
  NewDocumentDialogState new_document_dialog;
  // The Crop tool's rectangle and drag.
  CropState crop;
  // The paper colour of the last created document (none: transparent).
  std::optional<std::array<std::uint8_t, 3>> new_document_paper;
  std::uint8_t last_export_format = 0;
  std::uint8_t last_import_kind = 0;
  // The filter dialog to open, with its parameter values (code 608).
  std::optional<commands::FilterDialogValues> filter_dialog_request;
  // A new illustration document asks the UI to set itself up once.
  bool illustration_setup_request = false;
  std::uint32_t illustration_setup_counter = 0;
  // The layers panel rebuilds its rows.
  bool layers_panel_refresh = false;
  bool paper_popup_open = false;
  std::uint8_t mask_paint_target = 0;
  float mask_overlay_strength = 50.0f;  // 0 .. 250
  StrokeToolOptions stroke_tools;
  TimelapseOptions timelapse;
  CanvasToolOptions tool_options;
  // The print resolution changed without resampling; the UI tells the user once.
  bool resolution_changed = false;
  // The application closes as soon as nothing holds it.
  bool quit_requested = false;
  // The layer whose original Export Original writes once the user agrees to
  // replace the file the replace prompt (kind 12) names.
  std::optional<std::uint64_t> export_original_layer;
};

}  // namespace tamsel::app
