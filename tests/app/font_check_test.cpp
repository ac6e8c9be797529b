#include "app/font_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamsel::app {
namespace {

TEST(FontCheckTest, MissingFontsAreFoundByNameAndFace) {
  const std::vector<InstalledFontFamily> installed = {
      {"Serif Book", {true, false, false, false}},
      {"Empty", {false, false, false, false}},
      {"Bold Only", {false, true, false, false}},
  };
  const struct {
    std::string text, family;
    bool first, second;
    bool missing;
  } cases[] = {
      {"Hello", "Serif Book", false, false, false},
      {"Hello", "sERIF bOOK", false, false, false},   // ASCII case folds
      {"Hello", "Serif Book ", false, false, true},   // the name is not trimmed
      {"Hello", "Sans", false, false, true},
      {"Hello", "Serif Book", true, false, false},    // bold falls back to the regular face
      {"Hello", "Empty", false, false, true},         // a family without faces
      {"Hello", "Bold Only", false, true, false},     // no regular face: the first present one
      {" \n\t ", "Sans", false, false, false},        // nothing to draw
      {"", "Sans", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_font_missing(c.text, c.family, c.first, c.second, installed), c.missing) << c.family;
  }
  EXPECT_TRUE(text_font_missing("Hi", "Serif Book", false, false, {}));
}

}  // namespace
}  // namespace tamsel::app
