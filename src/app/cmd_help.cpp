// The help and application commands (427-437, 441, 446, 447, 626-637): the
// update window, check, download, skip and install, the About window, three
// preferences saved at once, and the timelapse recording controls with their
// export options.

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/update_check.h"
#include "app/update_download.h"
#include "settings/settings_file.h"

namespace tamsel::app {

namespace {

// The codes whose whole work is an operation of the timelapse recorder.
constexpr CodeOperation kHelpHandOvers[] = {
    {427, CommandOperation::start_timelapse_recording},
    {428, CommandOperation::stop_timelapse_recording},
    {446, CommandOperation::save_timelapse_so_far},
    {447, CommandOperation::start_timelapse_export},
    {635, CommandOperation::pause_timelapse_recording},
    {637, CommandOperation::discard_timelapse},
};

// 437: the verified installer runs when the program exits, if it may quit now.
void help_cmd_install_update(AppState& app) {
  if (!app.update.slot) return;
  if (!std::holds_alternative<update_state::Ready>(update_status_snapshot(*app.update.slot))) return;
  app.shell.dialogs.updates_open = false;
  // A stroke or gesture under way holds the quit; the install is not armed
  // so that a later ordinary quit does not install.
  if (canvas_work_holds_quit(app)) return;
  app.quit.install_update_on_quit = true;
  app.cmd.quit_requested = true;
}

bool help_cmd_timelapse_option(AppState& app, const commands::AppCommand& command) {
  TimelapseOptions& t = app.cmd.timelapse;
  const auto byte = payload_byte(command);
  const auto real = payload_real(command);
  switch (command.code) {
    case 626: if (byte && *byte <= 2) t.resolution = *byte; return true;
    case 627:
      if (const auto v = payload_integer(command); v && *v >= 0 && *v <= 0xFFFFFFFFll) {
        t.recorder_setting = static_cast<std::uint32_t>(*v);
      }
      return true;
    case 628: if (byte) t.capture_hold = *byte; return true;
    case 629: if (real) t.capture_value = clamp_real(*real, 0.2f, 10.0f, t.capture_value); return true;
    case 630: if (byte && *byte <= 2) t.speed_mode = *byte; return true;
    case 631: if (real) t.speed = clamp_real(*real, 0.05f, 200.0f, t.speed); return true;
    case 632: if (real) t.target_length = clamp_real(*real, 1.0f, 600.0f, t.target_length); return true;
    case 633: if (byte) t.end_card = *byte; return true;
    case 634: if (real) t.end_card_seconds = clamp_real(*real, 0.0f, 10.0f, t.end_card_seconds); return true;
    default: return false;
  }
}

// 429, 431, 432, 435 keep the value in memory when the file cannot be written.
void help_cmd_save_quietly(AppState& app) { save_settings_quietly_now(app); }

}  // namespace

bool run_help_command(AppState& app, const commands::AppCommand& command) {
  settings::Settings& s = app.settings.settings;
  if (hand_over_by_table(kHelpHandOvers, app, command)) return true;
  switch (command.code) {
    case 429:
      s.windows_ink_notice_seen = true;
      help_cmd_save_quietly(app);
      return true;
    case 430:
      if (app.update.slot) {
        start_update_check(app.update, true, s.update_skip_version,
                           default_update_services(settings::settings_folder()));
      }
      app.shell.dialogs.updates_open = true;
      return true;
    case 431:
    case 432:
      if (const auto v = payload_byte(command)) {
        if (command.code == 431) {
          s.update_check_enabled = *v != 0;
        } else {
          s.svg_outline_uneven_strokes = *v != 0;
        }
        help_cmd_save_quietly(app);
      }
      return true;
    case 433: app.shell.dialogs.updates_open = true; return true;
    case 434:
      if (app.update.slot) start_update_download(app.update, default_update_services(settings::settings_folder()));
      return true;
    case 435:
      if (const auto version = payload_text(command)) {
        s.update_skip_version = *version;
        help_cmd_save_quietly(app);
        if (app.update.slot) clear_update_status(*app.update.slot);
        app.shell.dialogs.updates_open = false;
      }
      return true;
    case 436: app.shell.dialogs.updates_open = false; return true;
    case 437: help_cmd_install_update(app); return true;
    case 441: app.shell.dialogs.about_open = true; return true;
    case 636:
      app.cmd.timelapse.discard_prompt = command_services(app).timelapse_recording_exists(app);
      return true;
    default:
      return help_cmd_timelapse_option(app, command);
  }
}

}  // namespace tamsel::app
