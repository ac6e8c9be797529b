#include "ui/shell/home_recent.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/widgets/helpers.h"

namespace tamsel::ui {

namespace {

Color32 recent_text_color(const Ui& ui) { return ui.visuals().text_color(); }
Color32 recent_weak_color(const Ui& ui) {
  return ui.visuals().text_color().gamma_multiply(ui.visuals().weak_text_alpha);
}

Color32 recent_name_color(const Ui& ui, const HomeRecentView& work, bool hovered, const ThemePalette& p) {
  if (work.missing) return recent_weak_color(ui).gamma_multiply(0.7f);
  return hovered ? p.accent_light : recent_text_color(ui);
}

// A missing work's thumbnail is faded.
void recent_draw_thumbnail(const Painter& painter, Rect target, const TextureHandle& texture, bool missing) {
  const Color32 tint = missing ? Color32::from_rgba_premultiplied(100, 100, 100, 100) : Color32::white();
  painter.image(texture.id(), home_fit_thumbnail(target, texture.size()), Rect{{0, 0}, {1, 1}}, tint);
}

const TextureHandle* recent_texture_of(const ThumbnailMap& thumbnails, std::uint64_t key) {
  const auto it = thumbnails.find(key);
  return it == thumbnails.end() || !it->second.is_valid() ? nullptr : &it->second;
}

// The remove button's interaction is taken before its card's, so that the
// card under it does not claim the pointer; it is painted after the card.
Response recent_remove_interact(Ui& ui, Pos2 centre, std::string_view id_text, std::uint64_t key) {
  const Rect hit = Rect::from_center_size(centre, {24.0f, 24.0f});
  const Response r = ui.interact(hit, ui.make_id(id_text).with(key), Sense::click_only());
  ui.record_widget(r, "button", "Remove from Recent", "");
  r.on_hover_text("Remove from Recent");
  if (r.hovered()) ui.ctx().set_cursor_icon(CursorIcon::pointing_hand);
  return r;
}

void recent_remove_paint(Ui& ui, Pos2 centre, const Response& r, const ThemePalette& p) {
  if (!r.is_visible()) return;
  const Painter& painter = ui.painter();
  const Rect box = Rect::from_center_size(centre, {18.0f, 18.0f});
  painter.rect_filled(box, CornerRadius::same(4), r.hovered() ? p.widget_hover_bg : p.window_bg);
  painter.rect_stroke(box, CornerRadius::same(4), {1.0f, p.separator});
  painter.text(centre, Align2::center_center(), "\uE4F6", ui.style().font(TextStyle::small),
               r.hovered() ? recent_text_color(ui) : recent_weak_color(ui));
}

// What every card and row shares: tooltip, pointer, opening and the menu.
void recent_finish_interaction(Ui& ui, const Response& r, const HomeRecentView& work,
                               std::vector<commands::AppCommand>& commands) {
  r.on_hover_text(work.path.string());
  if (r.hovered()) ui.ctx().set_cursor_icon(work.missing ? CursorIcon::arrow : CursorIcon::pointing_hand);
  // A missing file cannot be opened from here: only removed or shown in its folder.
  if (r.clicked() && !work.missing) commands.push_back(home_open_work_command(work));
  show_recent_context_menu(ui, r, work, commands);
}

void show_home_recent_row(Ui& ui, float width, const HomeRecentView& work, const ThumbnailMap& thumbnails,
                          const ThemePalette& p, std::vector<commands::AppCommand>& commands) {
  const Rect row = ui.allocate_space({width, 52.0f});
  const float cy = row.center().y;
  const Pos2 remove_at{row.max.x - 17.0f, cy};
  std::optional<Response> remove;
  if (work.missing) remove = recent_remove_interact(ui, remove_at, "home_row_x", work.thumbnail_key);
  const Response r = ui.interact(row, ui.make_id("home_row").with(work.thumbnail_key), Sense::click_only());
  ui.record_widget(r, "button", work.name, work.missing ? "missing" : "");
  const float reserve = work.missing ? 30.0f : 0.0f;
  if (r.is_visible()) {
    const Painter& painter = ui.painter();
    if (r.hovered() && !work.missing) painter.rect_filled(row, CornerRadius::same(4), p.widget_bg);
    const Rect well{{row.min.x + 4.0f, cy - 22.0f}, {row.min.x + 68.0f, cy + 22.0f}};
    painter.rect_filled(well, CornerRadius::same(3), p.extreme_bg);
    const HomeWorkKind kind = home_work_kind(work);
    if (const TextureHandle* texture = recent_texture_of(thumbnails, work.thumbnail_key)) {
      recent_draw_thumbnail(painter, well, *texture, work.missing);
    } else {
      const Color32 c = work.missing ? recent_weak_color(ui).gamma_multiply(0.5f) : recent_weak_color(ui);
      painter.text(well.center(), Align2::center_center(), kind.glyph, FontId::proportional(16.0f), c);
    }
    painter.rect_stroke(well, CornerRadius::same(3), {1.0f, p.separator});

    const float x0 = well.max.x + 10.0f;
    const FontId small = ui.style().font(TextStyle::small);
    const FontId body = ui.style().font(TextStyle::body);
    const float tw = work.time_text.empty() ? 0.0f : ui.ctx().text_width(work.time_text, small);
    const float room = std::max(row.max.x - 8.0f - reserve - tw - 12.0f - x0, 40.0f);
    const std::string name = elide_text_to_width(ui, work.name, body, room).text;
    painter.text({x0, cy - 3.0f}, Align2{Align::min, Align::max}, name, body,
                 recent_name_color(ui, work, r.hovered(), p));
    const std::string second = work.missing ? std::string("Missing") : std::string(kind.glyph) + " " + std::string(kind.label);
    painter.text({x0, cy + 3.0f}, Align2::left_top(), elide_text_to_width(ui, second, small, room).text, small,
                 recent_weak_color(ui));
    if (!work.time_text.empty()) {
      painter.text({row.max.x - 8.0f - reserve - tw, cy}, Align2::left_center(), work.time_text, small,
                   recent_weak_color(ui));
    }
  }
  if (remove) {
    recent_remove_paint(ui, remove_at, *remove, p);
    if (remove->clicked()) commands.push_back({kCodeForgetRecentWork, work.path});
  }
  recent_finish_interaction(ui, r, work, commands);
  ui.add_space(6.0f);
}

}  // namespace

HomeGridLayout home_grid_layout(float width, std::size_t works) {
  HomeGridLayout g;
  const float columns = std::isfinite(width) ? std::floor((width + kHomeGutter) / kHomeCellWidth) : 3.0f;
  g.columns = static_cast<std::uint32_t>(std::clamp(columns, 3.0f, 4096.0f));
  std::uint32_t column = 2;
  std::uint32_t row = 0;
  std::uint32_t last_row = 0;
  bool any_small = false;
  for (std::size_t i = 0; i < works; ++i) {
    if (i == 0) {
      g.cells.push_back({0, 0});
      continue;
    }
    g.cells.push_back({column, row});
    last_row = row;
    any_small = true;
    if (++column == g.columns) {
      ++row;
      column = row < 2 ? 2 : 0;
    }
  }
  g.rows = std::max<std::uint32_t>(any_small ? last_row + 1 : 0, 2);
  return g;
}

commands::AppCommand home_open_work_command(const HomeRecentView& work) {
  return {work.is_book ? kCodeOpenBookProject : kCodeOpenNativeDocument, work.path};
}

Rect home_fit_thumbnail(Rect target, Vec2 size) {
  const Rect inner = target.shrink(1.0f);
  if (size.x <= 0.0f || size.y <= 0.0f) return inner;
  const float scale = std::min(inner.width() / size.x, inner.height() / size.y);
  return Rect::from_center_size(inner.center(), size * scale);
}

void show_home_screen(Ui& ui, float width, const HomeScreenView& view, const ThumbnailMap& home_thumbnails,
                      const ThemePalette& palette, std::vector<commands::AppCommand>& commands) {
  if (width < kHomeGridMinWidth) {
    for (std::size_t i = 0; i < view.recent_works.size(); ++i) {
      ui.push_id(i, [&](Ui& row) {
        show_home_recent_row(row, width, view.recent_works[i], home_thumbnails, palette, commands);
      });
    }
  } else {
    const HomeGridLayout grid = home_grid_layout(width, view.recent_works.size());
    const Rect area = ui.allocate_space({width, kHomeCellHeight * static_cast<float>(grid.rows) - kHomeGutter});
    for (std::size_t i = 0; i < view.recent_works.size(); ++i) {
      const HomeRecentView& work = view.recent_works[i];
      const bool large = i == 0;
      const Vec2 size = large ? Vec2{2 * kHomeCellWidth - kHomeGutter, 2 * kHomeCellHeight - kHomeGutter}
                              : Vec2{kHomeCellWidth - kHomeGutter, kHomeCellHeight - kHomeGutter};
      const Pos2 at = area.min + Vec2{kHomeCellWidth * static_cast<float>(grid.cells[i].column),
                                      kHomeCellHeight * static_cast<float>(grid.cells[i].row)};
      show_home_recent_cards(ui, Rect::from_min_size(at, size), work,
                             recent_texture_of(home_thumbnails, work.thumbnail_key), large, palette, commands);
    }
  }
  ui.add_space(12.0f);
}

void show_home_recent_cards(Ui& ui, Rect card, const HomeRecentView& work, const TextureHandle* texture, bool large,
                            const ThemePalette& p, std::vector<commands::AppCommand>& commands) {
  const Pos2 remove_at{card.max.x - 15.0f, card.min.y + 15.0f};
  std::optional<Response> remove;
  if (work.missing) remove = recent_remove_interact(ui, remove_at, "home_card_x", work.thumbnail_key);
  const Response r = ui.interact(card.intersect(ui.painter().clip_rect()),
                                 ui.make_id("home_card").with(work.thumbnail_key), Sense::click_only());
  ui.record_widget(r, "button", work.name, work.missing ? "missing" : "");
  if (r.is_visible()) {
    const Painter& painter = ui.painter();
    const Rect preview{card.min, {card.max.x, card.max.y - 34.0f}};
    painter.rect_filled(preview, CornerRadius::same(4), p.extreme_bg);
    const HomeWorkKind kind = home_work_kind(work);
    const FontId small = ui.style().font(TextStyle::small);
    const FontId body = ui.style().font(TextStyle::body);
    if (texture) {
      recent_draw_thumbnail(painter, preview, *texture, work.missing);
    } else {
      const Color32 c = work.missing ? recent_weak_color(ui).gamma_multiply(0.5f) : recent_weak_color(ui);
      const Pos2 mid = preview.center();
      painter.text({mid.x, mid.y - 9.0f}, Align2::center_center(), kind.glyph,
                   FontId::proportional(large ? 34.0f : 24.0f), c);
      painter.text({mid.x, mid.y + 15.0f}, Align2::center_center(), "No preview yet", small, c);
    }
    const bool lit = r.hovered() && !work.missing;
    painter.rect_stroke(preview, CornerRadius::same(4), lit ? Stroke{1.5f, p.accent} : Stroke{1.0f, p.separator});
    if (large && !work.missing) {
      const float tw = ui.ctx().text_width("Continue", small);
      const Rect badge = Rect::from_min_size({card.min.x + 8.0f, preview.max.y - 27.0f}, {tw + 14.0f, 19.0f});
      painter.rect_filled(badge, CornerRadius::same(3), p.window_bg.gamma_multiply(0.92f));
      painter.rect_stroke(badge, CornerRadius::same(3), {1.0f, p.separator});
      painter.text({badge.min.x + 7.0f, badge.center().y}, Align2::left_center(), "Continue", small,
                   recent_text_color(ui));
    }
    const float room = card.width() - 2.0f;
    painter.text({card.min.x + 1.0f, preview.max.y + 3.0f}, Align2::left_top(),
                 elide_text_to_width(ui, work.name, body, room).text, body,
                 recent_name_color(ui, work, r.hovered(), p));
    const std::string head = work.missing ? std::string("Missing")
                                          : std::string(kind.glyph) + " " + std::string(kind.label);
    const std::string second = head + "  \u00B7  " + work.time_text;
    painter.text({card.min.x + 1.0f, card.max.y - 1.0f}, Align2{Align::min, Align::max},
                 elide_text_to_width(ui, second, small, room).text, small, recent_weak_color(ui));
  }
  if (remove) {
    recent_remove_paint(ui, remove_at, *remove, p);
    if (remove->clicked()) commands.push_back({kCodeForgetRecentWork, work.path});
  }
  recent_finish_interaction(ui, r, work, commands);
}

bool home_remove_button(Ui& ui, Pos2 centre, std::string_view id_text, std::uint64_t key, const ThemePalette& p) {
  const Response r = recent_remove_interact(ui, centre, id_text, key);
  recent_remove_paint(ui, centre, r, p);
  return r.clicked();
}

void show_recent_context_menu(Ui& ui, const Response& response, const HomeRecentView& work,
                              std::vector<commands::AppCommand>& commands) {
  ui.context_menu(response, [&](Ui& menu) {
    const FontId button = menu.style().font(TextStyle::button);
    float widest = 0.0f;
    for (std::string_view label : {"\uE256  Open", "\uE24A  Show in Explorer", "\uE4F6  Remove from Recent"}) {
      widest = std::max(widest, menu.ctx().text_width(label, button));
    }
    menu.set_min_width(widest + 2.0f * menu.style().spacing.button_padding.x + 16.0f);
    recent_context_menu_body(menu, work, commands);
  });
}

void recent_context_menu_body(Ui& ui, const HomeRecentView& work, std::vector<commands::AppCommand>& commands) {
  ButtonOptions entry;
  entry.frame = false;
  if (!work.missing && ui.button("home_menu_open", "\uE256  Open", entry).clicked()) {
    commands.push_back(home_open_work_command(work));
    ui.close_menu();
  }
  if (ui.button("home_menu_reveal", "\uE24A  Show in Explorer", entry).clicked()) {
    commands.push_back({kCodeShowInFileManager, work.path});
    ui.close_menu();
  }
  paint_theme_separator(ui);
  if (ui.button("home_menu_remove", "\uE4F6  Remove from Recent", entry).clicked()) {
    commands.push_back({kCodeForgetRecentWork, work.path});
    ui.close_menu();
  }
}

}  // namespace tamsel::ui
