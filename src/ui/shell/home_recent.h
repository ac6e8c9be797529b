#pragma once
// The home screen's recent works: a list of rows below 560 points of width,
// else a grid of cards whose first (the most recent work) is four cells
// large. A click opens a work, its context menu offers Open, Show in Explorer
// and Remove from Recent, and a work whose file is missing offers a remove
// button instead of opening.
//
// Thread use: UI thread only, inside a UI pass.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/app_command.h"
#include "ui/shell/home_view.h"
#include "ui/shell/thumb_textures.h"
#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui {

inline constexpr float kHomeGridMinWidth = 560.0f;
inline constexpr float kHomeCellWidth = 192.0f;
inline constexpr float kHomeCellHeight = 174.0f;
inline constexpr float kHomeGutter = 16.0f;

// Where a work stands in the grid: the first takes the 2 x 2 card at the
// origin, the others follow row by row from column 2 of row 0, beside the
// large card while in rows 0 and 1 and from column 0 below it.
struct HomeGridCell {
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  friend bool operator==(const HomeGridCell&, const HomeGridCell&) = default;
};
struct HomeGridLayout {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;              // at least 2
  std::vector<HomeGridCell> cells;     // one per work; cells[0] is the large card
};
HomeGridLayout home_grid_layout(float width, std::size_t works);

// The command that opens a work: 24 for a Book project, else 9.
commands::AppCommand home_open_work_command(const HomeRecentView& work);

// Where a texture of `size` pixels is drawn in `target`: centred at the
// largest scale that fits inside `target` shrunk by 1 (the whole inner
// rectangle when a side is 0).
Rect home_fit_thumbnail(Rect target, Vec2 size);

void show_home_screen(Ui& ui, float width, const HomeScreenView& view, const ThumbnailMap& home_thumbnails,
                      const ThemePalette& palette, std::vector<commands::AppCommand>& commands);
void show_home_recent_cards(Ui& ui, Rect card, const HomeRecentView& work, const TextureHandle* texture, bool large,
                            const ThemePalette& palette, std::vector<commands::AppCommand>& commands);
bool home_remove_button(Ui& ui, Pos2 centre, std::string_view id_text, std::uint64_t key,
                        const ThemePalette& palette);
void show_recent_context_menu(Ui& ui, const Response& response, const HomeRecentView& work,
                              std::vector<commands::AppCommand>& commands);
void recent_context_menu_body(Ui& ui, const HomeRecentView& work, std::vector<commands::AppCommand>& commands);

}  // namespace tamsel::ui
