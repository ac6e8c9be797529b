// The brush setting commands (260-273, 280-305) that the brush settings
// editor and the brush creator send, and the pen pressure calibration
// commands (306, 310-313). A setting command writes one value of the brush
// being edited, clamped to its range (never refused); the tip set commands
// add images as extra tips or empty the set; 305 restores the brush.

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/notice.h"
#include "app/pressure_calibration.h"
#include "paint/brush_tip_import.h"
#include "paint/brushlib_store.h"
#include "paint/builtin_presets.h"
#include "platform/pen_input.h"

namespace tamsel::app {

namespace {

constexpr commands::ToolId kBrushCmdEraserTool = 4;

// A float setting: its code, its field and its range.
struct BrushFloatSetting {
  std::uint16_t code;
  float paint::BrushData::*field;
  float lo, hi;
};

constexpr BrushFloatSetting kBrushFloatSettings[] = {
    {260, &paint::BrushData::size, 1.0f, 2000.0f},
    {262, &paint::BrushData::hardness, 0.0f, 1.0f},
    {263, &paint::BrushData::opacity, 0.0f, 1.0f},
    {264, &paint::BrushData::flow, 0.0f, 1.0f},
    {265, &paint::BrushData::stabilizer, 0.0f, 0.95f},
    {268, &paint::BrushData::roundness, 0.05f, 1.0f},
    {280, &paint::BrushData::taper_end, 0.0f, 200.0f},
    {281, &paint::BrushData::taper_start, 0.0f, 200.0f},
    {282, &paint::BrushData::spacing, 0.001f, 4.0f},
    {285, &paint::BrushData::scatter, 0.0f, 1.0f},
    {287, &paint::BrushData::particle_size, 0.05f, 1.0f},
    {288, &paint::BrushData::scatter_deviation, 0.0f, 1.0f},
    {296, &paint::BrushData::paper_grain, 0.0f, 1.0f},
    {300, &paint::BrushData::antialias, 0.0f, 1.5f},
    {301, &paint::BrushData::post_correct, 0.0f, 1.0f},
};

// A flag setting: stored as "not zero".
struct BrushFlagSetting {
  std::uint16_t code;
  bool paint::BrushData::*field;
};

constexpr BrushFlagSetting kBrushFlagSettings[] = {
    {261, &paint::BrushData::size_on_screen}, {283, &paint::BrushData::auto_spacing},
    {291, &paint::BrushData::darken_overlap}, {293, &paint::BrushData::tip_set_cycle},
    {294, &paint::BrushData::ribbon},         {304, &paint::BrushData::post_correct_by_speed},
};

// A byte setting: stored as sent.
struct BrushByteSetting {
  std::uint16_t code;
  std::uint8_t paint::BrushData::*field;
};

constexpr BrushByteSetting kBrushByteSettings[] = {
    {298, &paint::BrushData::blend_mode},
    {302, &paint::BrushData::stabilizer_speed_mode},
    {303, &paint::BrushData::post_correct_curve},
};

// A value within lo..hi; a value that is not a number keeps `current`.
float brush_cmd_clamp(double v, float lo, float hi, float current) { return clamp_real(v, lo, hi, current); }
float brush_cmd_unit(float v) { return paint::store_clamped(v, 0.0f, 1.0f, 0.0f); }

paint::BrushDynamics brush_cmd_dynamics(const commands::BrushDynamicsPayload& p) {
  paint::BrushDynamics d;
  if (p.gamma) {
    d.curve = paint::PressureCurve::make_gamma(*p.gamma);
  } else {
    std::vector<paint::CurvePoint> points;
    points.reserve(p.points.size());
    for (const auto& [x, y] : p.points) points.push_back({x, y});
    d.curve = paint::PressureCurve::make_points(std::move(points));
  }
  d.curve = paint::store_dynamics_curve(std::move(d.curve));
  d.minimum = brush_cmd_unit(p.minimum);
  d.speed = brush_cmd_unit(p.speed);
  d.tilt = brush_cmd_unit(p.tilt);
  d.random = brush_cmd_unit(p.random);
  d.by_pressure = p.pressure_on != 0;
  return d;
}

// The settings carried by a record of their own (269-273, 290, 299) and the
// few with their own rules (266, 267, 284, 286, 289, 297). False when the
// payload is not the code's kind.
bool brush_cmd_set_special(paint::BrushData& b, const commands::AppCommand& command) {
  const auto real = payload_real(command);
  const auto byte = payload_byte(command);
  const auto not_finite_zero = [](double v) { return std::isfinite(v) ? v : 0.0; };
  switch (command.code) {
    case 266:
      if (!real) return false;
      b.stabilizer_delay = brush_cmd_clamp(not_finite_zero(*real), 0.0f, 64.0f, 0.0f);
      return true;
    case 267:
      if (!real) return false;
      b.tail_aggressiveness = brush_cmd_clamp(not_finite_zero(*real), 0.0f, 1.0f, 0.0f);
      return true;
    case 269:
    case 270:
    case 271: {
      const auto* p = std::get_if<commands::BrushDynamicsPayload>(&command.payload);
      if (!p) return false;
      paint::BrushDynamics paint::BrushData::*const field = command.code == 269   ? &paint::BrushData::size_dynamics
                                                            : command.code == 270 ? &paint::BrushData::flow_dynamics
                                                                                  : &paint::BrushData::roundness_dynamics;
      b.*field = brush_cmd_dynamics(*p);
      return true;
    }
    case 272: {
      const auto* p = std::get_if<commands::TipAnglePayload>(&command.payload);
      if (!p) return false;
      b.angle = paint::store_brush_angle(p->angle);
      b.angle_jitter = brush_cmd_unit(p->jitter);
      b.tip_orientation = p->orientation;
      return true;
    }
    case 273: {
      const auto* p = std::get_if<commands::ColorJitterPayload>(&command.payload);
      if (!p) return false;
      for (std::size_t i = 0; i < 3; ++i) {
        b.stamp_color_jitter[i] = brush_cmd_unit(p->per_stamp[i]);
        b.stroke_color_jitter[i] = brush_cmd_unit(p->per_stroke[i]);
      }
      return true;
    }
    case 284:
      if (!real) return false;
      b.auto_spacing_coefficient = paint::store_auto_spacing_coefficient(static_cast<float>(*real));
      return true;
    case 286: {
      const auto count = payload_integer(command);
      if (!count || *count < 0) return false;
      b.scatter_count = paint::store_scatter_count(static_cast<std::uint32_t>(std::min<std::int64_t>(*count, 0xFFFFFFFF)));
      return true;
    }
    case 289:
      if (!real) return false;
      b.texture_rotation = paint::store_texture_rotation(static_cast<float>(*real));
      return true;
    case 290: {
      const auto* p = std::get_if<commands::FlagPairPayload>(&command.payload);
      if (!p) return false;
      b.random_flip_h = p->first != 0;
      b.random_flip_v = p->second != 0;
      return true;
    }
    case 297:
      if (!byte) return false;
      b.smudge = *byte != 0;
      b.blur = false;
      return true;
    case 299: {
      const auto* p = std::get_if<commands::ColorMixingPayload>(&command.payload);
      if (!p) return false;
      b.perceptual_mixing = p->model != 0;
      b.mix_amount = brush_cmd_unit(p->amount);
      b.mix_density = brush_cmd_unit(p->density);
      b.mix_stretch = brush_cmd_unit(p->stretch);
      b.mix_brightness = paint::store_clamped(p->brightness, -1.0f, 1.0f, 0.0f);
      return true;
    }
    default:
      return false;
  }
}

// Whether the command's payload is its code's kind, so that taking the
// brush for writing (which marks it changed) happens only for a real change.
bool brush_cmd_payload_fits(const commands::AppCommand& command) {
  for (const auto& s : kBrushFloatSettings) {
    if (s.code == command.code) return payload_real(command).has_value();
  }
  for (const auto& s : kBrushFlagSettings) {
    if (s.code == command.code) return payload_integer(command).has_value();
  }
  for (const auto& s : kBrushByteSettings) {
    if (s.code == command.code) return payload_byte(command).has_value();
  }
  paint::BrushData probe;
  return brush_cmd_set_special(probe, command);
}

void brush_cmd_set_value(paint::BrushData& b, const commands::AppCommand& command) {
  for (const auto& s : kBrushFloatSettings) {
    if (s.code == command.code) {
      b.*s.field = brush_cmd_clamp(*payload_real(command), s.lo, s.hi, b.*s.field);
      return;
    }
  }
  for (const auto& s : kBrushFlagSettings) {
    if (s.code == command.code) {
      b.*s.field = *payload_integer(command) != 0;
      return;
    }
  }
  for (const auto& s : kBrushByteSettings) {
    if (s.code == command.code) {
      b.*s.field = *payload_byte(command);
      return;
    }
  }
  (void)brush_cmd_set_special(b, command);
}

paint::BrushData* brush_cmd_edited(AppState& app) {
  return paint::edited_brush(app.brush, app.tools.active_tool == kBrushCmdEraserTool);
}

// 292: the Open dialog for several images, each made a tip of the set.
void brush_cmd_add_tips(AppState& app) {
  CommandServices& services = command_services(app);
  services.leave_vector_mask_edit(app);
  platform::OpenFileDialogRequest request;
  request.title = "Add brush tips";
  request.filters = {{"Image",
                      {"png", "jpg", "jpeg", "gif", "webp", "bmp", "tga", "tif", "tiff", "heic", "heif", "avif"}}};
  request.start_folder = platform::default_dialog_folder();
  request.several = true;
  auto chosen = services.show_open_file_dialog(request);
  if (!chosen) {
    set_notice(app, "Brush tip import", chosen.error().message);
    return;
  }
  if (!chosen.value()) return;
  std::vector<paint::SharedTip> tips;
  std::vector<std::string> notes;
  for (const std::filesystem::path& path : *chosen.value()) {
    const std::string name = path.filename().string();
    auto image = services.load_image_for_import(path);
    if (!image) {
      notes.push_back(name + " (" + image.error().message + ")");
      continue;
    }
    paint::TipImage tip = paint::brush_tip_mask_from_image(image.value());
    if (!paint::tip_mask_has_coverage(tip)) {
      notes.push_back(name + " (transparent / no shape)");
      continue;
    }
    tips.push_back(std::make_shared<const paint::TipImage>(std::move(tip)));
  }
  if (!tips.empty()) {
    if (paint::BrushData* brush = brush_cmd_edited(app)) {
      for (paint::SharedTip& tip : tips) brush->extra_tips.push_back(std::move(tip));
      save_brush_library_guarded(app);
    }
  }
  if (!notes.empty()) {
    std::string body = "Added " + std::to_string(tips.size()) + " tip image(s); skipped " +
                       std::to_string(notes.size()) + ":";
    for (const std::string& note : notes) body += "\n" + note;
    set_notice(app, "Brush tip import", std::move(body));
  }
}

// 305 for a user preset: the stored copy at the same place among the user
// presets when its name matches, else the first stored preset of that name.
std::optional<paint::BrushData> brush_cmd_stored_user_preset(std::size_t user_index, const std::string& name) {
  paint::BrushLibraryLoad load = paint::load_brush_library();
  auto* library = std::get_if<paint::BrushLibrary>(&load);
  if (!library) return std::nullopt;
  std::vector<paint::BrushData>& stored = library->user_presets;
  if (user_index < stored.size() && stored[user_index].name == name) return std::move(stored[user_index]);
  for (paint::BrushData& b : stored) {
    if (b.name == name) return std::move(b);
  }
  return std::nullopt;
}

void brush_cmd_reset(AppState& app) {
  paint::BrushSession& s = app.brush;
  if (app.tools.active_tool == kBrushCmdEraserTool) {
    s.eraser_brush = paint::default_eraser_brush();
    s.presets_changed = true;
    s.brush_changed = true;
    return;
  }
  if (s.presets.empty() || s.override_brush) return;
  const std::size_t index = std::min(s.selected_preset, s.presets.size() - 1);
  paint::BrushData& preset = s.presets[index];
  if (index < s.builtin_count) {
    s.overridden_builtins.erase(preset.name);
    std::vector<paint::BrushData> builtins = paint::builtin_brush_presets();
    if (index < builtins.size()) preset = std::move(builtins[index]);
  } else if (auto stored = brush_cmd_stored_user_preset(index - s.builtin_count, preset.name)) {
    preset = std::move(*stored);
  }
  s.presets_changed = true;
  s.brush_changed = true;
}

// ---- the pen pressure calibration

void brush_cmd_open_calibration(AppState& app) {
  CommandServices& services = command_services(app);
  services.commit_pending_edits(app);
  services.finish_pending_stroke(app);
  const std::uint16_t device = app.input.pen.last_pen_device;
  app.input.pen.calibration = start_pressure_calibration(device, pressure_curve_of_device(app.pen_pressure, device));
  app.shell.dialogs.pressure_calibration = ui::PressureCalibration{};
  app.frame.redraw_requested = true;
}

void brush_cmd_close_calibration(AppState& app) {
  app.shell.dialogs.pressure_calibration.reset();
  app.frame.redraw_requested = true;
}

void brush_cmd_calibration(AppState& app, const commands::AppCommand& command) {
  namespace act = calibration_action;
  std::optional<PressureCalibration>& session = app.input.pen.calibration;
  switch (command.code) {
    case 310: {
      const auto* p = std::get_if<commands::PressureSamplesPayload>(&command.payload);
      if (!session) return;
      const std::vector<float>& samples = p && p->samples ? *p->samples : session->pressures;
      if (auto fitted = fitted_calibration_curve(samples)) {
        apply_pressure_calibration_action(session, act::SetCurve{std::move(*fitted)});
      }
      break;
    }
    case 311:
      apply_pressure_calibration_action(session, act::Reset{});
      break;
    case 312:
      if (auto done = apply_pressure_calibration_action(session, act::Finish{})) {
        store_calibrated_curve(app.pen_pressure, app.settings.settings,
                               platform::registered_pointer_device_name(done->device), std::move(done->curve));
        save_settings_now(app);
      }
      brush_cmd_close_calibration(app);
      break;
    case 313:
      apply_pressure_calibration_action(session, act::Cancel{});
      brush_cmd_close_calibration(app);
      break;
    default:
      break;
  }
}

}  // namespace

void save_brush_library_guarded(AppState& app) {
  paint::BrushSession& s = app.brush;
  if (paint::brush_library_protected()) {
    set_notice(app, "Brush library protected",
               "Tamsel did not overwrite brushes.dat because the existing file is newer or could not be loaded "
               "safely. Brush changes will remain in this session only. Use Export ABR to save brushes elsewhere, "
               "or repair or move the file and restart Tamsel.");
    return;
  }
  const std::size_t builtins = std::min(s.builtin_count, s.presets.size());
  std::vector<paint::BrushData> user(s.presets.begin() + static_cast<std::ptrdiff_t>(builtins), s.presets.end());
  std::vector<paint::BrushData> edited;
  for (std::size_t i = 0; i < builtins; ++i) {
    if (s.overridden_builtins.count(s.presets[i].name)) edited.push_back(s.presets[i]);
  }
  if (Status saved = paint::save_brush_library(user, edited); !saved.ok()) {
    set_notice(app, "Could not save brushes", saved.error().message);
  }
}

bool run_brush_setting_command(AppState& app, const commands::AppCommand& command) {
  const std::uint16_t code = command.code;
  if (code == 306) {
    brush_cmd_open_calibration(app);
    return true;
  }
  if (code >= 310 && code <= 313) {
    brush_cmd_calibration(app, command);
    return true;
  }
  if (code < 260 || code > 305 || (code > 273 && code < 280)) return false;
  switch (code) {
    case 292:
      brush_cmd_add_tips(app);
      return true;
    case 295:
      if (paint::BrushData* brush = brush_cmd_edited(app)) {
        brush->extra_tips.clear();
        save_brush_library_guarded(app);
      }
      return true;
    case 305:
      brush_cmd_reset(app);
      app.frame.redraw_requested = true;
      return true;
    default:
      break;
  }
  if (!brush_cmd_payload_fits(command)) return true;
  if (paint::BrushData* brush = brush_cmd_edited(app)) {
    brush_cmd_set_value(*brush, command);
    app.frame.redraw_requested = true;
  }
  return true;
}

}  // namespace tamsel::app
