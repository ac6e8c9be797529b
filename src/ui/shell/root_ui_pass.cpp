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

void rebuild_effective_shortcuts(std::span<const ShortcutBinding> bindings, bool vector_mode,
                                 std::vector<ShortcutBinding>& table) {
  table.clear();
  for (const ShortcutBinding& b : bindings) {
    ShortcutBinding& entry = table.emplace_back(b);
    if (!b.chord) continue;
    const ShortcutBinding* winner = commands::find_chord_binding(bindings, *b.chord, vector_mode);
    if (!winner || winner->action != b.action) entry.chord.reset();
  }
}

std::chrono::seconds canvas_notice_lifetime(std::uint8_t weight) {
  return std::chrono::seconds(4 + 5 * static_cast<int>(weight));
}

CanvasNoticeTick tick_canvas_notice(std::optional<CanvasNotice>& slot, std::chrono::steady_clock::time_point now) {
  CanvasNoticeTick tick;
  if (!slot) return tick;
  const auto lifetime = canvas_notice_lifetime(slot->weight);
  std::chrono::steady_clock::duration elapsed{};
  if (slot->shown_since && now >= *slot->shown_since) {
    elapsed = now - *slot->shown_since;
    if (std::chrono::floor<std::chrono::seconds>(elapsed) >= lifetime) {
      slot.reset();
      return tick;
    }
  }
  if (!slot->shown_since) slot->shown_since = now;
  tick.repaint_after = std::max(std::chrono::steady_clock::duration(lifetime) - elapsed,
                                std::chrono::steady_clock::duration::zero());
  tick.shown = slot;
  return tick;
}

void seed_size_dialogs(HostedDialogs& dialogs, const SizeDialogRequests& requests) {
  const std::uint32_t width = std::max(requests.canvas_width, 1u);
  const std::uint32_t height = std::max(requests.canvas_height, 1u);
  if (requests.image_size && !dialogs.image_size_dialog) {
    dialogs.image_size_dialog = ImageSizeDialog{width, height, static_cast<float>(width), requests.dpi};
  }
  if (requests.canvas_size && !dialogs.canvas_size_dialog) {
    dialogs.canvas_size_dialog = CanvasSizeDialog{4, static_cast<float>(width), static_cast<float>(height)};
  }
}

std::optional<std::chrono::steady_clock::duration> prepare_shell_pass(ShellState& shell,
                                                                      std::span<const ShortcutBinding> bindings,
                                                                      const SizeDialogRequests& requests,
                                                                      std::chrono::steady_clock::time_point now) {
  rebuild_effective_shortcuts(bindings, shell.docks.dock_mode == WorkspaceMode::vector, shell.effective_shortcuts);
  const CanvasNoticeTick notice = tick_canvas_notice(shell.canvas_notice, now);
  seed_size_dialogs(shell.dialogs, requests);
  return notice.repaint_after;
}

}  // namespace tamsel::ui::shell
