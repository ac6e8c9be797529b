#include "ui/shell/shell_icons.h"

#include <set>
#include <string_view>
#include <vector>

#include "common/utf.h"
#include "settings/dock_layout.h"
#include "ui/shell/dock_titles.h"

namespace tamsel::ui::shell {

namespace {

// Every glyph drawn outside the panel tab titles (those come from their table).
constexpr char32_t kShellOwnIcons[] = {
    0x21B6, 0x21B7,                                  // undo, redo
    0xE036, 0xE0E2, 0xE0E6, 0xE138, 0xE13A, 0xE13C,  // update, Book, comic, left panels, chevron
    0xE182, 0xE230, 0xE248, 0xE24A, 0xE256, 0xE3D4,  // notice, document, saving, folder, open, new
    0xE3DC, 0xE464, 0xE4A6, 0xE4E0, 0xE4F6, 0xE5DE,  // proof, layers, delete, warning, close, pop out
    0xE6F0, 0xE792, 0xEAF0, 0xEB00, 0xEBA2, 0xED6E,  // paint, animation, export, vector, drag, size
};

std::vector<char32_t> collect_shell_icons() {
  std::set<char32_t> points(std::begin(kShellOwnIcons), std::end(kShellOwnIcons));
  for (int kind = 0; kind < settings::kPanelTabCount; ++kind) {
    const std::string_view glyph = panel_tab_glyph(static_cast<settings::PanelTab>(kind));
    for (std::size_t pos = 0; pos < glyph.size();) {
      char32_t cp = 0;
      const std::size_t n = decode_utf8_at(glyph, pos, cp);
      pos += n ? n : 1;
      points.insert(cp);
    }
  }
  return {points.begin(), points.end()};
}

}  // namespace

std::span<const char32_t> shell_icon_codepoints() {
  static const std::vector<char32_t> points = collect_shell_icons();
  return points;
}

}  // namespace tamsel::ui::shell
