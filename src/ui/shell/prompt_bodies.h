#pragma once
// The bodies of the shell's own prompts: the Replace and export-changes
// prompts before an export, the shape size prompt, the close-document,
// unsaved-Book and workspace-mode prompts, the start-up offer of recovered
// work, the "Export complete" notice and the application's notice.
// Each draws inside the frame its host gives it, queues its buttons'
// commands on the frame's command list and reports its answer.
//
// UI thread only, inside a UI pass.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_command.h"
#include "ui/hosted_dialogs.h"
#include "ui/ui.h"

namespace tamsel::ui::shell {

using CommandList = std::vector<commands::AppCommand>;

// Command codes the prompts queue.
inline constexpr std::uint16_t kCodeRestoreRecoveredWork = 7;
inline constexpr std::uint16_t kCodeDiscardRecoveredWork = 8;
inline constexpr std::uint16_t kCodeShowExportOutput = 15;
inline constexpr std::uint16_t kCodeSaveBookAndGoOn = 28;
inline constexpr std::uint16_t kCodeDiscardBookAndGoOn = 29;
inline constexpr std::uint16_t kCodeGiveUpBookAction = 30;
inline constexpr std::uint16_t kCodeCreateShapeOfSize = 196;
inline constexpr std::uint16_t kCodeCloseTabWithoutSaving = 488;
inline constexpr std::uint16_t kCodeSaveAndCloseTab = 489;
inline constexpr std::uint16_t kCodeGiveUpClose = 490;
inline constexpr std::uint16_t kCodeNewDocumentForMode = 508;
inline constexpr std::uint16_t kCodeSwitchDocumentMode = 509;
inline constexpr std::uint16_t kCodeReplaceExisting = 622;
inline constexpr std::uint16_t kCodeKeepExisting = 623;
inline constexpr std::uint16_t kCodeContinueExport = 624;
inline constexpr std::uint16_t kCodeDropExport = 625;

// A prompt's answer this frame.
enum class Decision : std::uint8_t { none = 0, decided = 1, cancelled = 2 };

// Text made from bytes of the outside world: what is not UTF-8 becomes U+FFFD.
std::string valid_utf8_text(std::string_view bytes);
// The last component of `path` as text, or the whole path when it has none
// (a root, a path ending in a separator).
std::string path_display_name(std::string_view path);

// ---- Before an export.
std::string_view export_format_name(std::uint8_t format);
std::string replace_prompt_title(const ReplacePrompt& prompt);
std::string export_fidelity_title(const ExportFidelityPrompt& prompt);
void show_replace_prompt_body(Ui& ui, const ReplacePrompt& prompt, std::string_view display_name,
                              CommandList& commands);
void show_export_fidelity_body(Ui& ui, const ExportFidelityPrompt& prompt, CommandList& commands);

// ---- Shape size.
struct ShapeSizeTexts {
  std::string_view title;
  std::string_view first_label;
  std::string_view second_label;
};
ShapeSizeTexts shape_size_texts(std::uint8_t shape_tool);
// True when the prompt is done (Create, which queued the shape, or Cancel).
bool show_shape_size_body(Ui& ui, const ShapeSizeTexts& texts, ShapeSizePrompt& prompt, CommandList& commands);

// ---- Close, Book and workspace mode.
Decision show_close_document_body(Ui& ui, std::string_view name, std::uint64_t tab_id, CommandList& commands);
std::string book_prompt_heading(const BookPrompt& prompt);
Decision show_unsaved_book_body(Ui& ui, std::string_view heading, const BookPrompt& prompt, CommandList& commands);
// The catalogue key of a workspace mode's label (any unknown mode: illustration).
std::string_view mode_label_key(std::uint8_t target_mode);
Decision show_mode_switch_body(Ui& ui, std::uint8_t target_mode, std::string_view label, std::string_view name,
                               bool& skip_prompt, CommandList& commands);

// ---- The start-up offer of the backups a run that did not close cleanly
// left. Restore queues 7 with a copy of the whole list, Discard queues 8;
// there is no way out without one of them. Returns 1 when a button was used,
// else 0.
int show_recover_work_prompt(Ui& ui, const std::vector<commands::RecoveryOfferEntry>& offer, CommandList& commands);

// ---- The "Export complete" notice; sets `close` when the user chose.
void show_export_complete_body(Ui& ui, const ExportCompleteNotice& notice, CommandList& commands, bool& close);

// ---- The application's notice: an icon and `title` as heading, `body`, and
// "OK". Returns true when "OK" was clicked (the notice is then closed).
bool show_notice_dialog(Ui& ui, std::string_view title, std::string_view body);

}  // namespace tamsel::ui::shell
