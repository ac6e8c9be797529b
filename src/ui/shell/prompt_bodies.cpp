#include "ui/shell/prompt_bodies.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "common/utf.h"
#include "ui/widgets/helpers.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui::shell {

namespace {

using commands::AppCommand;

// "{}" in `pattern` replaced by `value`, once per argument in order.
std::string prompt_fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next != values.end()) {
      out += *next++;
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

// A prompt's minimum width: the room the window leaves, clamped to 0..W.
void prompt_min_width(Ui& ui, float nominal) {
  const float room = ui.ctx().input().screen_rect().width() - 32.0f;
  ui.set_min_width(std::clamp(room > 0.0f ? room : 0.0f, 0.0f, nominal));
}

// The common frame of the close, Book and mode prompts: heading, text, buttons.
DialogButtonChoice prompt_heading_text_buttons(Ui& ui, float nominal, std::string_view heading,
                                               std::string_view text, const DialogButtons& buttons) {
  prompt_min_width(ui, nominal);
  ui.heading(heading);
  ui.add_space(8.0f);
  ui.label(RichText(text).wrapped());
  ui.add_space(14.0f);
  return show_dialog_buttons(ui, buttons);
}

// A three-button prompt's answer: the primary or the further button queues its
// command and decides; Cancel cancels.
Decision prompt_answer(const DialogButtonChoice& choice, CommandList& commands, AppCommand primary,
                       AppCommand further) {
  switch (choice.kind) {
    case DialogButtonChoice::Kind::primary: commands.push_back(std::move(primary)); return Decision::decided;
    case DialogButtonChoice::Kind::extra: commands.push_back(std::move(further)); return Decision::decided;
    case DialogButtonChoice::Kind::cancel: return Decision::cancelled;
    case DialogButtonChoice::Kind::nothing: break;
  }
  return Decision::none;
}

}  // namespace

std::string valid_utf8_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    char32_t cp = 0;
    const std::size_t n = decode_utf8_at(bytes, pos, cp);
    append_utf8(out, cp);
    pos += n ? n : 1;
  }
  return out;
}

std::string path_display_name(std::string_view path) {
  const std::filesystem::path p{std::string(path)};
  const std::string name = p.filename().string();
  return valid_utf8_text(name.empty() ? path : std::string_view(name));
}

// ---- Before an export.

std::string_view export_format_name(std::uint8_t format) {
  static constexpr std::array<std::string_view, 7> kNames = {"PNG", "JPEG", "PDF", "CMYK TIFF",
                                                             "PSD", "SVG",  "OpenRaster"};
  return format < kNames.size() ? kNames[format] : std::string_view("this format");
}

std::string replace_prompt_title(const ReplacePrompt& prompt) {
  return prompt.kind == 1 ? "Replace PNG sequence?" : "Replace file?";
}

std::string export_fidelity_title(const ExportFidelityPrompt& prompt) {
  return prompt_fill("Export as {} with changes?", {export_format_name(prompt.format)});
}

void show_replace_prompt_body(Ui& ui, const ReplacePrompt& prompt, std::string_view display_name,
                              CommandList& commands) {
  prompt_min_width(ui, 360.0f);
  ui.add_space(4.0f);
  const FontId large = FontId::proportional(14.0f);
  const bool sequence = prompt.kind == 1;
  if (sequence) {
    const std::string count = std::to_string(prompt.existing_count);
    ui.label(RichText(prompt_fill("{} numbered PNG {} in this sequence already exist.",
                                  {count, prompt.existing_count == 1 ? "file" : "files"}))
                 .with_font(large)
                 .wrapped());
    ui.add_space(2.0f);
    ui.label(RichText("Replacing the sequence removes old tail frames and padding variants outside the new "
                      "export range.")
                 .wrapped());
    ui.add_space(4.0f);
    ui.label(RichText(prompt_fill("First existing file: {}", {display_name})).with_style(TextStyle::small));
  } else {
    ui.label(RichText(prompt_fill("{} already exists in this folder.", {display_name})).with_font(large).wrapped());
  }
  ui.add_space(2.0f);
  const std::string whole_path = valid_utf8_text(prompt.path);
  ui.label(RichText(whole_path).weak_text().wrapped());
  ui.add_space(10.0f);
  ui.label(sequence ? "Replace the entire sequence?" : "Replace it?");
  ui.add_space(8.0f);
  DialogButtons buttons;
  buttons.primary_label = sequence ? "Replace Sequence" : "Replace";
  buttons.cancel_label = "Cancel";
  const DialogButtonChoice choice = show_dialog_buttons(ui, buttons);
  if (choice.kind == DialogButtonChoice::Kind::primary) commands.push_back({kCodeReplaceExisting, {}});
  if (choice.kind == DialogButtonChoice::Kind::cancel) commands.push_back({kCodeKeepExisting, {}});
}

void show_export_fidelity_body(Ui& ui, const ExportFidelityPrompt& prompt, CommandList& commands) {
  prompt_min_width(ui, 400.0f);
  ui.add_space(4.0f);
  ui.label(RichText("This document holds things the file cannot keep:").with_font(FontId::proportional(14.0f)));
  ui.add_space(6.0f);
  for (std::size_t i = 0; i < prompt.notes.size(); ++i) {
    ui.push_id(static_cast<std::uint64_t>(i), [&](Ui& row_scope) {
      row_scope.horizontal([&](Ui& row) {
        row.label(RichText("\u2022").weak_text());
        row.label(RichText(prompt.notes[i]).wrapped());
      });
    });
  }
  ui.add_space(6.0f);
  ui.label(RichText("Your Tamsel document is not changed by exporting.").weak_text());
  ui.add_space(8.0f);
  DialogButtons buttons;
  buttons.primary_label = "Continue";
  buttons.cancel_label = "Cancel";
  const DialogButtonChoice choice = show_dialog_buttons(ui, buttons);
  if (choice.kind == DialogButtonChoice::Kind::primary) commands.push_back({kCodeContinueExport, {}});
  if (choice.kind == DialogButtonChoice::Kind::cancel) commands.push_back({kCodeDropExport, {}});
}

// ---- Shape size.

ShapeSizeTexts shape_size_texts(std::uint8_t shape_tool) {
  switch (shape_tool) {
    case 45: return {"Ellipse", "Width", "Height"};
    case 46: return {"Line", "Length", "Angle"};
    case 47: return {"Polygon", "Width", "Height"};
    case 48: return {"Star", "Width", "Height"};
    case 49: return {"Spiral", "Width", "Height"};
    default: return {"Rectangle", "Width", "Height"};
  }
}

bool show_shape_size_body(Ui& ui, const ShapeSizeTexts& texts, ShapeSizePrompt& prompt, CommandList& commands) {
  prompt_min_width(ui, 220.0f);
  ui.heading(texts.title);
  ui.add_space(8.0f);
  const bool line = prompt.shape_tool == 46;
  const float label_width = std::max(ui.ctx().text_width(texts.first_label, ui.style().font(TextStyle::body)),
                                     ui.ctx().text_width(texts.second_label, ui.style().font(TextStyle::body)));
  auto field_row = [&](std::string_view salt, std::string_view label, float& value, double lo, double hi,
                       std::string_view suffix) {
    ui.horizontal([&](Ui& row) {
      row.spacing_mut().item_spacing.x = 10.0f;
      row.allocate_ui_with_layout({label_width, row.style().spacing.interact_size.y}, Layout::left_to_right(),
                                  [&](Ui& cell) { cell.label(label); });
      DragValueOptions o;
      o.speed = 1.0;
      o.min = lo;
      o.max = hi;
      if (!suffix.empty()) {
        o.formatter = [suffix](double v) {
          std::string s = std::to_string(static_cast<long long>(std::lround(v)));
          return s + std::string(suffix);
        };
        o.parser = [suffix](std::string_view text) -> std::optional<double> {
          std::string t(text);
          if (const auto at = t.find(suffix); at != std::string::npos) t.erase(at);
          try {
            std::size_t used = 0;
            const double v = std::stod(t, &used);
            return used > 0 ? std::optional<double>(v) : std::nullopt;
          } catch (...) {
            return std::nullopt;
          }
        };
      }
      double v = value;
      if (row.drag_value(salt, v, o).changed()) value = static_cast<float>(std::clamp(v, lo, hi));
    });
    ui.add_space(6.0f - ui.style().spacing.item_spacing.y);
  };
  field_row("first_value", texts.first_label, prompt.first_value, 1.0, 20000.0, "");
  if (line) {
    field_row("second_value", texts.second_label, prompt.second_value, -360.0, 360.0, "\u00b0");
  } else {
    field_row("second_value", texts.second_label, prompt.second_value, 1.0, 20000.0, "");
  }
  ui.add_space(10.0f);
  DialogButtons buttons;
  buttons.primary_label = "Create";
  buttons.cancel_label = "Cancel";
  const DialogButtonChoice choice = show_dialog_buttons(ui, buttons);
  if (choice.kind == DialogButtonChoice::Kind::primary) {
    commands.push_back({kCodeCreateShapeOfSize, commands::ShapeSizeValues{prompt.shape_tool, prompt.x, prompt.y,
                                                                          prompt.first_value, prompt.second_value}});
    return true;
  }
  return choice.kind == DialogButtonChoice::Kind::cancel;
}

// ---- Close, Book and workspace mode.

Decision show_close_document_body(Ui& ui, std::string_view name, std::uint64_t tab_id, CommandList& commands) {
  DialogButtons buttons;
  buttons.primary_label = "Save";
  buttons.extra_labels = {"Close without saving"};
  buttons.cancel_label = "Cancel";
  const DialogButtonChoice choice = prompt_heading_text_buttons(
      ui, 320.0f, prompt_fill("Close \"{}\"?", {name}), "This document has unsaved changes.", buttons);
  const auto tab = static_cast<std::int64_t>(tab_id);
  return prompt_answer(choice, commands, {kCodeSaveAndCloseTab, tab}, {kCodeCloseTabWithoutSaving, tab});
}

std::string book_prompt_heading(const BookPrompt& prompt) {
  switch (prompt.action.kind) {
    case 1: return prompt_fill("Replace \"{}\" with a new Book?", {prompt.book_name});
    case 2: return prompt_fill("Open another Book instead of \"{}\"?", {prompt.book_name});
    case 3: return prompt_fill("Quit with \"{}\" open?", {prompt.book_name});
    default: return prompt_fill("Close \"{}\"?", {prompt.book_name});
  }
}

Decision show_unsaved_book_body(Ui& ui, std::string_view heading, const BookPrompt& prompt, CommandList& commands) {
  DialogButtons buttons;
  buttons.primary_label = "Save Book";
  buttons.extra_labels = {"Discard Changes"};
  buttons.cancel_label = "Cancel";
  const DialogButtonChoice choice =
      prompt_heading_text_buttons(ui, 360.0f, heading, "This Book has unsaved page or project changes.", buttons);
  return prompt_answer(choice, commands, {kCodeSaveBookAndGoOn, prompt.action},
                       {kCodeDiscardBookAndGoOn, prompt.action});
}

std::string_view mode_label_key(std::uint8_t target_mode) {
  if (target_mode == 2) return "mode.animation.label";
  if (target_mode == 1) return "mode.vector.label";
  return "mode.illustration.label";
}

Decision show_mode_switch_body(Ui& ui, std::uint8_t target_mode, std::string_view label, std::string_view name,
                               bool& skip_prompt, CommandList& commands) {
  const bool animation = target_mode == 2;
  prompt_min_width(ui, 380.0f);
  if (animation) {
    ui.heading("Start a new animation?");
  } else {
    ui.heading(prompt_fill("Start a new {} document?", {label}));
  }
  ui.add_space(8.0f);
  const std::string text =
      animation ? prompt_fill("You are about to enter Animation mode on \"{}\". Animation adds a paper layer and a "
                              "frame timeline to this document. You can keep this document and convert it, or start "
                              "a fresh animation and leave this one untouched.",
                              {name})
                : prompt_fill("You are about to switch \"{}\" into {} mode. This re-lenses the same document and "
                              "keeps your work. You can switch this document, or start a fresh {} document and "
                              "leave this one untouched.",
                              {name, label, label});
  ui.label(RichText(text).wrapped());
  ui.add_space(12.0f);
  ui.checkbox("dont_ask", skip_prompt, "Don't ask again when switching workspace mode");
  ui.add_space(10.0f);
  DialogButtons buttons;
  const std::string primary = prompt_fill("New {} Document", {label});
  buttons.primary_label = primary;
  buttons.extra_labels = {animation ? "Convert this document" : "Switch this document"};
  buttons.cancel_label = "Cancel";
  const DialogButtonChoice choice = show_dialog_buttons(ui, buttons);
  const commands::ModeSwitchChoice payload{target_mode, static_cast<std::uint8_t>(skip_prompt ? 1 : 0)};
  return prompt_answer(choice, commands, {kCodeNewDocumentForMode, payload}, {kCodeSwitchDocumentMode, payload});
}

// ---- Start-up recovery offer.

int show_recover_work_prompt(Ui& ui, const std::vector<commands::RecoveryOfferEntry>& offer, CommandList& commands) {
  const bool several = offer.size() != 1;
  prompt_min_width(ui, 340.0f);
  ui.heading("Recover unsaved work?");
  ui.add_space(8.0f);
  const std::string text =
      several ? prompt_fill("Tamsel didn't close cleanly last time, but automatic backups of your {} open projects "
                            "were saved.",
                            {std::to_string(offer.size())})
              : std::string("Tamsel didn't close cleanly last time, but an automatic backup of your work was saved.");
  ui.label(RichText(text).wrapped());
  ui.add_space(6.0f);
  const FontId semibold{ui.style().font(TextStyle::body).size, FontFamily::named("semibold")};
  for (std::size_t i = 0; i < offer.size(); ++i) {
    const commands::RecoveryOfferEntry& entry = offer[i];
    const bool book = entry.backup_path.extension() == ".tamselbook";
    ui.push_id(static_cast<std::uint64_t>(i), [&](Ui& block) {
      if (!entry.document_path) {
        block.label(RichText(book ? "An unsaved Book" : "An unsaved document").with_font(semibold));
        return;
      }
      const std::string name = path_display_name(entry.document_path->native());
      block.label(RichText(book ? "Book: " + name : name).with_font(semibold));
      const std::string whole_path = valid_utf8_text(entry.document_path->native());
      block.label(RichText(whole_path).weak_text().wrapped());
    });
  }
  ui.add_space(10.0f);
  ui.label(RichText("Choose Restore or Discard to continue.").weak_text());
  ui.add_space(4.0f);
  DialogButtons buttons;
  buttons.primary_label = several ? "Restore All" : "Restore";
  buttons.extra_labels = {several ? "Discard Backups" : "Discard Backup"};
  const DialogButtonChoice choice = show_dialog_buttons(ui, buttons);
  switch (choice.kind) {
    case DialogButtonChoice::Kind::primary: commands.push_back({kCodeRestoreRecoveredWork, offer}); return 1;
    case DialogButtonChoice::Kind::extra: commands.push_back({kCodeDiscardRecoveredWork, {}}); return 1;
    case DialogButtonChoice::Kind::cancel:
    case DialogButtonChoice::Kind::nothing: break;
  }
  return 0;
}

// ---- Export notice.

void show_export_complete_body(Ui& ui, const ExportCompleteNotice& notice, CommandList& commands, bool& close) {
  ui.label(RichText("Saved " + valid_utf8_text(notice.output_path)).wrapped());
  ui.horizontal([&](Ui& row) {
    if (row.button("show_output", "Show output").clicked()) {
      commands.push_back({kCodeShowExportOutput, commands::OutputTarget{notice.output_path, notice.output_kind}});
      close = true;
    }
    if (row.button("dismiss", "Dismiss").clicked()) close = true;
  });
}

// ---- The notice.

bool show_notice_dialog(Ui& ui, std::string_view title, std::string_view body) {
  prompt_min_width(ui, 380.0f);
  const Color32 accent = theme_palette(ui.ctx()).accent;
  ui.horizontal([&](Ui& row) {
    row.label(RichText("\uE182").with_style(TextStyle::heading).with_color(accent));
    row.heading(title);
  });
  ui.add_space(8.0f);
  ui.label(RichText(body).wrapped());
  ui.add_space(14.0f);
  DialogButtons buttons;
  buttons.primary_label = "OK";
  return show_dialog_buttons(ui, buttons).kind == DialogButtonChoice::Kind::primary;
}

}  // namespace tamsel::ui::shell
