#include "ui/shell/strip_tool_strip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "i18n/language.h"
#include "ui/shell/dock_shell_strips.h"
#include "ui/widgets/helpers.h"

namespace tamsel::ui::shell {

namespace {

constexpr std::array<std::pair<std::size_t, std::string_view>, 7> kStripSectionCaptions{{
    {0, "toolstrip.section_select"},
    {2, "toolstrip.section_shapes"},
    {4, "toolstrip.section_draw"},
    {7, "toolstrip.section_modify"},
    {10, "toolstrip.section_type"},
    {11, "toolstrip.section_view"},
    {14, "toolstrip.section_color"},
}};

constexpr float kStripFooterMinHeight = 20.0f;
constexpr float kStripCaptionSize = 9.0f;

struct StripFooterHeight {
  float height = kStripFooterMinHeight;
};

std::string strip_tool_label(commands::ToolId tool) {
  return std::string(i18n::translate("tool." + std::string(commands::tool_name(tool)) + ".label"));
}

bool strip_any_button_down(const InputState& in) {
  for (int b = 0; b < kPointerButtonCount; ++b)
    if (in.button_down(static_cast<PointerButton>(b))) return true;
  return false;
}

// Lays the vector paint panel along the strip's foot (as tall as its contents
// were last frame, at least 20 points) and returns the space left above it.
Rect strip_show_footer(Ui& ui, const ToolStripInputs& in) {
  const Rect all = ui.max_rect();
  auto& kept = ui.memory().get_or_insert(ui.make_id("tool_strip_footer_height"), StripFooterHeight{});
  const float h = std::clamp(kept.height, kStripFooterMinHeight, std::max(kStripFooterMinHeight, all.height()));
  const Rect foot{{all.min.x, all.max.y - h}, all.max};
  ui.painter().line_segment({all.min.x, foot.min.y - 0.5f}, {all.max.x, foot.min.y - 0.5f},
                            Stroke{1.0f, in.palette.separator});
  Ui footer = ui.child_ui(foot, Layout::top_down());
  footer.push_id("tool_strip_footer", [&](Ui& body) {
    if (in.paint_footer && in.commands) in.paint_footer(body, *in.commands);
  });
  kept.height = std::max(kStripFooterMinHeight, footer.min_rect().height());
  return Rect{all.min, {all.max.x, foot.min.y - 1.0f}};
}

}  // namespace

std::optional<double> track_tool_press(ToolStripMemory& memory, double now, std::optional<Pos2> pointer,
                                       bool any_button_down) {
  if (!memory.press || !any_button_down) return std::nullopt;
  ToolPress& p = *memory.press;
  if (pointer) p.last_pos = *pointer;
  if (p.held_long || p.moved) return std::nullopt;
  const float dx = p.last_pos.x - p.start_pos.x;
  const float dy = p.last_pos.y - p.start_pos.y;
  if (std::sqrt(dx * dx + dy * dy) > kToolPressMoveLimit) {
    p.moved = true;
    return std::nullopt;
  }
  const double elapsed = now - p.start_time;
  if (elapsed >= kToolHoldSeconds) {
    p.held_long = true;
    return std::nullopt;
  }
  return std::max(0.0, kToolHoldSeconds - elapsed);
}

bool tool_strip_drag_scrolls(const ToolStripMemory& memory) {
  return !memory.press || (memory.press->moved && !memory.press->held_long);
}

std::vector<std::optional<std::string>> tool_strip_captions(bool vector_mode, bool captions_on,
                                                            const commands::ToolLayout& layout,
                                                            std::size_t columns) {
  std::vector<std::optional<std::string>> out(layout.size());
  if (!vector_mode || !captions_on || columns != 1 || layout != commands::default_vector_tool_layout()) return out;
  for (const auto& [slot, key] : kStripSectionCaptions)
    if (slot < out.size()) out[slot] = std::string(i18n::translate(key));
  return out;
}

Id tool_strip_memory_id(Id strip) { return strip.with("tool_strip_memory"); }
Id tool_strip_key_id(Id strip, std::size_t slot) {
  return strip.with("tool_strip_key").with(static_cast<std::uint64_t>(slot));
}
Id tool_strip_flyout_id(Id strip, std::size_t slot) {
  return strip.with("tool_strip_flyout").with(static_cast<std::uint64_t>(slot));
}

void show_tool_strip(Ui& ui, const ToolStripInputs& in) {
  static const commands::ToolLayout kNoLayout;
  const commands::ToolLayout& layout = in.layout ? *in.layout : kNoLayout;
  if (in.content_rect) *in.content_rect = ui.max_rect();
  const bool vector_mode = in.mode == WorkspaceMode::vector;

  // The foot panel comes first so the keys take only the space above it.
  Rect keys_area = ui.max_rect();
  if (vector_mode) keys_area = strip_show_footer(ui, in);

  const Id memory_id = tool_strip_memory_id(ui.id());
  ToolStripMemory memory;
  if (const auto* kept = ui.memory().get<ToolStripMemory>(memory_id)) memory = *kept;

  const InputState& input = ui.input();
  const bool any_down = strip_any_button_down(input);
  if (const auto wait = track_tool_press(memory, input.time(), input.pointer_pos(), any_down))
    ui.ctx().request_repaint_after(*wait);

  ToolStripRowContext rows;
  rows.strip = ui.id();
  rows.layout = &layout;
  rows.held_press_released = memory.press && memory.press->held_long && !any_down;
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (!layout[i].empty()) rows.visible_slots.push_back(i);

  Ui strip = ui.child_ui(keys_area, Layout::top_down());
  strip.spacing_mut().item_spacing = {kToolKeyGap, 6.0f};
  rows.columns = tool_strip_columns(strip.available_width(), rows.visible_slots.size());
  rows.captions = tool_strip_captions(vector_mode, in.captions, layout, rows.columns);
  rows.active_tool = in.active_tool;
  rows.active_tool_changed = memory.last_tool != in.active_tool;
  rows.memory = &memory;
  rows.pointer = input.pointer_pos();
  rows.time = input.time();
  rows.palette = in.palette;
  rows.commands = in.commands;
  rows.outside_vector_mode = !vector_mode;
  strip.scroll_area(
      "tool_strip_scroll", 0.0f,
      [&](Ui& area) {
        area.spacing_mut().item_spacing = {kToolKeyGap, 6.0f};
        show_tool_strip_rows(area, rows);
      },
      tool_strip_drag_scrolls(memory));

  if (!any_down) memory.press.reset();
  memory.last_tool = in.active_tool;
  ui.memory().insert(memory_id, memory);
}

void show_tool_strip_rows(Ui& ui, const ToolStripRowContext& c) {
  ToolStripGrid grid;
  grid.slots = c.visible_slots;
  grid.columns = std::max<std::size_t>(1, c.columns);
  grid.headers = c.captions;
  grid.header_font = FontId{kStripCaptionSize, ui.style().font(TextStyle::small).family};
  grid.row_min_height = c.key_size.y;
  grid.row = [&c](Ui& line, std::span<const std::size_t> slots) { show_tool_strip_row(line, slots, c); };
  show_tool_strip_grid(ui, grid);
}

void show_tool_strip_row(Ui& ui, std::span<const std::size_t> slots, const ToolStripRowContext& c) {
  if (!c.layout || slots.empty()) return;
  const float total = static_cast<float>(slots.size()) * c.key_size.x +
                      static_cast<float>(slots.size() - 1) * kToolKeyGap;
  ui.add_space(std::max(0.0f, (ui.available_width() - total) * 0.5f));
  const FontId font = ui.style().font(TextStyle::small);
  for (const std::size_t slot : slots) {
    const auto& tools = (*c.layout)[slot];
    const bool holds_active = std::find(tools.begin(), tools.end(), c.active_tool) != tools.end();
    const commands::ToolId shown = holds_active ? c.active_tool : tools.front();
    const Rect rect = ui.allocate_space(c.key_size);
    const Id key_id = tool_strip_key_id(c.strip, slot);
    const Response r = ui.interact(rect, key_id, Sense::click_only());
    const std::string label = strip_tool_label(shown);
    const WidgetVisuals& vis = ui.widget_visuals(r);
    const Color32 fill = holds_active ? c.palette.accent : vis.weak_bg_fill;
    ui.painter().rect_filled(rect, vis.corner_radius, fill);
    const EllipsisResult text = elide_text_to_width(ui, label, font, rect.width() - 4.0f);
    ui.painter().text(rect.center(), Align2::center_center(), text.text, font,
                      holds_active ? c.palette.on_accent : c.palette.text);
    if (tools.size() > 1) {  // a corner mark: the slot has a flyout
      const Pos2 corner = rect.max;
      const std::array<Pos2, 3> mark{{{corner.x - 2.0f, corner.y - 7.0f}, {corner.x - 2.0f, corner.y - 2.0f},
                                      {corner.x - 7.0f, corner.y - 2.0f}}};
      ui.painter().convex_polygon(mark, holds_active ? c.palette.on_accent : c.palette.icon);
    }
    ui.record_widget(r, "button", label, holds_active ? "active" : "");
    r.on_hover_text(label);

    if (c.memory && !c.memory->press && r.is_pointer_button_down_on()) {
      const Pos2 at = c.pointer ? *c.pointer : rect.center();
      c.memory->press = ToolPress{slot, c.time, at, at, false, false};
      ui.ctx().request_repaint_after(kToolHoldSeconds);
    }
    const ToolPress* press = c.memory && c.memory->press && c.memory->press->slot == slot ? &*c.memory->press
                                                                                           : nullptr;
    const Id flyout = tool_strip_flyout_id(c.strip, slot);
    if (press && press->held_long && tools.size() > 1 && !ui.ctx().is_popup_open(flyout))
      ui.ctx().open_popup(flyout);
    // A press that became a hold (the flyout) or a drag (scrolling) does not pick the tool.
    const bool plain_press = !press || (!press->held_long && !press->moved);
    if (r.clicked() && plain_press && c.commands)
      c.commands->push_back({kCodeSelectTool, static_cast<std::int64_t>(shown)});
    ui.popup(flyout, [&](Ui& menu) {
      for (const commands::ToolId tool : tools) {
        if (menu.selectable("tool_" + std::to_string(tool), tool == c.active_tool, strip_tool_label(tool))
                .clicked()) {
          if (c.commands) c.commands->push_back({kCodeSelectTool, static_cast<std::int64_t>(tool)});
          menu.close_menu();
        }
      }
    });
  }
}

}  // namespace tamsel::ui::shell
