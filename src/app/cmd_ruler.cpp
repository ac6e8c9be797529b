// The rulers-and-guides family (413, 414, 452-454, 468-484): guides shown,
// dropped, added and removed; the active ruler recentred, deleted, shown,
// shared with all layers or moved to the active layer; the symmetry's sector
// count, kaleidoscope, axis and switch; the perspective grid, eye level and
// switch; stroke snapping and magnetism. Changes of the aids' geometry are
// one ruler edit each (nothing is recorded when nothing changed); switches
// and counts are not recorded.

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/ruler_state.h"
#include "document/edit_history.h"

namespace tamsel::app {

namespace {

constexpr std::uint32_t kRulerCmdMaxCount = 24;

// Fewer than three is two; more than 24 is 24.
std::uint32_t ruler_cmd_count(std::uint64_t value) {
  return value < 3 ? 2 : static_cast<std::uint32_t>(std::min<std::uint64_t>(value, kRulerCmdMaxCount));
}

// Runs `change` between two snapshots of the aids and records the difference.
template <class Change>
void ruler_cmd_recorded(AppState& app, Change&& change) {
  document::RulerParts before = snapshot_ruler_state(app);
  change();
  record_ruler_edit_history(app, std::move(before));
}

std::optional<std::uint64_t> ruler_cmd_active_layer(const AppState& app) {
  const auto& doc = app.documents.document;
  if (!doc || doc->active_layer >= doc->layers.size()) return std::nullopt;
  return doc->layers[doc->active_layer].id;
}

// 454: centre and axis back at the canvas centre, recorded so that undo puts
// the previous ones back (nothing is recorded when nothing changed).
void ruler_cmd_recenter_symmetry(AppState& app) {
  CommandServices& services = command_services(app);
  std::optional<document::RulerParts> before = services.snapshot_ruler_state(app);
  SymmetryGuide& guide = app.pointer_tools.symmetry;
  guide.centre = paint::Vec2{static_cast<float>(app.documents.canvas_width) / 2,
                             static_cast<float>(app.documents.canvas_height) / 2};
  guide.axis_angle = 0;
  if (before) services.record_ruler_edit_history(app, std::move(*before));
}

// 414: a guide dragged out of an edge ruler, dropped at a window point.
void ruler_cmd_drop_guide(AppState& app, const commands::AppCommand& command) {
  const auto v = payload_values(command, 3);
  if (!v || ((*v)[0] != 0.0 && (*v)[0] != 1.0)) return;
  const auto orientation = static_cast<std::uint8_t>((*v)[0]);
  const paint::Vec2 p = canvas_point_of(app, (*v)[1], (*v)[2]);
  const float position = orientation == rulers::kGuideAlongY ? p.x : p.y;
  if (!std::isfinite(position)) return;
  ruler_cmd_recorded(app, [&] { add_guide(app, orientation, position); });
}

// 477: the active layer's ruler is taken off; another layer's leaves the map.
void ruler_cmd_delete_ruler(AppState& app, std::uint64_t layer_id) {
  rulers::RulerState& r = app.rulers;
  if (ruler_cmd_active_layer(app) == layer_id) {
    ruler_cmd_recorded(app, [&] {
      r.loaded.present = false;
      r.drag = rulers::RulerDragTarget::none;
    });
  } else {
    delete_layer_ruler_with_history(app, layer_id);
  }
}

// The layer's ruler as the commands change it: the loaded one or the map's.
rulers::RulerEntry* ruler_cmd_entry(AppState& app, std::uint64_t layer_id) {
  if (ruler_cmd_active_layer(app) == layer_id) return &app.rulers.loaded;
  const auto it = app.rulers.layer_rulers.find(layer_id);
  return it == app.rulers.layer_rulers.end() ? nullptr : &it->second;
}

// 478 and 479: a flag of the layer's ruler, recorded when the ruler is placed.
void ruler_cmd_set_flag(AppState& app, std::uint64_t layer_id, bool rulers::RulerEntry::*flag,
                        std::optional<bool> wanted) {
  rulers::RulerEntry* e = ruler_cmd_entry(app, layer_id);
  if (!e) return;
  const rulers::RulerEntry before = *e;
  e->*flag = wanted.value_or(!(e->*flag));
  record_layer_ruler_change(app, layer_id, before);
}

// 480: another layer's ruler becomes the active layer's, as one undo step.
void ruler_cmd_move_to_active(AppState& app, std::uint64_t layer_id) {
  rulers::RulerState& r = app.rulers;
  const auto active = ruler_cmd_active_layer(app);
  if (!active || *active == layer_id) return;
  if (r.loaded.present && r.loaded.kind != rulers::kRulerNone) return;
  const auto it = r.layer_rulers.find(layer_id);
  if (it == r.layer_rulers.end()) return;
  const rulers::RulerEntry taken = it->second;
  document::EditHistory& history = app.documents.history;
  document::begin_history_group(history);
  ruler_cmd_recorded(app, [&] { r.layer_rulers.erase(layer_id); });
  ruler_cmd_recorded(app, [&] { r.loaded = taken; });
  document::end_history_group(history);
}

std::optional<bool> ruler_cmd_all_layers_flag(const commands::AppCommand& command, std::uint64_t& layer_id) {
  if (const auto* t = std::get_if<commands::TargetPayload>(&command.payload); t && t->value) {
    layer_id = t->target;
    return *t->value != 0.0;
  }
  if (const auto v = payload_values(command, 2); v && (*v)[1] >= 0) {
    layer_id = static_cast<std::uint64_t>((*v)[1]);
    return (*v)[0] != 0.0;
  }
  return std::nullopt;
}

}  // namespace

bool run_ruler_command(AppState& app, const commands::AppCommand& command) {
  SymmetryGuide& guide = app.pointer_tools.symmetry;
  rulers::RulerState& r = app.rulers;
  const float width = static_cast<float>(app.documents.canvas_width);
  const float height = static_cast<float>(app.documents.canvas_height);
  switch (command.code) {
    case 413:
      if (!r.guides.empty()) {
        ruler_cmd_recorded(app, [&] {
          const bool any_shown = std::any_of(r.guides.begin(), r.guides.end(), [](const auto& g) { return g.visible; });
          for (rulers::Guide& g : r.guides) g.visible = any_shown ? 0 : 1;
        });
        app.frame.redraw_requested = true;
      }
      return true;
    case 414: ruler_cmd_drop_guide(app, command); return true;
    case 452:
      if (const auto count = payload_id(command)) guide.sectors = ruler_cmd_count(*count);
      return true;
    case 453: guide.kaleidoscope = !guide.kaleidoscope; return true;
    case 454: ruler_cmd_recenter_symmetry(app); return true;
    case 468: r.perspective_grid = !r.perspective_grid; return true;
    case 469:
      if (const auto count = payload_id(command)) r.grid_density = ruler_cmd_count(*count);
      return true;
    case 470: ruler_cmd_recorded(app, [&] { r.eye_level_y = height / 2; }); return true;
    case 471: r.snapping = !r.snapping; return true;
    case 472:
      if (const auto m = payload_real(command); m && !std::isnan(*m)) r.magnetism = clamp_real(*m, 0.0f, 1.0f, 1.0f);
      return true;
    case 473:
      ruler_cmd_recorded(app, [&] {
        r.loaded.geometry =
            recentred_ruler_geometry(r.loaded.kind, app.documents.canvas_width, app.documents.canvas_height);
        r.loaded.present = true;
      });
      return true;
    case 474:
      if (const auto o = payload_byte(command); o && *o <= rulers::kGuideAlongY) {
        ruler_cmd_recorded(app, [&] { add_guide(app, *o, *o == rulers::kGuideAlongX ? height / 2 : width / 2); });
      }
      return true;
    case 475:
      ruler_cmd_recorded(app, [&] {
        r.guides.clear();
        r.drag = rulers::RulerDragTarget::none;
      });
      return true;
    case 476:
      if (const auto i = payload_id(command); i && *i < r.guides.size()) {
        ruler_cmd_recorded(app, [&] {
          r.guides.erase(r.guides.begin() + static_cast<std::ptrdiff_t>(*i));
          r.drag = rulers::RulerDragTarget::none;
        });
      }
      return true;
    case 477:
      if (const auto id = payload_id(command)) ruler_cmd_delete_ruler(app, *id);
      app.frame.redraw_requested = true;
      return true;
    case 478:
      if (const auto id = payload_id(command)) ruler_cmd_set_flag(app, *id, &rulers::RulerEntry::visible, std::nullopt);
      app.frame.redraw_requested = true;
      return true;
    case 479: {
      std::uint64_t id = 0;
      if (const auto flag = ruler_cmd_all_layers_flag(command, id)) {
        ruler_cmd_set_flag(app, id, &rulers::RulerEntry::all_layers, *flag);
      }
      app.frame.redraw_requested = true;
      return true;
    }
    case 480:
      if (const auto id = payload_id(command)) ruler_cmd_move_to_active(app, *id);
      app.frame.redraw_requested = true;
      return true;
    case 481:
      app.pointer_tools.perspective_guides_shown = !app.pointer_tools.perspective_guides_shown;
      app.frame.redraw_requested = true;
      return true;
    case 482:
      guide.enabled = !guide.enabled;
      app.frame.redraw_requested = true;
      return true;
    case 483:
      if (const auto i = payload_id(command); i && *i < r.guides.size()) {
        ruler_cmd_recorded(app, [&] { r.guides[*i].visible = r.guides[*i].visible ? 0 : 1; });
      }
      app.frame.redraw_requested = true;
      return true;
    case 484: r.grid_snap = !r.grid_snap; return true;
    default:
      return false;
  }
}

}  // namespace tamsel::app
