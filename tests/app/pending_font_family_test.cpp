// The pending font family of the text tool.
#include "app/pending_font_family.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

TEST(PendingFontFamily, ResolvesOnceTheListArrivesIgnoringAsciiCaseOnly) {
  struct Case {
    const char* what;
    std::vector<std::string> families;
    std::string pending;
    std::size_t selected;  // the selection starts at 1
  };
  const Case cases[] = {
      {"differs only in ASCII case", {"Serif", "DejaVu Sans", "Mono"}, "dejavu SANS", 1},
      {"the first of two that differ only in case", {"Serif", "noto", "Noto"}, "NOTO", 1},
      {"no match keeps the selection", {"Serif", "Mono"}, "Comic", 1},
      {"a prefix is not a match", {"DejaVu Sans Mono", "Mono"}, "DejaVu Sans", 1},
      {"non-ASCII letters compare exactly", {"Émigré", "émigré"}, "émigré", 1},
      {"the first entry", {"Mono", "Serif"}, "MONO", 0},
  };
  for (const Case& c : cases) {
    TextFontFamilyChoice choice;
    choice.selected_family = 1;
    choice.pending_family = c.pending;
    resolve_pending_font_family(choice);  // the scan has not delivered yet
    EXPECT_EQ(choice.pending_family, c.pending) << c.what;
    EXPECT_EQ(font_family_to_save(choice), c.pending) << c.what;

    choice.installed_families = c.families;
    resolve_pending_font_family(choice);
    EXPECT_EQ(choice.selected_family, c.selected) << c.what;
    EXPECT_FALSE(choice.pending_family) << c.what;
    EXPECT_EQ(font_family_to_save(choice), c.families[c.selected]) << c.what;
  }
}

TEST(PendingFontFamily, NothingPendingChangesNothingAndAnEmptyListSavesNoName) {
  TextFontFamilyChoice choice;
  choice.installed_families = {"Serif", "Mono"};
  choice.selected_family = 1;
  resolve_pending_font_family(choice);
  EXPECT_EQ(choice.selected_family, 1u);
  EXPECT_EQ(font_family_to_save(choice), "Mono");
  EXPECT_EQ(font_family_to_save(TextFontFamilyChoice{}), "");
}

}  // namespace
}  // namespace tamsel::app
