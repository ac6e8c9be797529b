#pragma once
// The states of the dialogs, tool windows and prompts that the main window
// hosts. A dialog is open exactly while its state says so (an optional record
// is present, a kind byte is not its none value, a flag is set); commands,
// menus and workers open one by filling its state, and the dialog host closes
// it by the write its rule names, or by queuing a command whose execution
// clears the state. Records whose owners are not built yet hold only what the
// host reads; their owners add the rest.
//
// UI thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_command.h"

namespace tamsel::ui {

inline constexpr std::uint8_t kNoDialogKind = 255;

// A dialog whose state is, so far, only that it is open.
struct OpenDialog {};

// Image Size: the canvas's pixel size and resolution when it opened, and the
// width field's value.
struct ImageSizeDialog {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  float width_value = 1.0f;
  float dpi = 72.0f;
};

// Canvas Size: the new size and where the old canvas sits in it (the 3 x 3
// anchor grid, row by row; 4 is the centre).
struct CanvasSizeDialog {
  std::uint8_t anchor = 4;
  float width = 1.0f;
  float height = 1.0f;
};

struct PageSetupDialog {
  float dots_per_inch = 300.0f;
};

struct ModifySelectionDialog {
  std::uint8_t kind = kNoDialogKind;  // 0 Expand, 1 Contract, 2 Border, 3 Feather
  float amount = 0.0f;
};

struct RenameChannelDialog {
  std::string name;
};

struct MessageDialog {
  std::string title;
  std::string message;
};

struct WorkspaceNameDialog {
  std::string new_name;
  std::optional<std::string> previous_name;  // present: rename; absent: save as new
  std::string edit;                          // the text field's buffer
};

struct SaveBookAsDialog {
  bool book = true;  // the Book's form ("Save Book As"), else the artwork's ("Save As")
  std::string name;
  std::optional<commands::PendingBookAction> follow_up;
  std::string edit;
};

struct PageRemovalPrompt {
  std::uint64_t page = 0;
  std::string page_name;
};

struct WelcomeBackPrompt {
  std::string path;  // the stored path, as the file system gave it
  std::uint8_t kind = 0;
};

struct LayerEffectsEditor {
  std::string layer_name;
  // Why the layer's effects cannot be edited (the editor then only shows them).
  std::optional<std::string> unavailable_reason;
  // One key per entry of each effect kind (the seven lists, then the two
  // optional effects), so an entry's open section follows it when others
  // are removed.
  std::array<std::vector<std::uint64_t>, 9> entry_keys;
  std::uint64_t counter = 0;
  commands::LayerEffectsValues values;
  // Lengths of the seven effect lists and whether the two optional effects
  // are present: the effect count the editor shows.
  std::array<std::uint32_t, 7> list_lengths{};
  bool first_optional = false;
  bool second_optional = false;
};

// Identifies one opening of the Book's export options: an export started
// from them goes ahead only while the options still hold the same handle.
struct BookExportOpening {};

struct BookExportOptions {
  std::shared_ptr<const BookExportOpening> opening = std::make_shared<const BookExportOpening>();
};

struct ProofSetupDialog {
  std::optional<std::string> profile_path;
  std::uint8_t first = 0;
  std::uint8_t second = 0;
};

struct PressureCalibration {
  std::vector<float> samples;
};

// ---- The shell's prompts.

// Replace an existing file (kind 0) or PNG sequence (kind 1) by an export.
struct ReplacePrompt {
  std::string path;
  std::uint64_t kind = 2;  // 2: no prompt
  std::uint64_t existing_count = 0;
};

// An export that cannot keep everything the document holds.
struct ExportFidelityPrompt {
  std::uint8_t format = 0;  // 0 PNG, 1 JPEG, 2 PDF, 3 CMYK TIFF, 4 PSD, 5 SVG, 6 OpenRaster
  std::vector<std::string> notes;  // what the file cannot keep, one line each
};

struct ShapeSizePrompt {
  float x = 0.0f;
  float y = 0.0f;
  float first_value = 100.0f;
  float second_value = 100.0f;
  std::uint8_t shape_tool = kNoDialogKind;  // 255: no prompt
};

struct ExportCompleteNotice {
  std::string output_path;
  std::uint8_t output_kind = 0;
  std::chrono::steady_clock::time_point posted_at;
};

struct CloseDocumentPrompt {
  std::uint64_t tab_id = 0;
  std::string document_name;
};

struct BookPrompt {
  std::string book_name;
  commands::PendingBookAction action;  // its kind: 0 close, 1 new Book, 2 open another, 3 quit
};

struct ModeSwitchPrompt {
  std::uint8_t target_mode = 0;  // 0 illustration, 1 vector, 2 animation
  std::string document_name;
};

struct HostedDialogs {
  // Prompts before an export goes ahead.
  ReplacePrompt replace_prompt;
  std::optional<ExportFidelityPrompt> export_fidelity_prompt;

  // Modal dialogs.
  std::optional<OpenDialog> new_document_dialog;
  std::optional<OpenDialog> new_book_dialog;
  std::optional<CanvasSizeDialog> canvas_size_dialog;
  std::optional<ImageSizeDialog> image_size_dialog;
  std::optional<PageSetupDialog> page_setup_dialog;
  std::optional<OpenDialog> export_book_pages_dialog;
  std::uint8_t export_animation_dialog = kNoDialogKind;
  std::uint8_t export_as_dialog = kNoDialogKind;
  std::uint8_t import_dialog = 2;  // 0 or 1; 2: closed
  ModifySelectionDialog modify_selection_dialog;
  std::optional<RenameChannelDialog> rename_channel_dialog;
  std::optional<std::string> pending_link;
  std::uint64_t command_palette_selected_row = 0;
  bool about_open = false;
  bool updates_open = false;
  bool editable_text_warning_open = false;
  std::optional<WorkspaceNameDialog> workspace_name_dialog;
  std::optional<SaveBookAsDialog> save_book_as_dialog;
  std::optional<std::string> rasterize_notice;
  std::optional<MessageDialog> message_dialog;
  std::uint8_t discard_timelapse_prompt = 2;  // 0 or 1: which wording; 2: closed
  std::optional<PageRemovalPrompt> page_removal_prompt;
  // The start-up recovery offer: one entry per backup left by a run that did
  // not close cleanly.
  std::optional<std::vector<commands::RecoveryOfferEntry>> recovery_prompt;
  std::optional<WelcomeBackPrompt> welcome_back_prompt;
  bool timelapse_record_prompt_open = false;

  // Tool windows (the filter dialog's kind and the Layer Effects flag are the
  // shell state's `open_filter_dialog` and `layer_effects_editor_open`).
  std::vector<double> filter_values;
  std::optional<LayerEffectsEditor> layer_effects_editor;
  std::optional<OpenDialog> vectorize_dialog;
  std::optional<ProofSetupDialog> proof_setup_dialog;
  std::optional<OpenDialog> keyboard_shortcuts_editor;
  bool watermark_window_open = false;
  std::uint8_t theme_editor = 2;  // 2: closed
  std::optional<PressureCalibration> pressure_calibration;

  // The shell's own prompts and the export notice.
  ShapeSizePrompt shape_size_prompt;
  std::optional<ExportCompleteNotice> export_notice;
  std::optional<CloseDocumentPrompt> close_document_prompt;
  std::optional<BookPrompt> book_prompt;
  std::optional<BookExportOptions> book_export_options;
  std::optional<ModeSwitchPrompt> mode_switch_prompt;
  bool skip_mode_switch_prompt = false;
};

}  // namespace tamsel::ui
