#include "ui/shell/options_bar.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "commands/tool_names.h"
#include "i18n/language.h"

namespace tamsel::ui::shell {

namespace {

thread_local std::optional<std::vector<ToolbarSeparatorMark>> options_separator_marks;
thread_local std::uint8_t options_compaction_levels = 0;

constexpr float kOptionsMeasureWidth = 100000.0f;
constexpr float kOptionsIconSize = 18.0f;

// Limits to lo..hi where hi may be below lo (a bar narrower than its margins):
// then everything collapses to lo instead of failing.
float options_limit(float v, float lo, float hi) {
  if (!std::isfinite(v)) v = lo;
  return std::max(lo, std::min(v, std::max(lo, hi)));
}

std::string options_tool_label(commands::ToolId tool) {
  return std::string(i18n::translate("tool." + std::string(commands::tool_name(tool)) + ".label"));
}

Response options_icon_button(Ui& ui, std::string_view salt, std::string_view glyph, bool enabled) {
  Response r;
  ui.add_enabled_ui(enabled, [&](Ui& inner) { r = inner.button(salt, glyph); });
  return r;
}

void options_show_undo_redo(Ui& ui, const ToolOptionsBarContext& c, std::vector<commands::AppCommand>& out) {
  const std::array<i18n::TranslationArg, 1> undo_args{{{"chord", c.undo_chord}}};
  const std::array<i18n::TranslationArg, 1> redo_args{{{"chord", c.redo_chord}}};
  const Response undo = options_icon_button(ui, "undo", "\u21B6", c.can_undo);
  undo.on_hover_text(i18n::translate_with_args("tooloptions.undo_chord", undo_args))
      .on_disabled_hover_text(i18n::translate("cmd.nothing_to_undo"));
  if (undo.clicked()) out.push_back({kCodeUndo, {}});
  const Response redo = options_icon_button(ui, "redo", "\u21B7", c.can_redo);
  redo.on_hover_text(i18n::translate_with_args("tooloptions.redo_chord", redo_args))
      .on_disabled_hover_text(i18n::translate("cmd.nothing_to_redo"));
  if (redo.clicked()) out.push_back({kCodeRedo, {}});
}

void options_show_erase_color(Ui& ui, const ToolOptionsBarContext& c, std::vector<commands::AppCommand>& out) {
  ButtonOptions erase;
  erase.selected = c.brush_erase;
  if (ui.button("erase", i18n::translate("tooloptions.erase"), erase)
          .on_hover_text(i18n::translate("tooloptions.paint_transparently_the_current_brush_erases_d7a2"))
          .clicked()) {
    out.push_back({kCodeToggleErase, !c.brush_erase});
  }
  ButtonOptions swatch;
  swatch.fill = c.brush_color;
  swatch.min_size = {ui.style().spacing.interact_size.y * 1.5f, ui.style().spacing.interact_size.y};
  if (ui.button("brush_color", "", swatch).on_hover_text(i18n::translate("tooloptions.brush_color")).clicked())
    out.push_back({kCodeBrushColor, {}});
}

Response options_more_button(Ui& ui) {
  return ui.button("tool_options_more", i18n::translate("tooloptions.more"))
      .on_hover_text(i18n::translate("tooloptions.more_options"));
}

// The end group measured left to right.
void options_measure_end_group(Ui& ui, const ToolOptionsBarContext& c, std::vector<commands::AppCommand>& out) {
  const bool brush = is_painting_tool(c.active_tool);
  const bool more = offers_more_options(c.active_tool);
  if (brush) {
    options_show_erase_color(ui, c, out);
    if (more) paint_toolbar_separator(ui, c.palette);
  }
  if (more) options_more_button(ui);
}

struct OptionsMoreState {
  bool open_before_press = false;
};

// The end group drawn right to left from the bar's right end, with the More popup.
void options_show_end_group(Ui& ui, const Id bar, const ToolOptionsBarContext& c,
                            std::vector<commands::AppCommand>& out) {
  const bool brush = is_painting_tool(c.active_tool);
  if (offers_more_options(c.active_tool)) {
    const Response more = options_more_button(ui);
    const Id popup = tool_options_popup_id(bar);
    // A press outside the open popup closes it before the button sees its
    // click; remember the state from before the press so the click toggles.
    auto& state = ui.memory().get_or_insert(tool_options_more_id(bar).with("state"), OptionsMoreState{});
    if (more.clicked()) {
      if (state.open_before_press) {
        ui.ctx().close_popup(popup);
      } else {
        ui.ctx().open_popup(popup);
      }
    }
    if (!more.is_pointer_button_down_on()) state.open_before_press = ui.ctx().is_popup_open(popup);
    ui.popup(popup, [&](Ui& body) {
      body.set_min_width(kMorePopupMinWidth);
      body.spacing_mut().slider_width = kMorePopupSliderWidth;
      if (c.sections) c.sections(body, {ToolOptionsTag::popup, 0}, c.active_tool, out);
    });
    if (brush) paint_toolbar_separator(ui, c.palette);
  }
  if (brush) options_show_erase_color(ui, c, out);
}

void options_show_row(Ui& ui, const ToolOptionsBarContext& c, ToolOptionsMode mode,
                      std::vector<commands::AppCommand>& out) {
  show_tool_badge_and_snap(ui, c, mode.tag != ToolOptionsTag::bar_overflow, out);
  if (c.sections) c.sections(ui, mode, c.active_tool, out);
}

// Runs `fn` in an invisible, non-interactive child laid out left to right,
// far above the bar, and returns the width its contents used.
float options_measure(Ui& ui, std::string_view salt, std::uint64_t index, Rect row,
                      const std::function<void(Ui&)>& fn) {
  float width = 0.0f;
  ui.push_id(salt, [&](Ui& scoped) {
    scoped.push_id(index, [&](Ui& ided) {
      const Rect rect = Rect::from_min_size({row.min.x, row.min.y - 1000.0f}, {kOptionsMeasureWidth, row.height()});
      Ui child = ided.measuring_child_ui(rect, Layout::left_to_right(Align::center));
      fn(child);
      width = child.min_rect().width();
    });
  });
  return width;
}

// Runs `fn` in a visible child over `rect`, at least the row's height, clipped to `clip`.
void options_draw(Ui& ui, std::string_view salt, Rect rect, Rect clip, Layout layout, float h,
                  const std::function<void(Ui&)>& fn) {
  ui.push_id(salt, [&](Ui& scoped) {
    Ui child = scoped.child_ui(rect, layout);
    child.set_min_height(h);
    child.shrink_clip_rect(clip);
    fn(child);
  });
}

}  // namespace

void begin_toolbar_measure() {
  options_separator_marks.emplace();
  options_compaction_levels = 0;
}

std::vector<ToolbarSeparatorMark> take_toolbar_separator_marks() {
  std::vector<ToolbarSeparatorMark> marks = options_separator_marks ? std::move(*options_separator_marks)
                                                                    : std::vector<ToolbarSeparatorMark>{};
  options_separator_marks.reset();
  return marks;
}

void push_toolbar_separator_point(float start_x, float next_x) {
  if (options_separator_marks) options_separator_marks->push_back({start_x, next_x});
}

void raise_toolbar_compaction_levels(std::uint8_t levels) {
  options_compaction_levels = std::max(options_compaction_levels, levels);
}

std::uint8_t toolbar_compaction_levels() { return options_compaction_levels; }

void paint_toolbar_separator(Ui& ui, const ThemePalette& palette) {
  const Rect r = ui.allocate_space({1.0f, ui.style().spacing.interact_size.y});
  const float x = r.center().x;
  ui.painter().line_segment({x, r.min.y}, {x, r.max.y}, Stroke{1.0f, palette.separator});
  push_toolbar_separator_point(r.min.x, r.max.x + ui.style().spacing.item_spacing.x);
}

ToolOptionsPlacement place_tool_options_groups(Rect row, float undo_redo_width, float end_width, float g) {
  const float x0 = row.min.x;
  const float x1 = std::max(row.min.x, row.max.x);
  const float w = x1 - x0;
  const float h = row.height();
  const Pos2 c = {(x0 + x1) * 0.5f, row.center().y};
  ToolOptionsPlacement p;
  const float u = options_limit(undo_redo_width, 0.0f, w);
  p.undo_redo = Rect{{c.x - u * 0.5f, c.y - h * 0.5f}, {c.x + u * 0.5f, c.y + h * 0.5f}};
  p.left_end = std::max(x0, p.undo_redo.min.x - g);
  const float e = options_limit(end_width, 0.0f, w);
  const float end_start = std::max(x0, x1 - e);
  p.end_group = Rect{{end_start, row.min.y}, {x1, row.max.y}};
  p.right_start = std::min(x1, p.undo_redo.max.x + g);
  p.right_end = std::max(p.right_start, e > 0.0f ? end_start - g : x1);
  return p;
}

ToolOptionsFit fit_tool_options_row(float left_width, float right_width,
                                    const std::function<ToolOptionsMeasure(ToolOptionsMode)>& measure) {
  unsigned n = 0;
  for (unsigned i = 0;; ++i) {
    const ToolOptionsMode mode = i <= n ? ToolOptionsMode{ToolOptionsTag::bar, static_cast<std::uint8_t>(i)}
                                        : ToolOptionsMode{ToolOptionsTag::bar_overflow,
                                                          static_cast<std::uint8_t>(std::min(i, 255u))};
    const ToolOptionsMeasure m = measure(mode);
    if (i == 0) n = m.levels;
    if (left_width >= m.width) return {mode, std::nullopt};
    const ToolbarSeparatorMark* last = nullptr;
    for (const auto& mark : m.marks)
      if (mark.start_x <= left_width) last = &mark;
    if (last && right_width >= m.width - last->next_x) return {mode, *last};
    if (i > n) return {mode, std::nullopt};
  }
}

void show_tool_badge_and_snap(Ui& ui, const ToolOptionsBarContext& c, bool shown,
                              std::vector<commands::AppCommand>& out) {
  const std::string name = options_tool_label(c.active_tool);
  // The tool's icon (a framed mark until the tool icon table lands), then its name.
  const Rect icon = ui.allocate_space({kOptionsIconSize, kOptionsIconSize});
  ui.painter().rect_stroke(icon.shrink(2.0f), CornerRadius::same(3), Stroke{1.5f, c.palette.icon});
  const Response icon_response = ui.interact(icon, ui.make_id("tool_badge_icon"), Sense::hover());
  if (shown) {
    ui.label(name);
  } else {
    icon_response.on_hover_text(name);
  }
  paint_toolbar_separator(ui, c.palette);
  const bool ruler_aware = c.active_tool < commands::kFirstVectorTool || c.active_tool >= commands::kToolPanel;
  if (ruler_aware && c.snap_offered) {
    ButtonOptions look;
    look.selected = c.snap_on;
    if (ui.button("tool_snap", i18n::translate("tooloptions.snap"), look)
            .on_hover_text(i18n::translate("tooloptions.snap_strokes_to_the_active_ruler_bbd0"))
            .clicked() &&
        c.snap_changed) {
      c.snap_changed(!c.snap_on, out);
    }
  }
}

Id tool_options_more_id(Id bar) { return bar.with("tool_options_end").with("tool_options_more"); }
Id tool_options_popup_id(Id bar) { return bar.with("tool_options_more_popup"); }

void arrange_tool_options_bar(Ui& ui, const ToolOptionsBarContext& c) {
  static std::vector<commands::AppCommand> no_commands;
  std::vector<commands::AppCommand>& out = c.commands ? *c.commands : no_commands;
  const Rect content = ui.max_rect();
  const Id bar_id = ui.id();
  // 1. The bottom rule.
  ui.painter().line_segment({content.min.x, content.max.y - 0.5f}, {content.max.x, content.max.y - 0.5f},
                            Stroke{1.0f, c.palette.separator});
  // 2. The row, its width and the bar's style.
  const Rect row = content.translate({0.0f, -3.0f});
  float w = row.width();
  if (!std::isfinite(w) || w < 0.0f) w = 0.0f;
  const float h = row.height();
  Spacing& spacing = ui.spacing_mut();
  spacing.slider_width = std::min(96.0f, std::max(44.0f, 0.05f * w));
  spacing.button_padding.y = 2.0f;
  const float g = spacing.item_spacing.x;
  // 3. Which groups the tool has; measuring runs queue into S, dropped at the end.
  const bool brush = is_painting_tool(c.active_tool);
  const bool more = offers_more_options(c.active_tool);
  std::vector<commands::AppCommand> scratch;
  // 4.-6. Measure the undo/redo pair and the end group, and place the groups.
  const float u = options_measure(ui, "tool_options_measure_undo", 0, row,
                                  [&](Ui& m) { options_show_undo_redo(m, c, scratch); });
  const float e = (brush || more) ? options_measure(ui, "tool_options_measure_end", 0, row,
                                                    [&](Ui& m) { options_measure_end_group(m, c, scratch); })
                                  : 0.0f;
  const ToolOptionsPlacement place = place_tool_options_groups(row, u, e, g);
  const float x0 = row.min.x;
  const float left_width = place.left_end - x0;
  const float right_width = place.right_end - place.right_start;
  // 7. Fit the option row.
  std::uint64_t pass = 0;
  const ToolOptionsFit fit = fit_tool_options_row(left_width, right_width, [&](ToolOptionsMode mode) {
    begin_toolbar_measure();
    ToolOptionsMeasure m;
    m.width = options_measure(ui, "tool_options_measure_row", pass++, row,
                              [&](Ui& r) { options_show_row(r, c, mode, scratch); });
    m.levels = toolbar_compaction_levels();
    m.marks = take_toolbar_separator_marks();
    for (auto& mark : m.marks) {
      mark.start_x -= x0;
      mark.next_x -= x0;
    }
    return m;
  });
  // 8. Draw: the row, the undo/redo pair, the rest of a split row, the end group.
  const Layout ltr = Layout::left_to_right(Align::center);
  const float clip_end =
      fit.split ? std::clamp(x0 + fit.split->start_x, x0, std::max(x0, place.left_end)) : place.left_end;
  options_draw(ui, "tool_options_row", Rect{{x0, row.min.y}, {x0 + kOptionsMeasureWidth, row.min.y + h}},
               Rect{row.min, {clip_end, row.max.y}}, ltr, h, [&](Ui& r) { options_show_row(r, c, fit.mode, out); });
  options_draw(ui, "tool_options_undo_redo", place.undo_redo, place.undo_redo, ltr, h,
               [&](Ui& r) { options_show_undo_redo(r, c, out); });
  if (fit.split) {
    const float start = place.right_start - fit.split->next_x;
    options_draw(ui, "tool_options_row_rest", Rect{{start, row.min.y}, {start + kOptionsMeasureWidth, row.min.y + h}},
                 Rect{{place.right_start, row.min.y}, {place.right_end, row.max.y}}, ltr, h,
                 [&](Ui& r) { options_show_row(r, c, fit.mode, out); });
  }
  if (brush || more) {
    options_draw(ui, "tool_options_end", place.end_group, place.end_group, Layout::right_to_left(Align::center), h,
                 [&](Ui& r) { options_show_end_group(r, bar_id, c, out); });
  }
  // 9. `scratch` goes out of scope here with whatever the measuring runs queued.
}

}  // namespace tamsel::ui::shell
