#include "ui/shell/modal_host.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/utf.h"
#include "i18n/language.h"
#include "ui/shell/modal_frame.h"
#include "ui/shell/prompt_bodies.h"

namespace tamsel::ui::shell {

namespace {

using commands::AppCommand;

// The filter dialog's live preview has started (kept in the toolkit's memory
// so that it survives between frames and goes when the dialog closes).
constexpr Id kFilterPreviewStartedId = Id::from_name("tamsel.filter_dialog.preview_started");

constexpr std::array<std::string_view, 18> kFilterTitles = {
    "Hue / Saturation", "Levels",       "Curves",       "Color Balance", "Gradient Map", "Gaussian Blur",
    "Sharpen",          "Invert",       "Posterize",    "Threshold",     "Brightness / Contrast", "Halftone",
    "Color to Alpha",   "Median",       "Lens Blur",    "Motion Blur",   "Emboss",       "Edge Detect"};

std::string_view modify_selection_heading(std::uint8_t kind) {
  switch (kind) {
    case 0: return "Expand Selection";
    case 1: return "Contract Selection";
    case 2: return "Border Selection";
    case 3: return "Feather Selection";
    default: return "Modify Selection";
  }
}

// `text` without Unicode white space at either end.
std::string trimmed_name(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end) {
    char32_t cp = 0;
    const std::size_t n = decode_utf8_at(text, begin, cp);
    if (!is_unicode_white_space(cp)) break;
    begin += n ? n : 1;
  }
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    char32_t cp = 0;
    decode_utf8_at(text, start, cp);
    if (!is_unicode_white_space(cp)) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

// Only a plain https link leaves the program for the browser.
bool is_openable_link(std::string_view link) {
  if (link.size() <= 8 || link.substr(0, 8) != "https://") return false;
  return std::none_of(link.begin(), link.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F || c == '"' || c == '\'' || c == '\\' || c == '`';
  });
}

ToolWindowSettings tool_window_settings(std::string_view title, std::optional<Id> own_id = std::nullopt) {
  ToolWindowSettings settings;
  settings.title = title;
  settings.own_id = own_id;
  return settings;
}

// Nominal minimum width (points) of each modal dialog.
float modal_nominal_width(HostedDialog d) {
  switch (d) {
    case HostedDialog::new_document: return 340.0f;
    case HostedDialog::new_book: return 360.0f;
    case HostedDialog::canvas_size: return 300.0f;
    case HostedDialog::image_size: return 320.0f;
    case HostedDialog::page_setup: return 360.0f;
    case HostedDialog::export_book_pages: return 360.0f;
    case HostedDialog::export_animation: return 400.0f;
    case HostedDialog::export_as: return 420.0f;
    case HostedDialog::import: return 420.0f;
    case HostedDialog::modify_selection: return 260.0f;
    case HostedDialog::rename_channel: return 280.0f;
    case HostedDialog::command_palette: return 520.0f;
    case HostedDialog::pen_input_hint: return 380.0f;
    case HostedDialog::about: return 360.0f;
    case HostedDialog::updates: return 420.0f;
    case HostedDialog::editable_text_warning: return 380.0f;
    case HostedDialog::workspace_name: return 320.0f;
    case HostedDialog::save_book_as: return 340.0f;
    case HostedDialog::rasterize_notice: return 380.0f;
    case HostedDialog::shape_size: return 220.0f;
    case HostedDialog::message: return 380.0f;
    case HostedDialog::close_document: return 320.0f;
    case HostedDialog::book_prompt: return 360.0f;
    case HostedDialog::discard_timelapse: return 320.0f;
    case HostedDialog::page_removal: return 320.0f;
    case HostedDialog::mode_switch: return 380.0f;
    case HostedDialog::recovery: return 340.0f;
    case HostedDialog::welcome_back: return 320.0f;
    case HostedDialog::timelapse_record: return 360.0f;
    case HostedDialog::background_work: return 340.0f;
    default: return 0.0f;
  }
}

// One frame's visit of the hosted dialogs and windows.
class HostPass {
 public:
  HostPass(Context& ctx, ShellState& shell, const DialogFrameValues& values, DialogBodies& bodies,
           CommandList& commands)
      : ctx_(ctx), shell_(shell), d_(shell.dialogs), values_(values), bodies_(bodies), commands_(commands) {
    const auto open = open_modal_dialogs(shell, values);
    if (!open.empty()) predicted_topmost_ = open.back();
  }

  void export_prompts();
  void modal_dialogs_up_to_timelapse();
  void last_windows();
  HostedDialogsResult result() { return std::move(result_); }

 private:
  DialogBodyIo io(HostedDialog dialog) {
    DialogBodyIo io(dialog, shell_, values_, commands_);
    io.screen_width = ctx_.input().screen_rect().width();
    return io;
  }
  // Draws one modal dialog with the dispatched body; returns the dismiss request.
  bool modal(DialogBodyIo& io) {
    return modal_with(io.dialog, [&](Ui& ui) { bodies_.show_body(ui, io); });
  }
  bool modal_with(HostedDialog dialog, const std::function<void(Ui&)>& body) {
    result_.holds_input = true;
    result_.topmost_modal = dialog;
    const ModalFrame frame{hosted_dialog_id(dialog), modal_nominal_width(dialog), predicted_topmost_ == dialog};
    return show_modal_frame(ctx_, frame, body);
  }
  // A close-flag dialog: shown while `open`; closed by `close_it` on the flag or a dismiss.
  template <class Open, class Close>
  void close_flag_dialog(HostedDialog dialog, Open open, Close close_it) {
    if (!open()) return;
    DialogBodyIo b = io(dialog);
    const bool dismissed = modal(b);
    if (b.close || dismissed) close_it();
  }
  // A prompt that answers with a Decision: Cancel, or a dismiss without an
  // answer, queues `give_up` (when there is one); returns whether it closes.
  template <class Body>
  bool decision_prompt(HostedDialog dialog, std::uint16_t give_up, Body body) {
    Decision decision = Decision::none;
    const bool dismissed = modal_with(dialog, [&](Ui& ui) { decision = body(ui); });
    const bool gave_up = decision == Decision::cancelled || (decision == Decision::none && dismissed);
    if (gave_up && give_up != kNoCommand) commands_.push_back({give_up, {}});
    return decision != Decision::none || dismissed;
  }
  // A tool window with the dispatched body.
  bool tool_window(DialogBodyIo& io, const ToolWindowSettings& settings, bool* open) {
    return show_tool_window(ctx_, settings, open, [&](Ui& ui) { bodies_.show_body(ui, io); });
  }
  // Escape for a tool window: not while a modal dialog lies over it (the
  // press then belongs to the topmost modal dialog).
  bool tool_window_escape() { return !predicted_topmost_ && !d_.message_dialog && consume_escape(ctx_); }
  // Step 1 of the filter dialog and Layer Effects: the close button, or Escape,
  // turns no choice into Cancel.
  void cancel_choice_on_close_or_escape(DialogBodyIo& b, bool closed) {
    if (b.choice != 2) return;
    if (closed || tool_window_escape()) b.choice = 0;
  }

  void replace_prompt();
  void export_fidelity_prompt();
  void filter_dialog();
  void layer_effects();
  void page_setup();
  void pending_slot_dialog(HostedDialog dialog, std::uint16_t close_code);
  void local_list_dialog(HostedDialog dialog, std::uint16_t close_code, std::string notice);
  void vectorize_layer();
  void proof_setup();
  void keyboard_shortcuts();
  void pending_link();
  void command_palette();
  void workspace_name();
  void save_book_as();
  void shape_size();
  void export_notice();
  void close_document();
  void book_prompt();
  void mode_switch();
  void recovery();
  void welcome_back();
  void watermark();
  void customize_theme();
  void background_work();
  void pressure_calibration();

  Context& ctx_;
  ShellState& shell_;
  HostedDialogs& d_;
  const DialogFrameValues& values_;
  DialogBodies& bodies_;
  CommandList& commands_;
  std::optional<HostedDialog> predicted_topmost_;
  HostedDialogsResult result_;
};

// ---------------------------------------------------------------- export prompts

void HostPass::export_prompts() {
  replace_prompt();
  export_fidelity_prompt();
}

// The strongly dimmed backdrop and the fixed, centred window of an export prompt.
void show_export_prompt_window(Context& ctx, Id backdrop_id, HostedDialog dialog, std::string_view title,
                               const std::function<void(Ui&)>& body) {
  show_backdrop(ctx, backdrop_id, kPromptBackdropAlpha);
  ctx.window(hosted_dialog_id(dialog), title, fixed_centred_window_options(), body);
}

void HostPass::replace_prompt() {
  const ReplacePrompt& p = d_.replace_prompt;
  if (p.kind != 0 && p.kind != 1) return;
  result_.holds_input = true;
  result_.topmost_modal = HostedDialog::replace_prompt;
  const std::string name = path_display_name(p.path);
  show_export_prompt_window(ctx_, Id::from_name("replace_prompt_backdrop"), HostedDialog::replace_prompt,
                            replace_prompt_title(p),
                            [&](Ui& ui) { show_replace_prompt_body(ui, p, name, commands_); });
}

void HostPass::export_fidelity_prompt() {
  if (!d_.export_fidelity_prompt) return;
  result_.holds_input = true;
  result_.topmost_modal = HostedDialog::export_fidelity_prompt;
  const ExportFidelityPrompt& p = *d_.export_fidelity_prompt;
  show_export_prompt_window(ctx_, Id::from_name("export_prompt_backdrop"), HostedDialog::export_fidelity_prompt,
                            export_fidelity_title(p), [&](Ui& ui) { show_export_fidelity_body(ui, p, commands_); });
}

// ---------------------------------------------------------------- tool windows

void HostPass::filter_dialog() {
  if (shell_.open_filter_dialog == kNoFilterDialog) {
    // Closed by anyone: the next opening starts a fresh preview.
    ctx_.memory().remove(kFilterPreviewStartedId);
    return;
  }
  DialogBodyIo b = io(HostedDialog::filter_dialog);
  bool open = true;
  const std::string title = hosted_dialog_title(HostedDialog::filter_dialog, shell_);
  tool_window(b, tool_window_settings(title, hosted_dialog_id(HostedDialog::filter_dialog)), &open);
  cancel_choice_on_close_or_escape(b, !open);
  const commands::FilterDialogValues copy{shell_.open_filter_dialog, d_.filter_values};
  const bool started = ctx_.memory().get<bool>(kFilterPreviewStartedId) != nullptr;
  if (!started || b.changed) commands_.push_back({kCodePreviewFilter, copy});
  if (!started) ctx_.memory().insert(kFilterPreviewStartedId, true);
  if (b.choice == 1) commands_.push_back({kCodeApplyFilter, copy});
  if (b.choice == 0) commands_.push_back({kCodeCancelFilter, {}});
  if (b.choice == 0 || b.choice == 1) {
    shell_.open_filter_dialog = kNoFilterDialog;
    ctx_.memory().remove(kFilterPreviewStartedId);
  }
}

void HostPass::layer_effects() {
  shell_.layer_effects_editor_open = d_.layer_effects_editor.has_value();
  if (!d_.layer_effects_editor) return;
  const LayerEffectsEditor& editor = *d_.layer_effects_editor;
  DialogBodyIo b = io(HostedDialog::layer_effects);
  for (std::uint32_t n : editor.list_lengths) b.effect_count += n;
  if (editor.first_optional) b.effect_count += 1;
  if (editor.second_optional) b.effect_count += 2;
  bool open = true;
  ToolWindowSettings settings = tool_window_settings("Layer Effects", hosted_dialog_id(HostedDialog::layer_effects));
  settings.resizable = true;
  settings.default_width = 380.0f;
  tool_window(b, settings, &open);
  cancel_choice_on_close_or_escape(b, !open);
  if (b.changed) commands_.push_back({kCodePreviewLayerEffects, d_.layer_effects_editor->values});
  if (b.choice == 1) commands_.push_back({kCodeApplyLayerEffects, d_.layer_effects_editor->values});
  if (b.choice == 0) {
    commands_.push_back({kCodeCancelLayerEffects, static_cast<std::int64_t>(d_.layer_effects_editor->values.layer_id)});
  }
  if (b.choice == 0 || b.choice == 1) d_.layer_effects_editor.reset();
  shell_.layer_effects_editor_open = d_.layer_effects_editor.has_value();
}

void HostPass::vectorize_layer() {
  if (!d_.vectorize_dialog) return;
  DialogBodyIo b = io(HostedDialog::vectorize_layer);
  bool open = true;
  tool_window(b, tool_window_settings("Vectorize Layer", hosted_dialog_id(HostedDialog::vectorize_layer)), &open);
  if (!open && !b.done) {
    commands_.push_back({kCodeCancelVectorize, {}});
    d_.vectorize_dialog.reset();
  } else if (b.done) {
    d_.vectorize_dialog.reset();
  } else if (tool_window_escape()) {
    commands_.push_back({kCodeCancelVectorize, {}});
    d_.vectorize_dialog.reset();
  }
}

void HostPass::proof_setup() {
  if (!d_.proof_setup_dialog) return;
  DialogBodyIo b = io(HostedDialog::proof_setup);
  bool open = true;
  tool_window(b, tool_window_settings("Proof Setup", hosted_dialog_id(HostedDialog::proof_setup)), &open);
  if (!d_.proof_setup_dialog) return;  // the body closed it through its own buttons
  const ProofSetupDialog& p = *d_.proof_setup_dialog;
  const bool cancelled =
      !open || (!b.done && !values_.proof_escape_suppressed && tool_window_escape());
  if (cancelled) {
    commands_.push_back({kCodeCloseProofSetup, commands::ProofSetupValues{p.profile_path, p.first, p.second}});
    d_.proof_setup_dialog.reset();
  } else if (b.done) {
    d_.proof_setup_dialog.reset();
  }
}

void HostPass::keyboard_shortcuts() {
  if (!d_.keyboard_shortcuts_editor) return;
  DialogBodyIo b = io(HostedDialog::keyboard_shortcuts);
  const float screen_width = ctx_.input().screen_rect().width();
  const float width = std::min(std::max(screen_width - 32.0f, 0.0f), 440.0f);
  ToolWindowSettings settings = tool_window_settings("Keyboard Shortcuts");
  settings.placement = ToolWindowPlacement::anchored_centre;
  settings.foreground = true;
  settings.resizable = true;
  settings.default_width = width;
  settings.max_width = width;
  bool open = true;
  tool_window(b, settings, &open);
  if (!open) commands_.push_back({kCodeCloseShortcutsEditor, {}});
}

void HostPass::watermark() {
  if (!d_.watermark_window_open) return;
  DialogBodyIo b = io(HostedDialog::watermark);
  ToolWindowSettings settings = tool_window_settings("Watermark");
  settings.placement = ToolWindowPlacement::anchored_top_centre;
  tool_window(b, settings, nullptr);
}

void HostPass::customize_theme() {
  if (d_.theme_editor == 2) return;
  DialogBodyIo b = io(HostedDialog::customize_theme);
  ToolWindowSettings settings = tool_window_settings("Customize Theme");
  settings.placement = ToolWindowPlacement::anchored_top_centre;
  tool_window(b, settings, nullptr);
  if (b.close) d_.theme_editor = 2;
}

void HostPass::pressure_calibration() {
  if (!d_.pressure_calibration) return;
  result_.holds_input = true;
  // Pen strokes made while calibrating reach no canvas tool: a layer over the
  // whole screen takes them, and paints nothing.
  const Rect screen = ctx_.input().screen_rect();
  ctx_.area(Id::from_name("tamsel.pressure_calibration.catcher"), screen.min, Order::middle,
            [&](Ui& ui) { ui.allocate_rect(screen, Sense::click_and_drag()); });
  DialogBodyIo b = io(HostedDialog::pressure_calibration);
  ToolWindowSettings settings = tool_window_settings("Pen Pressure Calibration", hosted_dialog_id(HostedDialog::pressure_calibration));
  settings.placement = ToolWindowPlacement::anchored_top_centre;
  settings.foreground = true;
  bool open = true;
  tool_window(b, settings, &open);
  if (b.choice == 2 && (!open || values_.calibration_ended)) b.choice = 0;
  if (b.choice == 1) commands_.push_back({kCodeApplyPressureCalibration, {}});
  if (b.choice == 0) commands_.push_back({kCodeCancelPressureCalibration, {}});
}

// ---------------------------------------------------------------- modal dialogs

void HostPass::page_setup() {
  if (!d_.page_setup_dialog) return;
  DialogBodyIo b = io(HostedDialog::page_setup);
  const float per_mm = d_.page_setup_dialog->dots_per_inch / 25.4f;
  b.pixels_per_millimetre = per_mm >= 0.01f ? per_mm : 0.01f;  // NaN too
  if (modal(b)) commands_.push_back({kCodeClosePageSetup, {}});
}

void HostPass::pending_slot_dialog(HostedDialog dialog, std::uint16_t close_code) {
  DialogBodyIo b = io(dialog);
  if (modal(b)) b.pending = AppCommand{close_code, {}};
  if (b.pending.code != kNoCommand) commands_.push_back(std::move(b.pending));
}

void HostPass::local_list_dialog(HostedDialog dialog, std::uint16_t close_code, std::string notice) {
  DialogBodyIo b = io(dialog);
  b.text = std::move(notice);
  if (modal(b)) b.local.assign(1, AppCommand{close_code, {}});
  for (auto& c : b.local) commands_.push_back(std::move(c));
}

void HostPass::pending_link() {
  if (!d_.pending_link) return;
  std::string link = std::move(*d_.pending_link);
  d_.pending_link.reset();
  if (is_openable_link(link)) result_.link_to_open = std::move(link);
}

void HostPass::command_palette() {
  if (!shell_.command_palette_open) return;
  DialogBodyIo b = io(HostedDialog::command_palette);
  const auto* matches = values_.palette_matches;
  if (matches && !matches->empty() && d_.command_palette_selected_row >= matches->size()) {
    d_.command_palette_selected_row = matches->size() - 1;
  }
  b.query_blank = trimmed_name(shell_.command_palette_query).empty();
  if (modal(b)) b.close = true;
  if (b.run_request) {
    commands_.push_back({kCodeRunPaletteCommand, std::optional<std::string>(*b.run_request)});
    b.close = true;
  }
  if (b.star_request) commands_.push_back({kCodeStarPaletteCommand, std::optional<std::string>(*b.star_request)});
  if (b.close) shell_.command_palette_open = false;
}

void HostPass::workspace_name() {
  if (!d_.workspace_name_dialog) return;
  DialogBodyIo b = io(HostedDialog::workspace_name);
  if (modal(b)) b.close = true;
  if (b.confirmed && d_.workspace_name_dialog) {
    WorkspaceNameDialog& w = *d_.workspace_name_dialog;
    std::string name = trimmed_name(w.new_name);
    // A blank name would become a nameless workspace: the dialog stays open.
    if (!name.empty()) {
      if (w.previous_name) {
        commands_.push_back({kCodeRenameWorkspace, commands::NameChange{std::move(name), *w.previous_name}});
      } else {
        commands_.push_back({kCodeSaveWorkspaceAs, std::optional<std::string>(std::move(name))});
      }
      b.close = true;
    }
  }
  if (b.close) d_.workspace_name_dialog.reset();
}

void HostPass::save_book_as() {
  if (!d_.save_book_as_dialog) return;
  DialogBodyIo b = io(HostedDialog::save_book_as);
  if (modal(b)) b.close = true;
  if (!d_.save_book_as_dialog) return;
  SaveBookAsDialog& s = *d_.save_book_as_dialog;
  if (b.choice == 0 || b.choice == 1) {
    std::string name = trimmed_name(s.name);
    // A blank name cannot be saved under: the dialog stays open unless it was dismissed.
    if (!name.empty()) {
      commands::SaveBookAsChoice payload{b.choice, std::move(name), std::nullopt};
      if (s.follow_up) {
        payload.follow_up = std::move(s.follow_up);
        s.follow_up.reset();
        commands_.push_back({kCodeSaveBookAsThenGoOn, std::move(payload)});
      } else {
        commands_.push_back({kCodeSaveAsChoice, std::move(payload)});
      }
      b.close = true;
    } else if (b.close && s.follow_up) {
      commands_.push_back({kCodeGiveUpBookAction, {}});
    }
  } else if (b.close && s.follow_up) {
    commands_.push_back({kCodeGiveUpBookAction, {}});
  }
  if (b.close) d_.save_book_as_dialog.reset();
}

void HostPass::shape_size() {
  ShapeSizePrompt& p = d_.shape_size_prompt;
  if (p.shape_tool == kNoDialogKind) return;
  const ShapeSizeTexts texts = shape_size_texts(p.shape_tool);
  bool done = false;
  const bool dismissed =
      modal_with(HostedDialog::shape_size, [&](Ui& ui) { done = show_shape_size_body(ui, texts, p, commands_); });
  if (done || dismissed) p.shape_tool = kNoDialogKind;
}

void HostPass::export_notice() {
  if (!d_.export_notice) return;
  const ExportCompleteNotice& notice = *d_.export_notice;
  // A clock that runs backwards counts as not expired.
  const bool expired = values_.now >= notice.posted_at && values_.now - notice.posted_at >= std::chrono::seconds(12);
  bool close = expired;
  WindowOptions options = fixed_centred_window_options();
  options.foreground = false;
  options.anchor = Align2::right_top();
  options.pivot = Align2::right_top();
  options.anchor_offset = {-20.0f, 135.0f};
  options.default_width = 300.0f;
  ctx_.window(hosted_dialog_id(HostedDialog::export_complete), "Export complete", options, [&](Ui& ui) {
    ui.set_min_width(300.0f - 2.0f * ui.style().spacing.window_margin.left);
    show_export_complete_body(ui, notice, commands_, close);
  });
  if (close) {
    d_.export_notice.reset();
  } else {
    ctx_.request_repaint_after(1.0);  // notices the 12 seconds without input
  }
}

void HostPass::close_document() {
  if (!d_.close_document_prompt) return;
  const CloseDocumentPrompt prompt = *d_.close_document_prompt;
  if (decision_prompt(HostedDialog::close_document, kCodeGiveUpClose, [&](Ui& ui) {
        return show_close_document_body(ui, prompt.document_name, prompt.tab_id, commands_);
      })) {
    d_.close_document_prompt.reset();
  }
}

void HostPass::book_prompt() {
  if (!d_.book_prompt) return;
  const BookPrompt prompt = *d_.book_prompt;
  const std::string heading = book_prompt_heading(prompt);
  if (decision_prompt(HostedDialog::book_prompt, kCodeGiveUpBookAction,
                      [&](Ui& ui) { return show_unsaved_book_body(ui, heading, prompt, commands_); })) {
    d_.book_prompt.reset();
  }
}

void HostPass::mode_switch() {
  if (!d_.mode_switch_prompt) return;
  const ModeSwitchPrompt prompt = *d_.mode_switch_prompt;
  const std::string label(i18n::translate(mode_label_key(prompt.target_mode)));
  // A cancelled switch leaves the document where it is: nothing to queue.
  if (decision_prompt(HostedDialog::mode_switch, kNoCommand, [&](Ui& ui) {
        return show_mode_switch_body(ui, prompt.target_mode, label, prompt.document_name,
                                     d_.skip_mode_switch_prompt, commands_);
      })) {
    d_.mode_switch_prompt.reset();
  }
}

void HostPass::recovery() {
  if (!d_.recovery_prompt || shell_.show_pen_input_notice) return;
  if (d_.recovery_prompt->empty()) {
    d_.recovery_prompt.reset();
    return;
  }
  int answered = 0;
  // Neither the backdrop nor Escape closes it: the user must choose, so the
  // backups are not given up by accident.
  (void)modal_with(HostedDialog::recovery,
                   [&](Ui& ui) { answered = show_recover_work_prompt(ui, *d_.recovery_prompt, commands_); });
  if (answered == 1) d_.recovery_prompt.reset();
}

void HostPass::welcome_back() {
  if (!d_.welcome_back_prompt || shell_.show_pen_input_notice) return;
  DialogBodyIo b = io(HostedDialog::welcome_back);
  b.text = path_display_name(d_.welcome_back_prompt->path);
  if (modal(b) || b.close) d_.welcome_back_prompt.reset();
}

void HostPass::background_work() {
  if (!values_.background_work) return;
  DialogBodyIo b = io(HostedDialog::background_work);
  b.text = *values_.background_work;
  if (modal(b) || b.close) commands_.push_back({kCodeGiveUpClose, {}});
}

// ---------------------------------------------------------------- the visiting order

void HostPass::modal_dialogs_up_to_timelapse() {
  using HD = HostedDialog;
  close_flag_dialog(HD::new_document, [&] { return d_.new_document_dialog.has_value(); },
                    [&] { d_.new_document_dialog.reset(); });
  close_flag_dialog(HD::new_book, [&] { return d_.new_book_dialog.has_value(); }, [&] { d_.new_book_dialog.reset(); });
  filter_dialog();
  layer_effects();
  close_flag_dialog(HD::canvas_size, [&] { return d_.canvas_size_dialog.has_value(); },
                    [&] { d_.canvas_size_dialog.reset(); });
  close_flag_dialog(HD::image_size, [&] { return d_.image_size_dialog.has_value(); },
                    [&] { d_.image_size_dialog.reset(); });
  page_setup();
  if (d_.export_book_pages_dialog) pending_slot_dialog(HD::export_book_pages, kCodeCloseExportBookPages);
  if (d_.export_animation_dialog != kNoDialogKind) pending_slot_dialog(HD::export_animation, kCodeCloseExportAnimation);
  if (d_.export_as_dialog != kNoDialogKind && !d_.watermark_window_open) {
    local_list_dialog(HD::export_as, kCodeCloseExportAs, {});
  }
  if (d_.import_dialog != 2) {
    local_list_dialog(HD::import, kCodeCloseImport,
                      values_.document_open ? std::string() : "Open or create a document first: this import adds to it.");
  }
  close_flag_dialog(HD::modify_selection, [&] { return d_.modify_selection_dialog.kind != kNoDialogKind; },
                    [&] { d_.modify_selection_dialog.kind = kNoDialogKind; });
  vectorize_layer();
  proof_setup();
  close_flag_dialog(HD::rename_channel, [&] { return d_.rename_channel_dialog.has_value(); },
                    [&] { d_.rename_channel_dialog.reset(); });
  keyboard_shortcuts();
  pending_link();
  command_palette();
  close_flag_dialog(HD::pen_input_hint, [&] { return shell_.show_pen_input_notice; },
                    [&] {
                      shell_.show_pen_input_notice = false;
                      commands_.push_back({kCodePenHintSeen, {}});
                    });
  close_flag_dialog(HD::about, [&] { return d_.about_open && !shell_.show_pen_input_notice; },
                    [&] { d_.about_open = false; });
  close_flag_dialog(HD::updates,
                    [&] { return d_.updates_open && !shell_.show_pen_input_notice && !d_.about_open; },
                    [&] {
                      d_.updates_open = false;
                      commands_.push_back({kCodeUpdatesClosed, {}});
                    });
  close_flag_dialog(HD::editable_text_warning, [&] { return d_.editable_text_warning_open; },
                    [&] { d_.editable_text_warning_open = false; });
  workspace_name();
  save_book_as();
  close_flag_dialog(HD::rasterize_notice, [&] { return d_.rasterize_notice.has_value(); },
                    [&] { d_.rasterize_notice.reset(); });
  shape_size();
  close_flag_dialog(HD::message, [&] { return d_.message_dialog.has_value(); }, [&] { d_.message_dialog.reset(); });
  export_notice();
  close_document();
  book_prompt();
  close_flag_dialog(HD::discard_timelapse, [&] { return d_.discard_timelapse_prompt != 2; },
                    [&] { d_.discard_timelapse_prompt = 2; });
  close_flag_dialog(HD::page_removal, [&] { return d_.page_removal_prompt.has_value(); },
                    [&] { d_.page_removal_prompt.reset(); });
  mode_switch();
  recovery();
  welcome_back();
  watermark();
  customize_theme();
  close_flag_dialog(HD::timelapse_record, [&] { return d_.timelapse_record_prompt_open; },
                    [&] { d_.timelapse_record_prompt_open = false; });
}

void HostPass::last_windows() {
  background_work();
  pressure_calibration();
}

}  // namespace

DialogFrameValues dialog_frame_values(const UiPassInputs& inputs) {
  DialogFrameValues v;
  v.document_open = inputs.document_shown;
  v.palette_matches = inputs.palette_rows ? &*inputs.palette_rows : nullptr;
  v.background_work = inputs.pending_work_text;
  return v;
}

std::vector<HostedDialog> open_modal_dialogs(const ShellState& shell, const DialogFrameValues& values) {
  using HD = HostedDialog;
  const HostedDialogs& d = shell.dialogs;
  const bool pen = shell.show_pen_input_notice;
  const std::pair<HD, bool> order[] = {
      {HD::new_document, d.new_document_dialog.has_value()},
      {HD::new_book, d.new_book_dialog.has_value()},
      {HD::canvas_size, d.canvas_size_dialog.has_value()},
      {HD::image_size, d.image_size_dialog.has_value()},
      {HD::page_setup, d.page_setup_dialog.has_value()},
      {HD::export_book_pages, d.export_book_pages_dialog.has_value()},
      {HD::export_animation, d.export_animation_dialog != kNoDialogKind},
      {HD::export_as, d.export_as_dialog != kNoDialogKind && !d.watermark_window_open},
      {HD::import, d.import_dialog != 2},
      {HD::modify_selection, d.modify_selection_dialog.kind != kNoDialogKind},
      {HD::rename_channel, d.rename_channel_dialog.has_value()},
      {HD::command_palette, shell.command_palette_open},
      {HD::pen_input_hint, pen},
      {HD::about, d.about_open && !pen},
      {HD::updates, d.updates_open && !pen && !d.about_open},
      {HD::editable_text_warning, d.editable_text_warning_open},
      {HD::workspace_name, d.workspace_name_dialog.has_value()},
      {HD::save_book_as, d.save_book_as_dialog.has_value()},
      {HD::rasterize_notice, d.rasterize_notice.has_value()},
      {HD::shape_size, d.shape_size_prompt.shape_tool != kNoDialogKind},
      {HD::message, d.message_dialog.has_value()},
      {HD::close_document, d.close_document_prompt.has_value()},
      {HD::book_prompt, d.book_prompt.has_value()},
      {HD::discard_timelapse, d.discard_timelapse_prompt != 2},
      {HD::page_removal, d.page_removal_prompt.has_value()},
      {HD::mode_switch, d.mode_switch_prompt.has_value()},
      {HD::recovery, d.recovery_prompt && !d.recovery_prompt->empty() && !pen},
      {HD::welcome_back, d.welcome_back_prompt && !pen},
      {HD::timelapse_record, d.timelapse_record_prompt_open},
      {HD::background_work, values.background_work.has_value()},
  };
  std::vector<HostedDialog> open;
  for (const auto& [dialog, is_open] : order) {
    if (is_open) open.push_back(dialog);
  }
  return open;
}

bool hosted_dialogs_hold_input(const ShellState& shell, const DialogFrameValues& values) {
  const HostedDialogs& d = shell.dialogs;
  return d.replace_prompt.kind == 0 || d.replace_prompt.kind == 1 || d.export_fidelity_prompt ||
         d.pressure_calibration || !open_modal_dialogs(shell, values).empty();
}

HostedDialogsResult show_hosted_dialogs(Context& ctx, ShellState& shell, const DialogFrameValues& values,
                                        DialogBodies& bodies, CommandList& commands) {
  HostPass pass(ctx, shell, values, bodies, commands);
  pass.export_prompts();
  pass.modal_dialogs_up_to_timelapse();
  HostedDialogsResult result = pass.result();
  shell.modal_dialog.reset();
  if (result.topmost_modal) shell.modal_dialog = static_cast<std::uint32_t>(*result.topmost_modal);
  return result;
}

HostedDialogsResult show_last_hosted_windows(Context& ctx, ShellState& shell, const DialogFrameValues& values,
                                             DialogBodies& bodies, CommandList& commands) {
  HostPass pass(ctx, shell, values, bodies, commands);
  pass.last_windows();
  HostedDialogsResult result = pass.result();
  if (result.topmost_modal) shell.modal_dialog = static_cast<std::uint32_t>(*result.topmost_modal);
  return result;
}

Id hosted_dialog_id(HostedDialog dialog) {
  return Id::from_name("tamsel.hosted_dialog").with(static_cast<std::uint64_t>(dialog));
}

std::string hosted_dialog_title(HostedDialog dialog, const ShellState& shell) {
  using HD = HostedDialog;
  const HostedDialogs& d = shell.dialogs;
  switch (dialog) {
    case HD::replace_prompt: return replace_prompt_title(d.replace_prompt);
    case HD::export_fidelity_prompt:
      return d.export_fidelity_prompt ? export_fidelity_title(*d.export_fidelity_prompt) : std::string();
    case HD::new_document: return "New Document";
    case HD::new_book: return "New Book";
    case HD::filter_dialog: {
      const std::uint8_t kind = shell.open_filter_dialog;
      if (kind <= 3) return "Curves";
      if (kind - 4u < kFilterTitles.size()) return std::string(kFilterTitles[kind - 4u]);
      return "Filter";
    }
    case HD::layer_effects: return "Layer Effects";
    case HD::canvas_size: return "Canvas Size";
    case HD::image_size: return "Image Size";
    case HD::page_setup: return "Page Setup";
    case HD::export_book_pages: return "Export Book Pages";
    case HD::export_animation: return "Export Animation";
    case HD::export_as: return "Export As";
    case HD::import: return "Import";
    case HD::modify_selection: return std::string(modify_selection_heading(d.modify_selection_dialog.kind));
    case HD::vectorize_layer: return "Vectorize Layer";
    case HD::proof_setup: return "Proof Setup";
    case HD::rename_channel: return "Rename Channel";
    case HD::keyboard_shortcuts: return "Keyboard Shortcuts";
    case HD::command_palette: return "Search commands";
    case HD::pen_input_hint: return "Pen pressure";
    case HD::about: return "About Tamsel";
    case HD::updates: return "Updates";
    case HD::editable_text_warning: return "Rasterize this text layer?";
    case HD::workspace_name:
      return d.workspace_name_dialog && d.workspace_name_dialog->previous_name ? "Rename Workspace"
                                                                                : "Save Workspace As\u2026";
    case HD::save_book_as: return d.save_book_as_dialog && !d.save_book_as_dialog->book ? "Save As" : "Save Book As";
    case HD::rasterize_notice: return "Vector layer";
    case HD::shape_size: return std::string(shape_size_texts(d.shape_size_prompt.shape_tool).title);
    case HD::message: return d.message_dialog ? d.message_dialog->title : std::string();
    case HD::export_complete: return "Export complete";
    case HD::close_document:
      return d.close_document_prompt ? "Close \"" + d.close_document_prompt->document_name + "\"?" : std::string();
    case HD::book_prompt: return d.book_prompt ? book_prompt_heading(*d.book_prompt) : std::string();
    case HD::discard_timelapse: return "Throw away this timelapse?";
    case HD::page_removal:
      return d.page_removal_prompt ? "Delete \"" + d.page_removal_prompt->page_name + "\"?" : std::string();
    case HD::mode_switch: return "Switch workspace mode";
    case HD::recovery: return "Recover unsaved work?";
    case HD::welcome_back: return "Welcome back";
    case HD::watermark: return "Watermark";
    case HD::customize_theme: return "Customize Theme";
    case HD::timelapse_record: return "Continue this timelapse?";
    case HD::background_work: return "Finishing background work";
    case HD::pressure_calibration: return "Pen Pressure Calibration";
  }
  return {};
}

}  // namespace tamsel::ui::shell
