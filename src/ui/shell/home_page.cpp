#include "ui/shell/home_page.h"

#include <algorithm>
#include <string>

#include "i18n/language.h"
#include "ui/shell/home_recent.h"
#include "ui/widgets/helpers.h"

namespace tamsel::ui {

namespace {

constexpr float kHomeMargin = 26.0f;
constexpr float kHomeStartColumnWidth = 208.0f;
constexpr float kHomeMinRecentWidth = 180.0f;

Color32 home_text_color(const Ui& ui) { return ui.visuals().text_color(); }
Color32 home_weak_color(const Ui& ui) {
  return ui.visuals().text_color().gamma_multiply(ui.visuals().weak_text_alpha);
}
FontId home_semibold(float size) { return FontId{size, FontFamily::named("semibold")}; }

void home_queue(HomePageContext& page, std::uint16_t code) { page.commands.push_back({code, commands::NoPayload{}}); }

// A row as wide as what is available and one interactive row high, laid out
// left to right with items centred vertically.
void home_row(Ui& ui, const std::function<void(Ui&)>& fn) {
  ui.allocate_ui_with_layout({ui.available_width(), ui.style().spacing.interact_size.y},
                             Layout::left_to_right(Align::center), fn);
}

}  // namespace

commands::AppCommand home_new_document_command(std::uint32_t width, std::uint32_t height, float dpi,
                                               std::uint8_t mode) {
  commands::NewDocumentPayload p;
  p.background = std::array<std::uint8_t, 4>{255, 255, 255, 255};
  p.width = width;
  p.height = height;
  p.dpi = dpi;
  p.flags = 0;
  p.workspace_mode = mode;
  return {kCodeNewDocument, p};
}

void show_home_page(Ui& ui, HomePageContext& page) {
  if (page.view.document_open && !page.new_document_dialog && page.no_other_dialog &&
      ui.input().key_pressed(Key::escape)) {
    home_queue(page, kCodeToggleHomeScreen);
  }
  const Rect area = ui.max_rect();
  const float footer_height = 11.0f + 7.0f + ui.style().spacing.interact_size.y + 9.0f;
  const Rect footer{{area.min.x, std::max(area.min.y, area.max.y - footer_height)}, area.max};
  Ui footer_ui = ui.child_ui(footer, Layout::top_down());
  show_home_footer(footer_ui, page);

  Ui body = ui.child_ui(Rect{area.min, {area.max.x, footer.min.y}}, Layout::top_down());
  body.add_space(14.0f);
  home_row(body, [&](Ui& row) { show_home_title_row(row, page); });
  body.add_space(12.0f);
  body.allocate_ui_with_layout(body.available_size(), Layout::left_to_right(Align::min),
                               [&](Ui& columns) { show_home_columns(columns, page); });
}

void show_home_footer(Ui& ui, HomePageContext& page) {
  paint_theme_separator(ui);
  ui.add_space(7.0f);
  home_row(ui, [&](Ui& row) { show_home_footer_row(row, page); });
  ui.add_space(9.0f);
}

void show_home_footer_row(Ui& ui, HomePageContext& page) {
  ui.add_space(kHomeMargin);
  bool show = page.view.show_on_startup;
  const Response box = ui.checkbox(kHomeStartupCheckboxId, show, i18n::translate("menu.show_home_screen_on_startup"));
  if (box.changed() && show != page.view.show_on_startup) {
    page.commands.push_back({kCodeSetShowHomeOnStartup, show});
  }
  ui.with_layout(Layout::right_to_left(), [](Ui& links) { show_home_web_links(links); });
}

void show_home_web_links(Ui& ui) {
  ui.add_space(kHomeMargin);
  home_web_link(ui, "Community", kHomeCommunityUrl);
  ui.add_space(10.0f);
  home_web_link(ui, "Docs", kHomeDocsUrl);
  ui.add_space(10.0f);
  home_web_link(ui, "Terms", kHomeTermsUrl);
  ui.add_space(10.0f);
  home_web_link(ui, "Privacy", kHomePrivacyUrl);
}

void home_web_link(Ui& ui, std::string_view label, std::string_view address) {
  const std::string text = std::string(label) + " \uE5DE";
  const Response r = ui.label(RichText(text).with_style(TextStyle::small).with_color(home_weak_color(ui)),
                              Sense::click_only(), ui.make_id(kHomeLinkId).with(label));
  if (r.hovered()) {
    ui.ctx().set_cursor_icon(CursorIcon::pointing_hand);
    r.on_hover_text(address);
  }
  if (r.clicked()) ui.ctx().open_url(std::string(address));
}

void show_home_title_row(Ui& ui, HomePageContext& page) {
  ui.add_space(kHomeMargin);
  ui.label(RichText("Tamsel").with_font(home_semibold(17.0f)));
  ui.label(RichText("0.9.0").with_style(TextStyle::small).with_color(home_weak_color(ui)));
  ui.with_layout(Layout::right_to_left(),
                 [&](Ui& right) { show_back_to_canvas_button(right, page.view, page.commands); });
}

void show_back_to_canvas_button(Ui& ui, const HomeScreenView& view, std::vector<commands::AppCommand>& commands) {
  ui.add_space(kHomeMargin);
  if (!view.document_open) return;
  const Response r = ui.button(kHomeBackId, "\uE4F6  Back to canvas").on_hover_text("Esc");
  if (r.clicked()) commands.push_back({kCodeToggleHomeScreen, commands::NoPayload{}});
}

void show_home_columns(Ui& ui, HomePageContext& page) {
  ui.add_space(kHomeMargin);
  ui.allocate_ui_with_layout({kHomeStartColumnWidth, ui.available_height()}, Layout::top_down(Align::min),
                             [&](Ui& column) { show_home_start_column(column, page); });
  ui.add_space(22.0f);
  const float width = std::max(ui.available_width() - kHomeMargin, kHomeMinRecentWidth);
  // A narrow window lets the column overflow to the right rather than shrink below its minimum.
  const Rect rect = Rect::from_min_size(ui.cursor(), {width, ui.available_height()});
  Ui column = ui.child_ui(rect, Layout::top_down(Align::min));
  show_home_recent_column(column, page, width);
}

void show_home_start_column(Ui& ui, HomePageContext& page) {
  ui.set_min_width(kHomeStartColumnWidth);
  const ThemePalette& p = page.palette;

  ButtonOptions new_canvas;
  new_canvas.fill = p.accent;
  new_canvas.text_color = p.on_accent;
  new_canvas.font = home_semibold(ui.style().font(TextStyle::body).size);
  new_canvas.min_size = {kHomeStartColumnWidth, 30.0f};
  if (ui.button(kHomeNewCanvasId, "\uE3D4  New Canvas", new_canvas).clicked()) {
    page.new_document_dialog = home_new_canvas_request();
  }
  ui.add_space(4.0f);

  const Id presets = ui.make_id(kHomePresetId);
  for (std::size_t i = 0; i < HOME_SIZE_PRESETS.size(); ++i) {
    const HomeSizePreset& preset = HOME_SIZE_PRESETS[i];
    std::optional<std::string_view> glyph;
    if (preset.mode == 1) glyph = "\uEB00";
    if (preset.mode == 2) glyph = "\uE792";
    if (home_preset_row(ui, presets.with(i), preset.name, preset.size_text, glyph, p).clicked()) {
      page.commands.push_back(home_new_document_command(preset.width, preset.height, preset.dpi, preset.mode));
    }
    ui.add_space(6.0f);
  }
  if (const std::optional<settings::LastCanvas>& last = page.view.last_canvas) {
    const std::string size = std::to_string(last->width) + " \u00D7 " + std::to_string(last->height) + " px";
    if (home_preset_row(ui, presets.with(HOME_SIZE_PRESETS.size()), "Last used", size, std::nullopt, p).clicked()) {
      page.commands.push_back(home_new_document_command(last->width, last->height, last->dpi, 0));
    }
    ui.add_space(6.0f);
  }

  const Response more = ui.label(RichText("More sizes\u2026").with_color(home_weak_color(ui)), Sense::click_only(),
                                 ui.make_id(kHomeMoreSizesId));
  if (more.hovered()) ui.ctx().set_cursor_icon(CursorIcon::pointing_hand);
  if (more.clicked()) page.new_document_dialog = home_new_canvas_request();

  ui.add_space(5.0f);
  paint_theme_separator(ui);
  ui.add_space(5.0f);

  const Response book = home_action_row(ui, ui.make_id(kHomeNewBookId), "\uE0E2", "New Book\u2026",
                                        page.view.books_allowed, p);
  if (!page.view.books_allowed) book.on_hover_text_any("Books are not available in Animation mode");
  if (book.clicked() && page.view.books_allowed) home_queue(page, kCodeNewBookDialog);
  ui.add_space(6.0f);
  if (home_action_row(ui, ui.make_id(kHomeOpenFileId), "\uE256", "Open File\u2026", true, p).clicked()) {
    home_queue(page, kCodeShowOpenDialog);
  }
}

Response home_preset_row(Ui& ui, Id id, std::string_view name, std::string_view size_text,
                         std::optional<std::string_view> glyph, const ThemePalette& palette) {
  const Rect rect = ui.allocate_space({ui.available_width(), 40.0f});
  const Response r = ui.interact(rect, id, Sense::click_only());
  ui.record_widget(r, "button", name, size_text);
  if (r.is_visible()) {
    const Painter& painter = ui.painter();
    painter.rect_filled(rect, CornerRadius::same(4), r.hovered() ? palette.widget_hover_bg : palette.widget_bg);
    const FontId body = ui.style().font(TextStyle::body);
    float text_x = rect.min.x + 10.0f;
    if (glyph) {
      painter.text({rect.min.x + 10.0f, rect.center().y}, Align2::left_center(), *glyph, body, home_weak_color(ui));
      text_x = rect.min.x + 30.0f;
    }
    painter.text({text_x, rect.min.y + 6.0f}, Align2::left_top(), name, body, home_text_color(ui));
    painter.text({text_x, rect.max.y - 6.0f}, Align2{Align::min, Align::max}, size_text,
                 ui.style().font(TextStyle::small), home_weak_color(ui));
  }
  if (r.hovered()) ui.ctx().set_cursor_icon(CursorIcon::pointing_hand);
  return r;
}

Response home_action_row(Ui& ui, Id id, std::string_view glyph, std::string_view label, bool enabled,
                         const ThemePalette& palette) {
  const Rect rect = ui.allocate_space({ui.available_width(), 28.0f});
  // A disabled row senses hover only: it carries a tooltip but never clicks.
  const Response r = ui.interact(rect, id, enabled ? Sense::click_only() : Sense::hover());
  ui.record_widget(r, "button", label, enabled ? "" : "disabled");
  if (r.is_visible()) {
    const Painter& painter = ui.painter();
    painter.rect_filled(rect, CornerRadius::same(4),
                        enabled && r.hovered() ? palette.widget_hover_bg : palette.widget_bg);
    const FontId body = ui.style().font(TextStyle::body);
    const Color32 weak = home_weak_color(ui);
    const Color32 glyph_color = enabled ? weak : weak.gamma_multiply(0.5f);
    const Color32 label_color = enabled ? home_text_color(ui) : weak.gamma_multiply(0.7f);
    painter.text({rect.min.x + 10.0f, rect.center().y}, Align2::left_center(), glyph, body, glyph_color);
    painter.text({rect.min.x + 30.0f, rect.center().y}, Align2::left_center(), label, body, label_color);
  }
  if (enabled && r.hovered()) ui.ctx().set_cursor_icon(CursorIcon::pointing_hand);
  return r;
}

void show_home_recent_column(Ui& ui, HomePageContext& page, float width) {
  ui.set_min_width(width);
  if (page.view.intro_visible) {
    // The box's height as last drawn, so its frame is painted under its
    // contents; a change of height draws once more.
    const Id height_id = ui.make_id("home_picker_height");
    const float* last_height = ui.memory().get<float>(height_id);
    const float inner_height = last_height ? *last_height : 0.0f;
    const Pos2 top = ui.cursor();
    const Rect frame = Rect::from_min_size(top, {width, inner_height + 12.0f});
    const CornerRadius radius = ui.visuals().window_corner_radius;
    ui.painter().rect_filled(frame, radius, page.palette.extreme_bg);
    ui.painter().rect_stroke(frame, radius, {1.0f, page.palette.separator});
    Ui inner = ui.child_ui(Rect{top + Vec2{6.0f, 6.0f}, {top.x + width - 6.0f, ui.max_rect().max.y}},
                           Layout::top_down(Align::min));
    show_workspace_picker(inner, page);
    const float drawn = inner.min_rect().height();
    if (drawn != inner_height) {
      ui.memory().insert(height_id, drawn);
      ui.ctx().request_repaint();
    }
    ui.allocate_space({width, drawn + 12.0f});
    ui.add_space(16.0f);
  }
  home_row(ui, [&](Ui& row) { show_home_recent_header(row, page.view); });
  ui.add_space(10.0f);
  if (page.view.recent_works.empty()) {
    ui.add_space(24.0f);
    ui.label(RichText("Works you open or save will appear here.").with_color(home_weak_color(ui)));
    return;
  }
  ui.scroll_area("home_recent", 0.0f, [&](Ui& list) {
    show_home_screen(list, width, page.view, page.home_thumbnails, page.palette, page.commands);
  });
}

void show_home_recent_header(Ui& ui, const HomeScreenView& view) {
  ui.label(RichText("Recent").with_font(home_semibold(17.0f)));
  const std::size_t n = view.recent_works.size();
  if (n == 0) return;
  std::string count = std::to_string(n) + " work";
  if (n != 1) count += "s";
  ui.label(RichText(count).with_style(TextStyle::small).with_color(home_weak_color(ui)));
}

void show_workspace_picker(Ui& ui, HomePageContext& page) {
  ui.set_min_width(ui.available_width());
  home_row(ui, [&](Ui& row) { show_workspace_picker_header(row, page); });
  ui.add_space(2.0f);
  ui.label(RichText("Pick a workspace to start creating.").with_style(TextStyle::small).with_color(home_weak_color(ui)));
  ui.add_space(8.0f);
  struct Choice {
    std::string_view glyph, title, description, section;
  };
  static constexpr Choice kChoices[] = {
      {"\uE6F0", "Paint", "Brushes, layers and filters on one canvas.", "getting-started"},
      {"\uEB00", "Design with vectors", "Editable paths, shapes and type for logos and artwork.",
       "vector-mode-and-tools"},
      {"\uE0E6", "Draw a comic", "Multi-page Books with panels, gutters and bleed.", "book-comics-and-manga"},
      {"\uE792", "Animate", "Frame-by-frame cels on a timeline, with onion skin.", "animation-mode"},
  };
  for (const Choice& c : kChoices) {
    home_row(ui, [&](Ui& row) {
      show_workspace_choice_row(row, c.glyph, c.title, c.description, c.section, page.palette);
    });
    ui.add_space(6.0f);
  }
}

void show_workspace_picker_header(Ui& ui, HomePageContext& page) {
  ui.label(RichText("New to Tamsel?").with_font(home_semibold(15.0f)));
  ui.with_layout(Layout::right_to_left(), [&](Ui& right) { show_hide_intro_button(right, page.commands); });
}

void show_hide_intro_button(Ui& ui, std::vector<commands::AppCommand>& commands) {
  ButtonOptions small;
  small.font = ui.style().font(TextStyle::small);
  if (ui.button(kHomeHideIntroId, "\uE4F6", small).on_hover_text("Hide this").clicked()) {
    commands.push_back({kCodeDismissHomeIntro, commands::NoPayload{}});
  }
}

void show_workspace_choice_row(Ui& ui, std::string_view glyph, std::string_view title, std::string_view description,
                               std::string_view section, const ThemePalette& palette) {
  ui.label(RichText(glyph).with_font(FontId::proportional(15.0f)).with_color(palette.accent));
  ui.vertical([&](Ui& texts) { show_intro_card_text(texts, title, description); });
  ui.with_layout(Layout::right_to_left(), [&](Ui& right) { manual_section_button(right, section); });
}

void show_intro_card_text(Ui& ui, std::string_view title, std::string_view description) {
  ui.label(RichText(title).with_font(home_semibold(ui.style().font(TextStyle::body).size)));
  ui.label(RichText(description).with_style(TextStyle::small).weak_text());
}

void manual_section_button(Ui& ui, std::string_view section) {
  ButtonOptions small;
  small.font = ui.style().font(TextStyle::small);
  const Response r = ui.button(std::string(kHomeManualId) + "." + std::string(section), "How", small)
                         .on_hover_text("Open this section of the manual");
  if (r.clicked()) ui.ctx().open_url(std::string(kManualBaseUrl) + "#" + std::string(section));
}

}  // namespace tamsel::ui
