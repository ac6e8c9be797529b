#pragma once
// The status bar along the bottom of a document window: the active tool, the
// readout the user chooses (canvas size or layers), the artboard switcher of
// the vector workspace, a running save or export, soft proofing, a failed
// recovery backup, the canvas notice, the update state, and the navigation
// bar centred under the canvas in the fullest form that fits. The bar changes
// nothing itself: every action queues a command. And its host, which draws
// the bar's top edge line and lays it out in one row.
//
// UI thread, inside a UI pass.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_command.h"
#include "commands/tool_state.h"
#include "settings/settings.h"
#include "ui/shell_state.h"
#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui {

// A short notice over the canvas; bit 0 of `weight` marks a warning.
struct StatusNotice {
  std::string title;
  std::optional<std::string> detail;
  std::uint8_t weight = 0;
};

// Which controls the navigation bar shows; the zoom-out button, zoom slider
// and zoom-in button always.
struct NavigationBarLayout {
  float slider_width = 56.0f;  // the zoom slider's and the rotation field's width
  bool show_rotation = false;
  bool show_fit = false;
  bool show_actual_size = false;
  bool show_rotate_step = false;
  bool show_reset_rotation = false;
  friend bool operator==(const NavigationBarLayout&, const NavigationBarLayout&) = default;
};

// The navigation bar: `measure` gives a layout's width without drawing it or
// taking input; `draw` draws it, queuing its zoom and rotation commands.
struct NavigationBar {
  std::function<float(const NavigationBarLayout&)> measure;
  std::function<void(Ui&, const NavigationBarLayout&, float zoom, float rotation,
                     std::vector<commands::AppCommand>&)>
      draw;
};

struct StatusBarInputs {
  commands::ToolId active_tool = commands::kToolBrush;
  std::string tool_label;  // the translated name of the tool
  std::string tool_glyph;  // its icon-font character; empty when none
  // Paints the tool's drawn icon in a 14-point square; empty when it has none.
  std::function<void(const Painter&, Rect)> tool_icon;
  settings::StatusReadout readout = settings::StatusReadout::Dimensions;
  std::uint32_t canvas_width = 0, canvas_height = 0;
  std::size_t layer_count = 0;
  std::string active_layer_name;
  float view_zoom = 1.0f;       // 1.0 = 100 %
  float view_rotation = 0.0f;   // degrees
  bool soft_proof = false;
  bool save_running = false;
  bool export_running = false;
  std::optional<std::string> recovery_failure;
  std::optional<StatusNotice> notice;
  UpdateState update = UpdateState::idle;
  float canvas_centre_x = 0.0f;  // points; the canvas viewport's horizontal middle
  // The vector workspace's artboard switcher; empty elsewhere or without artboards.
  std::function<void(Ui&, std::vector<commands::AppCommand>&)> artboard_switcher;
  const NavigationBar* navigation = nullptr;  // none: no navigation bar
  std::vector<commands::AppCommand>* commands = nullptr;
};

// The text of the readout button (without the chevron), whether the layer
// name was cut, and the button's hover text.
struct StatusReadoutText {
  std::string text;
  bool cut = false;
  std::string hover;
};
StatusReadoutText status_readout_text(Ui& ui, const StatusBarInputs& in);

inline constexpr const char* kStatusReadoutButtonId = "status_readout";
inline constexpr const char* kStatusUpdatePillId = "status_update";

// Draws the bar into `ui`, a horizontal row.
void show_status_bar(Ui& ui, const StatusBarInputs& in);

// A separator, then a button in `fill` with `label` in `text_color`; true when clicked.
bool show_status_pill_button(Color32 text_color, Color32 fill, Ui& ui, std::string_view salt, std::string label,
                             std::string_view hover);

// The fullest navigation layout whose measured width fits `budget`, with the
// zoom slider (and rotation field) grown into what is left, up to 110 points.
struct NavigationBarFit {
  NavigationBarLayout layout;
  float total_width = 0.0f;
};
std::optional<NavigationBarFit> fit_navigation_bar(float budget,
                                                   const std::function<float(const NavigationBarLayout&)>& measure);
// The centre the bar is drawn around: `canvas_centre_x` when finite and
// positive, else the middle of the bar's own edges.
float navigation_bar_centre(float canvas_centre_x, float left, float right);

// The host: the top edge line in the separator colour, then the bar in a row
// that does not wrap.
void show_status_bar_host(Ui& ui, const ThemePalette& palette, const StatusBarInputs& in);

}  // namespace tamsel::ui
