// The rulers-and-guides family's symmetry commands (452-454, 482): the radial
// sector count, the kaleidoscope flag, the axis put back at the canvas
// centre as one ruler edit, and the guide switched off and on. The family's
// ruler, guide and perspective codes are not built yet and do nothing.

#include <algorithm>
#include <optional>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"

namespace tamsel::app {

namespace {

constexpr std::uint32_t kRulerCmdMaxSectors = 24;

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

}  // namespace

bool run_ruler_command(AppState& app, const commands::AppCommand& command) {
  SymmetryGuide& guide = app.pointer_tools.symmetry;
  switch (command.code) {
    case 452:
      // Fewer than three sectors is a plain two-way turn.
      if (const auto count = payload_id(command)) {
        guide.sectors = *count < 3 ? 2 : static_cast<std::uint32_t>(std::min<std::uint64_t>(*count, kRulerCmdMaxSectors));
      }
      return true;
    case 453:
      guide.kaleidoscope = !guide.kaleidoscope;
      return true;
    case 454:
      ruler_cmd_recenter_symmetry(app);
      return true;
    case 482:
      guide.enabled = !guide.enabled;
      app.frame.redraw_requested = true;
      return true;
    default:
      return false;
  }
}

}  // namespace tamsel::app
