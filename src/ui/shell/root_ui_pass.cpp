#include "ui/shell/root_ui_pass.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace tamsel::ui::shell {

float clamp_interface_scale(float scale) {
  if (!std::isfinite(scale)) return 1.0f;
  return std::min(std::max(scale, 0.6f), 2.0f);
}

bool interface_scale_changed(float current, float wanted) { return std::fabs(current - wanted) > 0.001f; }

bool filter_calibration_input(RawInput& input) {
  bool escape = false;
  input.modifiers = {};
  std::erase_if(input.events, [&escape](InputEvent& e) {
    if (auto* b = std::get_if<PointerButtonEvent>(&e)) {
      b->modifiers = {};
      return false;
    }
    if (std::holds_alternative<PointerMoved>(e) || std::holds_alternative<PointerGone>(e) ||
        std::holds_alternative<WindowFocusEvent>(e)) {
      return false;
    }
    if (const auto* k = std::get_if<KeyEvent>(&e); k && k->pressed && k->key == Key::escape) escape = true;
    return true;
  });
  return escape;
}

std::vector<settings::PanelTab> panel_tabs_in_display_order(WorkspaceMode mode) {
  using settings::PanelTab;
  if (mode == WorkspaceMode::vector) {
    return {PanelTab::GProperties, PanelTab::GStroke,   PanelTab::GAppearance, PanelTab::GAlign,
            PanelTab::GTypography, PanelTab::GSymbols,  PanelTab::GPathfinder, PanelTab::GTools,
            PanelTab::GArtboards,  PanelTab::GAdvanced, PanelTab::GLayers,     PanelTab::Layers,
            PanelTab::Color,       PanelTab::GSwatches, PanelTab::GGradient,   PanelTab::Reference,
            PanelTab::Navigator,   PanelTab::Stats,     PanelTab::Timelapse,   PanelTab::BrushSettings,
            PanelTab::Brush,       PanelTab::BrushCreate};
  }
  std::vector<PanelTab> tabs;
  for (int k = 0; k <= static_cast<int>(PanelTab::Stats); ++k) tabs.push_back(static_cast<PanelTab>(k));
  return tabs;
}

commands::ToolLayout tool_strip_slots(const commands::ToolLayout& layout, bool book_open) {
  commands::ToolLayout slots = layout;
  if (book_open) slots.push_back({kToolComicPanel});
  return slots;
}

}  // namespace tamsel::ui::shell
