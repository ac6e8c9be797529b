// The image, filter, view, document tab, workspace and quit commands (99-101,
// 123, 209, 344, 407-412, 415-426, 448-450, 455-463, 485-490, 503-506,
// 599-606, 613-625, 638-651, 653-671, 693-700). Most hand the command to the
// operation of the area that owns the change (layer effects, filters, tabs,
// canvas size, text, Colorize hints, soft proofing); the preferences, the
// canvas view, the dialogs' open state, the gradient settings and the saved
// workspaces are changed here (cmd_image_view.cpp, cmd_image_workspace.cpp).

#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_image_parts.h"
#include "app/cmd_payloads.h"
#include "app/cmd_routes.h"
#include "app/cmd_services.h"
#include "app/filter_session.h"
#include "app/layer_effects_session.h"
#include "app/command_executor.h"
#include "app/notice.h"
#include "app/tool_colorize.h"
#include "settings/record_ops.h"
#include "ui/shell/dock_commands.h"
#include "ui/shell/theme_ops.h"

namespace tamsel::app {

namespace {

constexpr std::uint16_t kImageCodeQuickSaveToDocuments = 651;

// The codes whose whole work is an operation of another area.
constexpr CodeOperation kImageHandOvers[] = {
    {461, CommandOperation::toggle_window_fullscreen},
    {485, CommandOperation::activate_tab_at},
    {486, CommandOperation::close_document_tab},
    {488, CommandOperation::switch_to_document_tab},
    {489, CommandOperation::settle_and_switch_tab},
    {601, CommandOperation::choose_reference_image},
    {602, CommandOperation::paste_into_reference_board},
    {613, CommandOperation::resize_canvas},
    {639, CommandOperation::rotate_or_flip_canvas},
    {657, CommandOperation::commit_text_edit},
    {658, CommandOperation::store_text_session_value},
    {659, CommandOperation::apply_text_style_to_selection},
    {660, CommandOperation::cancel_text_edit},
    {661, CommandOperation::flatten_text_layer},
    {671, CommandOperation::flatten_text_layer},
    {662, CommandOperation::reopen_retained_transform},
    {663, CommandOperation::flatten_retained_transform},
    {693, CommandOperation::enable_soft_proof},
    {694, CommandOperation::enable_soft_proof},
    {695, CommandOperation::start_soft_proof_job},
    {696, CommandOperation::open_press_profile_file},
    {697, CommandOperation::pick_press_profile_file},
    {698, CommandOperation::assign_soft_proof_profile},
    {699, CommandOperation::write_cmyk_tiff_export},
    {700, CommandOperation::start_color_profile_scan},
};

// The position of the layer with `id`, bottom first.
std::optional<std::size_t> image_cmd_layer_position(const document::Document& doc, double id) {
  for (std::size_t i = 0; i < doc.layers.size(); ++i) {
    if (static_cast<double>(doc.layers[i].id) == id) return i;
  }
  return std::nullopt;
}

// 407: a layer dropped onto another joins the target's folder, or the two
// are grouped into a new folder. Each step runs as its own command so that
// each passes the executor's guards.
void image_cmd_drop_layer_onto_layer(AppState& app, const commands::AppCommand& command) {
  const auto ids = payload_values(command, 2);
  if (!ids || !app.documents.document_open || !app.documents.document) return;
  const document::Document& doc = *app.documents.document;
  const auto dragged = image_cmd_layer_position(doc, (*ids)[0]);
  const auto target = image_cmd_layer_position(doc, (*ids)[1]);
  if (!dragged || !target || *dragged == *target || *target == 0) return;
  if (const std::optional<std::uint64_t> folder = doc.layers[*target].folder) {
    (void)execute_app_command(
        app, {126, commands::TargetPayload{doc.layers[*dragged].id, static_cast<double>(*folder), "folder"}});
    return;
  }
  const auto dragged_index = static_cast<std::int64_t>(*dragged);
  (void)execute_app_command(app, {86, static_cast<std::int64_t>(*target)});
  (void)execute_app_command(app, {87, dragged_index});
  (void)execute_app_command(app, {114, commands::NoPayload{}});
}

// 420-425: the tool gradient and its presets; the settings are saved quietly.
bool image_cmd_gradient(AppState& app, const commands::AppCommand& command) {
  settings::Settings& s = app.settings.settings;
  const auto* gradient = std::get_if<settings::ToolGradient>(&command.payload);
  switch (command.code) {
    case 420:
      if (!gradient) return true;
      app.tools.gradient = settings::set_tool_gradient(s, *gradient);
      app.cmd.tool_options.selected_gradient_stop.reset();
      save_settings_quietly_now(app);
      app.frame.redraw_requested = true;
      return true;
    case 421:
      s.gradient_presets.push_back(app.tools.gradient);
      save_settings_quietly_now(app);
      return true;
    case 422:
      if (!gradient) return true;
      settings::add_gradient_preset(s, *gradient);
      save_settings_quietly_now(app);
      return true;
    case 423:
      if (const auto index = payload_id(command); index && settings::delete_gradient_preset(s, *index)) {
        save_settings_quietly_now(app);
      }
      return true;
    case 424: {
      const auto index = payload_id(command);
      auto& selected = app.cmd.tool_options.selected_gradient_stop;
      if (index && *index < app.tools.gradient.stops.size()) {
        selected = static_cast<std::size_t>(*index);
      } else {
        selected.reset();
      }
      app.frame.redraw_requested = true;
      return true;
    }
    case 425: {
      CommandServices& services = command_services(app);
      (void)services.perform(CommandOperation::sample_gradient_stop_color, app, command);
      (void)services.perform(CommandOperation::save_gradient_settings_if_changed, app, command);
      app.frame.redraw_requested = true;
      return true;
    }
    default:
      return false;
  }
}

// 604: the shell's drag of the reference board out of its panel opens its
// window there; three numbers are the board's view (pan across, pan down,
// zoom).
void image_cmd_reference_view(AppState& app, const commands::AppCommand& command) {
  if (const auto v = payload_values(command, 3)) {
    ui::ReferenceBoardState& board = app.shell.reference;
    board.pan = {static_cast<float>((*v)[0]), static_cast<float>((*v)[1])};
    if ((*v)[2] > 0.0) board.zoom = static_cast<float>((*v)[2]);
    app.frame.redraw_requested = true;
    return;
  }
  if (app.documents.document_open) {
    if (const auto at = ui::decode_reference_window_position(command)) {
      app.reference_window_request = ReferenceWindowRequest{1, (*at)[0], (*at)[1]};
    } else {
      app.shell.reference.popout_requested = true;
    }
  }
  app.frame.redraw_requested = true;
}

// 614: with resampling the image is resized; without, only its print
// resolution changes, and the user is told so once.
void image_cmd_image_size(AppState& app, const commands::AppCommand& command) {
  const auto v = payload_values(command, 5);
  if (!v) return;
  if (command_services(app).perform(CommandOperation::resize_image, app, command) && (*v)[0] == 0.0) {
    app.cmd.resolution_changed = true;
  }
}

// 622-625: the answer to a replace or lossy-export prompt. The prompt closes
// whatever the answer, so that the executor's wait for it ends.
void image_cmd_answer_prompt(AppState& app, const commands::AppCommand& command) {
  ui::HostedDialogs& dialogs = app.shell.dialogs;
  switch (command.code) {
    case 622:
      (void)command_services(app).perform(CommandOperation::run_pending_export, app, command);
      dialogs.replace_prompt = {};
      break;
    case 623:
      app.frame.pending_save_request.reset();
      dialogs.replace_prompt = {};
      break;
    case 624:
      (void)command_services(app).perform(CommandOperation::run_pending_operation, app, command);
      dialogs.export_fidelity_prompt.reset();
      break;
    default:
      dialogs.export_fidelity_prompt.reset();
      break;
  }
  app.frame.redraw_requested = true;
}

// Options stored as they are given (Colorize hints, the shape tools).
bool image_cmd_option(AppState& app, const commands::AppCommand& command) {
  CanvasToolOptions& o = app.cmd.tool_options;
  const auto byte = payload_byte(command);
  const auto real = payload_real(command);
  switch (command.code) {
    case 419: if (byte) o.shape_filled = *byte != 0; return true;
    case 426:
      if (!real) return true;
      o.brush_cursor_preview_size = clamp_real(*real, 1.0f, 512.0f, o.brush_cursor_preview_size);
      (void)command_services(app).perform(CommandOperation::refresh_brush_cursor_preview, app, command);
      return true;
    case 664:
      if (real && std::isfinite(*real)) o.colorize_hint_width = clamp_real(*real, 1.0f, 256.0f, o.colorize_hint_width);
      return true;
    case 665: if (byte) o.colorize_clear_hint = *byte != 0; return true;
    default: return false;
  }
}

// 666-670: the Colorize option commands.
bool image_cmd_colorize(AppState& app, const commands::AppCommand& command) {
  switch (command.code) {
    case 666:
      if (const auto v = payload_values(command, 2)) {
        set_colorize_drop_leaks(app, (*v)[0] != 0.0, static_cast<float>((*v)[1]), false);
      }
      return true;
    case 667:
      if (const auto amount = payload_real(command)) {
        set_colorize_drop_leaks(app, true, static_cast<float>(*amount), true);
      }
      return true;
    case 668:
      if (const auto on = payload_byte(command)) set_colorize_lines_stop_color(app, *on != 0);
      return true;
    case 669: delete_last_colorize_hint(app); return true;
    case 670: clear_colorize_hints(app); return true;
    default: return false;
  }
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  if (name.front() == '.') return false;  // hidden files, "." and ".."
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '/' || ch == '\\') return false;
  }
  return name.find("..") == std::string_view::npos;
}

bool canvas_work_holds_quit(const AppState& app) {
  return app.hub.live_stroke.stroke_in_progress ||
         (app.services.ui_inputs.has_pending_canvas_edit && app.services.ui_inputs.has_pending_canvas_edit(app));
}

// 344, 615, 616: the filter preview session.
static bool image_cmd_filter(AppState& app, const commands::AppCommand& command) {
  switch (command.code) {
    case 344:
      repeat_last_filter(app);
      return true;
    case 615:
    case 616:
      if (const auto request = filter_request_of_command(command)) {
        if (command.code == 615) {
          open_filter_preview(app, *request);
        } else {
          apply_filter(app, *request);
        }
      }
      return true;
    default:
      return false;
  }
}

bool run_image_command(AppState& app, const commands::AppCommand& command) {
  if (run_layer_effects_command(app, command)) return true;
  if (hand_over_by_table(kImageHandOvers, app, command) || image_cmd_filter(app, command)) return true;
  if (run_view_preference_command(app, command) || run_canvas_view_command(app, command) ||
      run_workspace_command(app, command) || image_cmd_gradient(app, command) || image_cmd_option(app, command) ||
      image_cmd_colorize(app, command)) {
    return true;
  }
  switch (command.code) {
    case 209:
      app.cmd.resolution_changed = false;
      return true;
    case 407:
      image_cmd_drop_layer_onto_layer(app, command);
      return true;
    case 487:
      if (!canvas_work_holds_quit(app)) app.cmd.quit_requested = true;
      return true;
    case ui::kCodeResetDockLayout:
    case ui::kCodeSetLeftPanelsMode:
    case ui::kCodeTogglePanel:
    case ui::kCodeSplitPanel:
      if (ui::run_dock_command(app.shell.docks, command)) app.frame.redraw_requested = true;
      // The left panels' mode is kept at once, as the user set it.
      if (command.code == ui::kCodeSetLeftPanelsMode) save_settings_now(app);
      return true;
    case ui::kCodeToggleTheme:
      apply_theme_command(app, command);
      return true;
    case kCodeCancelQuit:
      io::cancel_quit(app.quit);
      app.quit.pending_close = false;
      app.cmd.quit_requested = false;
      app.frame.redraw_requested = true;
      return true;
    case ui::kCodeOpenReferenceWindow:
      image_cmd_reference_view(app, command);
      return true;
    case 605:
      app.cmd.tool_options.reference_view_mode = 3;
      app.frame.redraw_requested = true;
      return true;
    case 614:
      image_cmd_image_size(app, command);
      return true;
    case 617:
      command_services(app).cancel_filter_preview(app);
      return true;
    case 622:
    case 623:
    case 624:
    case 625:
      image_cmd_answer_prompt(app, command);
      return true;
    case 638:
    case 640:
      // The Book's pages share one size: its own dialogs change it.
      if (app.documents.document_open && !command_services(app).book_open(app)) {
        (command.code == 638 ? app.shell.image_size_requested : app.shell.canvas_size_requested) = true;
      }
      return true;
    case 648:
      app.shell.canvas_focus = !app.shell.canvas_focus;
      app.frame.redraw_requested = true;
      return true;
    case kImageCodeQuickSaveToDocuments: {
      // The name becomes a file in the Documents folder: it must name a file
      // there and nothing else.
      const auto* choice = std::get_if<commands::SaveBookAsChoice>(&command.payload);
      if (!choice) return true;
      if (!is_plain_file_name(choice->name)) {
        set_notice(app, "Could not save",
                   "\"" + choice->name +
                       "\" cannot be used as a file name. Use a name without slashes, \"..\", control characters "
                       "or a leading dot.");
        return true;
      }
      (void)command_services(app).perform(CommandOperation::save_copy_to_documents, app, command);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tamsel::app
