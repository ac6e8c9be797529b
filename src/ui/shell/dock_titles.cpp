#include "ui/shell/dock_titles.h"

#include <array>
#include <cmath>

#include "i18n/language.h"

namespace tamsel::ui {

namespace {

struct PanelTabText {
  const char* glyph;
  const char* key;
};

// In PanelTab order.
constexpr std::array<PanelTabText, settings::kPanelTabCount> kPanelTabTexts{{
    {"\uE464", "panel.layers"},
    {"\uE6F0", "panel.brush"},
    {"\uE228", "panel.tool_settings"},
    {"\uE6B6", "panel.create_brush"},
    {"\uE6C8", "panel.color"},
    {"\uE3EE", "panel.timelapse"},
    {"\uE2CA", "panel.reference"},
    {"\uE1C8", "panel.navigator"},
    {"\uE150", "panel.stats"},
    {"\uE434", "panel.properties"},
    {"\uE3AC", "panel.stroke"},
    {"\uE466", "panel.appearance"},
    {"\uE50E", "panel.align"},
    {"\uE48A", "panel.typography"},
    {"\uE1EC", "panel.symbols"},
    {"\uE87E", "panel.pathfinder"},
    {"\uECA0", "panel.all_vector_tools"},
    {"\uE626", "panel.artboards_and_export_sets"},
    {"\uE6A2", "panel.advanced_authoring"},
    {"\uE5B8", "panel.swatches"},
    {"\uEB42", "panel.gradient"},
    {"\uE67C", "panel.object_layers"},
}};

const PanelTabText& panel_tab_text(settings::PanelTab kind) {
  return kPanelTabTexts.at(static_cast<std::size_t>(kind));
}

}  // namespace

std::string_view panel_tab_glyph(settings::PanelTab kind) { return panel_tab_text(kind).glyph; }

std::string_view panel_tab_name_key(settings::PanelTab kind) { return panel_tab_text(kind).key; }

std::string panel_tab_full_title(settings::PanelTab kind) {
  std::string title(panel_tab_glyph(kind));
  title += "  ";
  title += i18n::translate(panel_tab_name_key(kind));
  return title;
}

DockTabStyle dock_tab_style(const Style& style, const ThemePalette& palette) {
  DockTabStyle s;
  s.tab_bar_bg = palette.faint_bg;
  s.tab_bar_line = palette.separator;
  s.separator = palette.separator;
  s.separator_hover = palette.tint_strong;
  s.tab_active_bg = palette.panel_bg;
  s.tab_text = palette.text_weak;
  s.tab_text_active = palette.text;
  s.tab_stroke = Stroke{1.0f, palette.separator};
  s.font = style.font(TextStyle::button);
  s.tab_bar_height = style.spacing.interact_size.y + 6.0f;
  return s;
}

std::vector<PanelTabTitle> fit_panel_tab_titles(Context& ctx, const DockTabStyle& style,
                                                const settings::DockState& state) {
  std::vector<PanelTabTitle> out;
  const float m = style.tab_margin_left + style.tab_margin_right;
  for (std::size_t s = 0; s < state.surfaces.size(); ++s) {
    const settings::DockSurface& surface = state.surfaces[s];
    if (surface.kind == settings::DockSurface::Kind::Empty) continue;
    for (std::size_t n = 0; n < surface.tree.nodes.size(); ++n) {
      const settings::DockNode& node = surface.tree.nodes[n];
      if (node.kind != settings::DockNode::Kind::Leaf || node.leaf.tabs.empty()) continue;
      const float w = node.leaf.rect.max.x - node.leaf.rect.min.x;
      if (!(std::isfinite(w) && w > 0.0f)) continue;
      const auto& tabs = node.leaf.tabs;
      const std::size_t count = tabs.size();
      const float available = w - m - 24.0f - static_cast<float>(count - 1) * style.tab_spacing - 1.0f;
      std::vector<std::string> full(count);
      std::vector<float> full_w(count), compact_w(count);
      float sum_full = 0.0f;
      for (std::size_t i = 0; i < count; ++i) {
        full[i] = panel_tab_full_title(tabs[i]);
        full_w[i] = ctx.text_width(full[i], style.font) + 16.0f;
        compact_w[i] = ctx.text_width(panel_tab_glyph(tabs[i]), style.font) + 16.0f;
        sum_full += full_w[i];
      }
      const std::size_t active = std::min<std::uint64_t>(node.leaf.active, count - 1);
      float active_full = full_w[active];
      for (std::size_t i = 0; i < count; ++i) {
        if (i != active) active_full += compact_w[i];
      }
      for (std::size_t i = 0; i < count; ++i) {
        const bool use_full = sum_full <= available || (i == active && active_full <= available);
        out.push_back(PanelTabTitle{tabs[i], use_full ? std::move(full[i]) : std::string(panel_tab_glyph(tabs[i])),
                                    use_full, true, s, n});
      }
    }
  }
  return out;
}

}  // namespace tamsel::ui
