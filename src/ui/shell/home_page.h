#pragma once
// The home screen page, drawn in the central area while the home screen is
// visible: a footer with the start-up checkbox and the web links, a title row
// with the way back to the canvas, the quick-start column (New Canvas, the
// size presets, the last used size, New Book, Open File) and the recent
// column (the first-run introduction and the recent works).
//
// The page changes nothing itself: it queues commands into the frame's list
// or writes the New Document dialog's request, and asks the toolkit to open
// web links.
//
// Thread use: UI thread only, inside a UI pass.

#include <array>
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

struct HomeSizePreset {
  std::string_view name;
  std::string_view size_text;
  std::uint32_t width;
  std::uint32_t height;
  float dpi;
  std::uint8_t mode;  // WorkspaceMode value
};

inline constexpr std::array<HomeSizePreset, 6> HOME_SIZE_PRESETS{{
    {"Screen", "1920 \u00D7 1080 px", 1920, 1080, 72.0f, 0},
    {"Square", "2048 \u00D7 2048 px", 2048, 2048, 72.0f, 0},
    {"A4 print", "210 \u00D7 297 mm, 300 DPI", 2480, 3508, 300.0f, 0},
    {"4K", "3840 \u00D7 2160 px", 3840, 2160, 72.0f, 0},
    {"Vector", "2048 \u00D7 2048 px", 2048, 2048, 72.0f, 1},
    {"Animation", "1920 \u00D7 1080 px", 1920, 1080, 72.0f, 2},
}};

// The maker's web pages and the manual; a manual section is its anchor after "#".
inline constexpr std::string_view kHomeDocsUrl = "https://tamsel.app/docs";
inline constexpr std::string_view kHomeCommunityUrl = "https://tamsel.app/community";
inline constexpr std::string_view kHomeTermsUrl = "https://tamsel.app/terms";
inline constexpr std::string_view kHomePrivacyUrl = "https://tamsel.app/privacy";
inline constexpr std::string_view kManualBaseUrl = "https://tamsel.app/docs/manual";

// Command 0 for a size and workspace: white background, flag 0.
commands::AppCommand home_new_document_command(std::uint32_t width, std::uint32_t height, float dpi,
                                               std::uint8_t mode);

// What the page reads and where it writes, for one frame.
struct HomePageContext {
  const HomeScreenView& view;
  const ThemePalette& palette;
  const ThumbnailMap& home_thumbnails;
  std::vector<commands::AppCommand>& commands;
  // The New Document dialog's request: present opens the dialog.
  std::optional<NewDocumentDialogRequest>& new_document_dialog;
  // No other dialog is pending, so Escape may return to the canvas.
  bool no_other_dialog = true;
};

// Ids of the page's widgets (under the Ui's id), for the hosts and tests.
inline constexpr std::string_view kHomeNewCanvasId = "home_new_canvas";
inline constexpr std::string_view kHomePresetId = "home_preset";  // combined with the row index (6: Last used)
inline constexpr std::string_view kHomeMoreSizesId = "home_more_sizes";
inline constexpr std::string_view kHomeNewBookId = "home_new_book";
inline constexpr std::string_view kHomeOpenFileId = "home_open_file";
inline constexpr std::string_view kHomeStartupCheckboxId = "home_show_on_startup";
inline constexpr std::string_view kHomeBackId = "home_back_to_canvas";
inline constexpr std::string_view kHomeHideIntroId = "home_hide_intro";
inline constexpr std::string_view kHomeLinkId = "home_link";      // combined with the link's text
inline constexpr std::string_view kHomeManualId = "home_manual";  // combined with the section

// The whole page inside `ui`'s rectangle: Escape back to the canvas, the
// footer along the bottom, the title row and the two columns.
void show_home_page(Ui& ui, HomePageContext& page);

void show_home_footer(Ui& ui, HomePageContext& page);
void show_home_footer_row(Ui& ui, HomePageContext& page);
void show_home_web_links(Ui& ui);
void home_web_link(Ui& ui, std::string_view label, std::string_view address);
void show_home_title_row(Ui& ui, HomePageContext& page);
void show_home_columns(Ui& ui, HomePageContext& page);
void show_home_start_column(Ui& ui, HomePageContext& page);
Response home_preset_row(Ui& ui, Id id, std::string_view name, std::string_view size_text,
                         std::optional<std::string_view> glyph, const ThemePalette& palette);
Response home_action_row(Ui& ui, Id id, std::string_view glyph, std::string_view label, bool enabled,
                         const ThemePalette& palette);
void show_home_recent_column(Ui& ui, HomePageContext& page, float width);
void show_home_recent_header(Ui& ui, const HomeScreenView& view);
void show_workspace_picker(Ui& ui, HomePageContext& page);
void show_workspace_picker_header(Ui& ui, HomePageContext& page);
void show_workspace_choice_row(Ui& ui, std::string_view glyph, std::string_view title, std::string_view description,
                               std::string_view section, const ThemePalette& palette);
void manual_section_button(Ui& ui, std::string_view section);

// The title row's right end: 26 points, then "Back to canvas" while there is
// a canvas to return to (command 11).
void show_back_to_canvas_button(Ui& ui, const HomeScreenView& view, std::vector<commands::AppCommand>& commands);
// The introduction's hide button (command 13).
void show_hide_intro_button(Ui& ui, std::vector<commands::AppCommand>& commands);
// A workspace card's title (semibold) over its description (weak text).
void show_intro_card_text(Ui& ui, std::string_view title, std::string_view description);

}  // namespace tamsel::ui
