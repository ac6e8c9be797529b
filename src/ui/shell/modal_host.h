#pragma once
// The host of every dialog, tool window and prompt of the main window. Each
// frame, after the panels, the root UI visits them in one fixed order; for
// each one whose state (in `ShellState`, mostly `ShellState::dialogs`) says it
// is open, the host draws its frame (modal dialog, tool window or export
// prompt), runs its body through the one body dispatch, and afterwards closes
// it by clearing its state, queues its commands, or both.
//
// The root makes two calls per frame:
//
//   auto first = shell::show_hosted_dialogs(ctx, state.shell, values, bodies, commands);
//   ... the canvas toolbars ...
//   auto last = shell::show_last_hosted_windows(ctx, state.shell, values, bodies, commands);
//
// and treats the window as held while either result says so (nothing under a
// modal dialog or an export prompt receives input; the UI layers take the
// pointer, and `ShellState::modal_dialog` tells the event handler).
//
// UI thread only, inside a UI pass.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_command.h"
#include "commands/command_catalog.h"
#include "ui/context.h"
#include "ui/shell_state.h"
#include "ui/ui.h"
#include "ui/ui_pass_inputs.h"

namespace tamsel::ui::shell {

using CommandList = std::vector<commands::AppCommand>;

// Every hosted dialog, window and prompt, numbered in visiting order.
enum class HostedDialog : std::uint32_t {
  replace_prompt = 1,
  export_fidelity_prompt,
  new_document,
  new_book,
  filter_dialog,
  layer_effects,
  canvas_size,
  image_size,
  page_setup,
  export_book_pages,
  export_animation,
  export_as,
  import,
  modify_selection,
  vectorize_layer,
  proof_setup,
  rename_channel,
  keyboard_shortcuts,
  command_palette,
  pen_input_hint,
  about,
  updates,
  editable_text_warning,
  workspace_name,
  save_book_as,
  rasterize_notice,
  shape_size,
  message,
  export_complete,
  close_document,
  book_prompt,
  discard_timelapse,
  page_removal,
  mode_switch,
  recovery,
  welcome_back,
  watermark,
  customize_theme,
  timelapse_record,
  background_work,
  pressure_calibration,
};

// Command codes the host queues itself.
inline constexpr std::uint16_t kCodeClosePageSetup = 39;
inline constexpr std::uint16_t kCodeCloseExportBookPages = 43;
inline constexpr std::uint16_t kCodePreviewLayerEffects = 99;
inline constexpr std::uint16_t kCodeApplyLayerEffects = 100;
inline constexpr std::uint16_t kCodeCancelLayerEffects = 101;
inline constexpr std::uint16_t kCodeApplyPressureCalibration = 312;
inline constexpr std::uint16_t kCodeCancelPressureCalibration = 313;
inline constexpr std::uint16_t kCodePenHintSeen = 429;
inline constexpr std::uint16_t kCodeUpdatesClosed = 436;
inline constexpr std::uint16_t kCodeCloseExportAs = 537;
inline constexpr std::uint16_t kCodeCloseImport = 540;
inline constexpr std::uint16_t kCodeCloseExportAnimation = 542;
inline constexpr std::uint16_t kCodePreviewFilter = 615;
inline constexpr std::uint16_t kCodeApplyFilter = 616;
inline constexpr std::uint16_t kCodeCancelFilter = 617;
inline constexpr std::uint16_t kCodeCloseShortcutsEditor = 642;
inline constexpr std::uint16_t kCodeRunPaletteCommand = 646;
inline constexpr std::uint16_t kCodeStarPaletteCommand = 647;
inline constexpr std::uint16_t kCodeSaveAsChoice = 651;
inline constexpr std::uint16_t kCodeSaveBookAsThenGoOn = 652;
inline constexpr std::uint16_t kCodeSaveWorkspaceAs = 653;
inline constexpr std::uint16_t kCodeRenameWorkspace = 655;
inline constexpr std::uint16_t kCodeCancelVectorize = 677;
inline constexpr std::uint16_t kCodeCloseProofSetup = 698;
inline constexpr std::uint16_t kNoCommand = commands::kCodeEndOfCommands;

// What the UI pass lends the hosts for one frame.
struct DialogFrameValues {
  bool document_open = false;
  // The command palette's matches (absent when it has none).
  const std::vector<commands::CommandPaletteRow>* palette_matches = nullptr;
  // While a close or quit waits for background work: what it waits for.
  std::optional<std::string> background_work;
  // Passed on unchanged to the Export As body.
  std::array<std::uint32_t, 2> export_as_values{};
  std::array<bool, 4> export_as_flags{};
  bool any_vector_layer = false;
  // Passed on unchanged to the filter dialog body.
  std::optional<std::uint32_t> filter_value;
  float filter_scale = 1.0f;
  // Passed on unchanged to the Proof Setup body; while set, Escape does not close it.
  std::uint8_t proof_value = 0;
  bool proof_escape_suppressed = false;
  // The pen pressure calibration ended by itself this frame (it counts as Cancel).
  bool calibration_ended = false;
  std::string version_text;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
};

// The values the per-frame UI inputs already carry.
DialogFrameValues dialog_frame_values(const UiPassInputs& inputs);

// What a body gets for one frame, and the out-slots it may fill (each fresh
// for the frame: close flag false, choice 2, pending command empty...).
struct DialogBodyIo {
  DialogBodyIo(HostedDialog d, ShellState& s, const DialogFrameValues& v, CommandList& c)
      : dialog(d), shell(s), values(v), commands(c) {}

  HostedDialog dialog;
  ShellState& shell;
  const DialogFrameValues& values;
  CommandList& commands;  // the frame's command list
  // What the host prepared: a display name, a notice, a formatted text.
  std::string text;
  float pixels_per_millimetre = 0.0f;
  bool query_blank = false;
  std::uint32_t effect_count = 0;
  float screen_width = 0.0f;

  bool close = false;
  std::uint8_t choice = 2;  // 1 apply, 0 cancel, 2 nothing chosen
  commands::AppCommand pending{kNoCommand, {}};
  CommandList local;
  bool confirmed = false;
  bool changed = false;
  bool done = false;
  std::optional<std::string> run_request;   // command palette: run this command id
  std::optional<std::string> star_request;  // command palette: star this command id
};

// The one dispatch through which the host reaches every dialog body that
// belongs to another part of the program. The built-in bodies are minimal:
// the dialog's heading and a way out, so that no dialog can trap the window
// before its own body lands.
class DialogBodies {
 public:
  virtual ~DialogBodies() = default;
  virtual void show_body(Ui& ui, DialogBodyIo& io);
};

// The modal dialogs open now, in visiting order (the last one is topmost).
std::vector<HostedDialog> open_modal_dialogs(const ShellState& shell, const DialogFrameValues& values);

// Whether the hosted dialogs and windows will hold the window this frame (a modal dialog,
// an export prompt or the pen pressure calibration is open). The root asks it
// before drawing the panels and disables them when it is true: a layer that
// appears in a frame takes the pointer only from the next one, so a click in
// the frame a dialog opens must not reach what lies under it.
bool hosted_dialogs_hold_input(const ShellState& shell, const DialogFrameValues& values);

struct HostedDialogsResult {
  // A modal dialog or an export prompt blocks the rest of the window.
  bool holds_input = false;
  // The topmost modal dialog (or export prompt) drawn this frame; the host
  // also keeps it in `ShellState::modal_dialog` for the event handler.
  std::optional<HostedDialog> topmost_modal;
  // A link to open in the browser (only https links are handed on).
  std::optional<std::string> link_to_open;
};

// The export prompts, modal dialogs, prompts and tool windows up to the
// Record a timelapse prompt.
HostedDialogsResult show_hosted_dialogs(Context& ctx, ShellState& shell, const DialogFrameValues& values,
                                        DialogBodies& bodies, CommandList& commands);
// Finishing background work, then Pen Pressure Calibration (after the canvas toolbars).
HostedDialogsResult show_last_hosted_windows(Context& ctx, ShellState& shell, const DialogFrameValues& values,
                                             DialogBodies& bodies, CommandList& commands);

// The fixed id of a hosted dialog's frame.
Id hosted_dialog_id(HostedDialog dialog);
// The heading of a dialog (modal dialogs) or its window title (tool windows).
std::string hosted_dialog_title(HostedDialog dialog, const ShellState& shell);

}  // namespace tamsel::ui::shell
