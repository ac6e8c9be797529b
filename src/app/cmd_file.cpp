// The file, document and preference commands (codes 0-19, 50-68, 81, 97-98,
// 507-509, 535-540, 607-609): new documents, the file flows they hand over,
// recent documents and recovery, the home screen, undo and redo, preference
// toggles, the watermark, the UI language and scale, and the New Document,
// Export, Import, Modify Selection and filter dialogs' open state.

#include <cmath>
#include <string>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/cmd_undo.h"
#include "app/command_executor.h"
#include "app/gui_pass.h"
#include "app/home_recent_work.h"
#include "app/layer_effects_session.h"
#include "app/notice.h"
#include "app/recovery_restore.h"
#include "app/workspace_mode.h"
#include "i18n/language.h"
#include "settings/settings_file.h"

namespace tamsel::app {

namespace {

// The codes whose whole work is an operation of another area.
constexpr CodeOperation kFileHandOvers[] = {
    {1, CommandOperation::open_document_dialog},
    {2, CommandOperation::import_layered_document},
    {3, CommandOperation::import_image_as_layer},
    {4, CommandOperation::import_svg_artwork},
    {5, CommandOperation::import_animation},
    {6, CommandOperation::import_image_sequence_folder},
    {9, CommandOperation::open_native_document},
    {52, CommandOperation::export_png_command},
    {53, CommandOperation::export_jpeg_command},
    {54, CommandOperation::export_pdf_command},
    {55, CommandOperation::export_psd_command},
    {56, CommandOperation::export_ora_command},
    {57, CommandOperation::export_svg_command},
    {62, CommandOperation::pick_watermark_image},
};

// An sRGB byte as a linear value.
double file_cmd_linear_channel(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

void file_cmd_redraw(AppState& app) { app.frame.redraw_requested = true; }

// Hands the command to its operation; the owner reports its own refusals.
void file_cmd_hand_over(AppState& app, CommandOperation op, const commands::AppCommand& command) {
  (void)command_services(app).perform(op, app, command);
}

void file_cmd_create_document(AppState& app, const commands::AppCommand& command) {
  const auto* p = std::get_if<commands::NewDocumentPayload>(&command.payload);
  if (!p) return;
  CommandServices& services = command_services(app);
  services.finish_text_edit(app);
  if (services.timelapse_recording_exists(app)) {
    (void)services.perform(CommandOperation::stop_timelapse_recording, app, command);
  }
  const bool named_mode = p->workspace_mode <= static_cast<std::uint8_t>(ui::WorkspaceMode::animation);
  const ui::WorkspaceMode mode = named_mode ? static_cast<ui::WorkspaceMode>(p->workspace_mode)
                                            : app.shell.workspace_mode;
  std::optional<document::LinearRgba> paper;
  if (p->background) {
    const auto& b = *p->background;
    paper = document::LinearRgba{file_cmd_linear_channel(b[0]), file_cmd_linear_channel(b[1]),
                                 file_cmd_linear_channel(b[2]), b[3] / 255.0};
  }
  if (Status made = start_new_document(app, p->width, p->height, paper, p->dpi); !made.ok()) {
    set_notice(app, "The canvas could not be made", made.error().message);
    return;
  }
  if (p->background) {
    app.cmd.new_document_paper = std::array<std::uint8_t, 3>{(*p->background)[0], (*p->background)[1],
                                                             (*p->background)[2]};
  } else {
    app.cmd.new_document_paper.reset();
  }
  app.settings.settings.last_canvas = settings::LastCanvas{p->width, p->height, p->dpi};
  if (p->flags != 0) {
    app.settings.settings.dont_ask_mode_switch = true;
    save_settings_quietly_now(app);
  }
  // The new canvas replaces the home screen and any full-window view.
  app.shell.home_visible = false;
  app.shell.overview = false;
  if (named_mode && mode != app.shell.workspace_mode) set_workspace_mode(app, mode);
  switch (mode) {
    case ui::WorkspaceMode::animation:
      file_cmd_hand_over(app, CommandOperation::ensure_animation_layer_setup, command);
      break;
    case ui::WorkspaceMode::vector:
      file_cmd_hand_over(app, CommandOperation::prepare_vector_document, command);
      break;
    case ui::WorkspaceMode::illustration:
      app.cmd.illustration_setup_request = true;
      app.cmd.illustration_setup_counter = 0;
      break;
  }
  file_cmd_redraw(app);
}

settings::WatermarkSettings& file_cmd_watermark(AppState& app) {
  auto& w = app.settings.settings.watermark;
  if (!w) w.emplace();  // scale 15, opacity 1, margin 24, bottom right
  return *w;
}

void file_cmd_request_workspace_mode(AppState& app, std::uint8_t value) {
  if (value > static_cast<std::uint8_t>(ui::WorkspaceMode::animation)) return;
  request_workspace_mode(app, static_cast<ui::WorkspaceMode>(value));
  file_cmd_redraw(app);
}

void file_cmd_set_language(AppState& app, const commands::AppCommand& command) {
  const auto* tag = std::get_if<std::optional<std::string>>(&command.payload);
  const std::optional<std::string> chosen = tag ? *tag : std::nullopt;
  app.settings.settings.locale = chosen;
  i18n::set_ui_language(chosen);
  if (app.gui) app.gui->reinstall_ui_fonts();
  save_settings_now(app);
  file_cmd_redraw(app);
}

bool file_cmd_refuse_without_document(AppState& app) {
  if (app.documents.document_open) return false;
  set_notice(app, "No document open",
             "Open or create a document first. Save, Save As and Export act on the open document.");
  return true;
}

void file_cmd_set_flag(AppState& app, bool& field, const commands::AppCommand& command) {
  if (const auto v = payload_byte(command)) {
    field = *v != 0;
    save_settings_now(app);
  }
}

// The offered backups the user chose to restore; the restore itself opens
// only files named as the recovery code names them, in the autosave folder.
void file_cmd_restore_recovered_work(AppState& app, const commands::AppCommand& command) {
  const auto* offer = std::get_if<std::vector<commands::RecoveryOfferEntry>>(&command.payload);
  if (!offer) return;
  (void)restore_recovered_work(app, recovery_entries_from_offer(*offer));
  app.shell.dialogs.recovery_prompt.reset();
  file_cmd_redraw(app);
}

}  // namespace

void save_settings_quietly_now(AppState& app) {
  if (app.settings.applied) {
    settings::save_settings_quietly(app.settings.settings);
  } else {
    app.settings.dirty = true;
  }
}

bool run_file_command(AppState& app, const commands::AppCommand& command) {
  settings::Settings& s = app.settings.settings;
  ui::HostedDialogs& dialogs = app.shell.dialogs;
  if (run_layer_effects_command(app, command)) return true;
  if (hand_over_by_table(kFileHandOvers, app, command)) return true;
  switch (command.code) {
    case 0: file_cmd_create_document(app, command); return true;
    case 7: file_cmd_restore_recovered_work(app, command); return true;
    case 8:
      remove_pending_recovery_files(app);
      app.recovery.offer_pending = false;
      dialogs.recovery_prompt.reset();
      if (s.show_home_on_startup.value_or(true) && !app.documents.document_open) open_home_screen(app);
      file_cmd_redraw(app);
      return true;
    case 10: {
      // The recent documents go with their thumbnails; the Books stay.
      s.recent_files.clear();
      std::vector<std::filesystem::path> documents;
      for (const settings::HomeRecentEntry& e : s.home_recent) {
        if (e.kind == settings::RecentKind::document) documents.push_back(e.path);
      }
      for (const auto& path : documents) forget_recent_file(app, path);
      save_settings_now(app);
      file_cmd_redraw(app);
      return true;
    }
    case 11: toggle_home_screen(app); return true;
    case 12:
      if (const auto path = payload_path(command)) forget_recent_file(app, *path);
      return true;
    case 13:
      s.home_intro_dismissed = true;
      save_settings_now(app);
      return true;
    case 14:
    case 15:
      if (const auto path = payload_path(command); path && !path->empty()) {
        command_services(app).show_in_folder(*path);
      }
      return true;
    case 16:
      if (const auto v = payload_byte(command)) {
        s.show_home_on_startup = (*v == 1 || *v == 2);
        save_settings_now(app);
      }
      return true;
    case 17: file_cmd_set_flag(app, s.finger_painting, command); return true;
    case 18:
      if (const auto v = payload_byte(command)) {
        s.palm_rejection = *v != 0;
        save_settings_now(app);
      }
      return true;
    case 19: file_cmd_set_flag(app, s.input_trace, command); return true;
    case 50:
      if (!file_cmd_refuse_without_document(app)) {
        file_cmd_hand_over(app, CommandOperation::save_document_command, command);
      }
      return true;
    case 51:
      if (!file_cmd_refuse_without_document(app)) {
        file_cmd_hand_over(app, CommandOperation::save_document_as_command, command);
      }
      return true;
    case 58:
      if (const auto v = payload_byte(command)) {
        s.watermark_enabled = *v != 0;
        if (s.watermark_enabled && !(s.watermark && s.watermark->path)) dialogs.watermark_window_open = true;
        save_settings_quietly_now(app);
      }
      return true;
    case 59:
    case 60:
      if (const auto v = payload_byte(command)) {
        if (command.code == 59) {
          s.burn_panels_into_export = *v != 0;
        } else {
          s.svg_include_page = *v != 0;
        }
        save_settings_quietly_now(app);
        file_cmd_redraw(app);
      }
      return true;
    case 61: dialogs.watermark_window_open = true; return true;
    case 63:
      if (const auto v = payload_byte(command)) {
        file_cmd_watermark(app).corner = static_cast<settings::WatermarkCorner>(*v);
        save_settings_quietly_now(app);
      }
      return true;
    case 64:
    case 65:
      if (const auto v = payload_real(command)) {
        auto& w = file_cmd_watermark(app);
        if (command.code == 64) {
          w.scale_pct = clamp_real(*v, 1.0f, 50.0f, w.scale_pct);
        } else {
          w.opacity = clamp_real(*v, 0.0f, 1.0f, w.opacity);
        }
        save_settings_quietly_now(app);
      }
      return true;
    case 66:
      if (const auto v = payload_integer(command); v && *v >= 0) {
        file_cmd_watermark(app).margin_px = static_cast<std::uint32_t>(std::min<std::int64_t>(*v, 512));
        save_settings_quietly_now(app);
      }
      return true;
    case commands::kCodeRedo: redo_last_edit(app); return true;
    case commands::kCodeUndo: undo_last_edit(app); return true;
    case 81: file_cmd_set_language(app, command); return true;
    case 507:
      if (const auto v = payload_byte(command)) file_cmd_request_workspace_mode(app, *v);
      return true;
    case 508:
    case 509: {
      const auto* choice = std::get_if<commands::ModeSwitchChoice>(&command.payload);
      if (!choice) return true;
      if (command.code == 508) {
        app.cmd.new_document_dialog = NewDocumentDialogState{};
        app.cmd.new_document_dialog.kind = choice->target_mode;
        app.cmd.new_document_dialog.flag = choice->skip_prompt;
        dialogs.new_document_dialog = ui::OpenDialog{};
      } else {
        if (choice->skip_prompt != 0) {
          s.dont_ask_mode_switch = true;
          save_settings_quietly_now(app);
        }
        dialogs.mode_switch_prompt.reset();
        if (choice->target_mode <= static_cast<std::uint8_t>(ui::WorkspaceMode::animation)) {
          set_workspace_mode(app, static_cast<ui::WorkspaceMode>(choice->target_mode));
        }
      }
      file_cmd_redraw(app);
      return true;
    }
    case 535: dialogs.export_as_dialog = app.cmd.last_export_format; file_cmd_redraw(app); return true;
    case 536:
      if (const auto v = payload_byte(command); v && dialogs.export_as_dialog != ui::kNoDialogKind) {
        dialogs.export_as_dialog = *v;
        app.cmd.last_export_format = *v;
        file_cmd_redraw(app);
      }
      return true;
    case 537: dialogs.export_as_dialog = ui::kNoDialogKind; file_cmd_redraw(app); return true;
    case 538: dialogs.import_dialog = app.cmd.last_import_kind; file_cmd_redraw(app); return true;
    case 539:
      if (const auto v = payload_byte(command); v && dialogs.import_dialog != 2) {
        dialogs.import_dialog = *v;
        app.cmd.last_import_kind = *v;
        file_cmd_redraw(app);
      }
      return true;
    case 540: dialogs.import_dialog = 2; file_cmd_redraw(app); return true;
    case 607:
      if (const auto v = payload_byte(command); v && *v <= 3) dialogs.modify_selection_dialog = {*v, 4.0f};
      return true;
    case 608:
      if (const auto* values = std::get_if<commands::FilterDialogValues>(&command.payload);
          values && app.shell.open_filter_dialog == ui::kNoFilterDialog && !app.shell.layer_effects_editor_open) {
        app.cmd.filter_dialog_request = *values;
        app.shell.open_filter_dialog = values->kind;
        dialogs.filter_values = values->values;
      }
      return true;
    case 609:
      if (const auto v = payload_real(command)) {
        const float scale = std::isfinite(*v) ? clamp_real(*v, 0.6f, 2.0f, 1.0f) : 1.0f;
        s.ui_scale = scale;
        app.shell.ui_scale = scale;
        save_settings_now(app);
        file_cmd_redraw(app);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace tamsel::app
