// The shell's icons come out of the icon font in every font the shell draws
// with, from the first atlas build on: a screen that shows an icon for the
// first time must not draw the replacement character in its place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/context.h"
#include "ui/fonts.h"
#include "ui/shell/shell_icons.h"
#include "ui/style.h"

namespace tamsel::ui::shell {
namespace {

std::string shell_icon_utf8(char32_t cp) {
  std::string s;
  if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  s += static_cast<char>(0x80 | (cp & 0x3F));
  return s;
}

TEST(ShellIcons, EveryIconHasItsGlyphInEveryShellFontAfterOneAtlasBuild) {
  ASSERT_FALSE(builtin_icon_font().empty()) << "the icon font is compiled into the program";
  Context ctx;
  ctx.set_fonts(install_ui_fonts());
  ctx.preload_glyphs(shell_icon_codepoints());
  const Style& style = ctx.style();
  // The text styles, the home screen's semibold titles, the tool strip's
  // captions and the monospace family.
  std::vector<FontId> fonts;
  for (TextStyle s : {TextStyle::small, TextStyle::body, TextStyle::button, TextStyle::heading, TextStyle::monospace}) {
    fonts.push_back(style.font(s));
  }
  for (float size : {15.0f, 17.0f}) fonts.push_back(FontId{size, FontFamily::named("semibold")});
  // Asking for the sizes first makes the next build bake them all.
  for (const FontId& f : fonts) (void)ctx.text_width("x", f);
  const std::uint64_t before = ctx.font_atlas_generation();
  for (const FontId& f : fonts) {
    for (char32_t cp : shell_icon_codepoints()) {
      // The undo and redo arrows are text characters of the proportional
      // fonts; monospace text needs only the icon font's characters.
      const bool icon_font_char = cp >= 0xE000 && cp <= 0xF8FF;
      if (f.family == FontFamily::monospace() && !icon_font_char) continue;
      EXPECT_TRUE(ctx.has_glyphs(shell_icon_utf8(cp), f))
          << "U+" << std::hex << static_cast<unsigned>(cp) << " in family " << static_cast<int>(f.family.kind)
          << " at " << f.size;
    }
  }
  EXPECT_EQ(ctx.font_atlas_generation(), before + 1) << "one build holds every icon";
}

}  // namespace
}  // namespace tamsel::ui::shell
