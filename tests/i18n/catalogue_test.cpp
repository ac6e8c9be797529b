#include "common/utf.h"
#include "i18n/catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsel::i18n {
namespace {

std::string value_of(const TranslationCatalogue& catalogue, std::string_view key) {
  const std::string_view* text = catalogue.find(key);
  return text == nullptr ? std::string("<absent>") : std::string(*text);
}

struct LineCase {
  const char* line;
  const char* key;       // nullptr: the line yields no entry
  const char* value;
  bool rejected;
};

// One line per case, each parsed on its own: the layout rules of the format.
TEST(CatalogueParse, LineForms) {
  const LineCase cases[] = {
      {"menu.px_wide_suffix =  px wide", "menu.px_wide_suffix", " px wide", false},  // one space only
      {"tooloptions.x = Fill only; off = every color", "tooloptions.x", "Fill only; off = every color", false},
      {"a.b=Text", "a.b", "Text", false},
      {"a.b =Text", "a.b", "Text", false},
      {"a.b = Text", "a.b", "Text", false},
      {"  a.b\t= Text", "a.b", "Text", false},
      {"a.b = \tTab kept", "a.b", "\tTab kept", false},
      {"a.b = trailing  ", "a.b", "trailing  ", false},
      {"a.b =", "a.b", "", false},
      {"a.b = x\r", "a.b", "x", false},
      {"a.b = x\r\r", "a.b", "x", false},
      {"= value", nullptr, nullptr, true},
      {"a b = value", nullptr, nullptr, true},
      {"a\xC2\xA0" "b = value", nullptr, nullptr, true},      // no-break space inside the key
      {"a\xE3\x80\x80" "b = value", nullptr, nullptr, true},  // ideographic space inside the key
      {"no equals sign", nullptr, nullptr, true},
      {"   # comment = not a key", nullptr, nullptr, false},
      {"# a.b = comment", nullptr, nullptr, false},
      {" \t \xE3\x80\x80 ", nullptr, nullptr, false},  // blank by Unicode white space
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    const auto parse = parse_translation_catalogue(c.line);
    if (c.key != nullptr) {
      EXPECT_EQ(parse.catalogue.size(), 1u);
      EXPECT_EQ(value_of(parse.catalogue, c.key), c.value);
    } else {
      EXPECT_TRUE(parse.catalogue.empty());
    }
    EXPECT_EQ(parse.rejected_lines.size(), c.rejected ? 1u : 0u);
  }
}

TEST(CatalogueParse, EscapesOnlyLineFeedAndBackslash) {
  const struct {
    const char* raw;
    const char* expected;
  } cases[] = {
      {"a\\nb", "a\nb"},
      {"{value}\\n\\nRemove", "{value}\n\nRemove"},
      {"tab \\t stays", "tab \\t stays"},
      {"two \\\\ become one", "two \\ become one"},
      {"\\\\n is not a line feed", "\\n is not a line feed"},
      {"ends in \\", "ends in \\"},
      {"\\x\\n", "\\x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const std::string text = std::string("k.k = ") + c.raw;
    const auto parse = parse_translation_catalogue(text);
    EXPECT_EQ(value_of(parse.catalogue, "k.k"), c.expected);
  }
}

TEST(CatalogueParse, LineNumbersCountEveryLineAndLastValueWins) {
  const std::string text =
      "# header\r\n"
      "a.one = 1\r\n"
      "\n"
      "broken line\n"
      "a.two = 2\n"
      "a.one = again\n"
      "=x\n"
      "a.last = no final line feed";
  const auto parse = parse_translation_catalogue(text);
  EXPECT_EQ(parse.rejected_lines, (std::vector<std::uint64_t>{4, 7}));
  EXPECT_EQ(parse.catalogue.size(), 3u);
  EXPECT_EQ(value_of(parse.catalogue, "a.one"), "again");
  EXPECT_EQ(value_of(parse.catalogue, "a.two"), "2");
  EXPECT_EQ(value_of(parse.catalogue, "a.last"), "no final line feed");

  const auto lines = catalogue_lines_in_order(text);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].line_number, 2u);
  EXPECT_EQ(lines[3].key, "a.last");
  EXPECT_EQ(lines[3].line_number, 8u);
}

TEST(CatalogueParse, TrailingLineFeedAddsNoLine) {
  const auto parse = parse_translation_catalogue("a.a = 1\nbad\n");
  EXPECT_EQ(parse.rejected_lines, (std::vector<std::uint64_t>{2}));
  EXPECT_TRUE(parse_translation_catalogue("").catalogue.empty());
}

TEST(CatalogueParse, KeysAreCaseSensitive) {
  const auto parse = parse_translation_catalogue("Menu.File = A\nmenu.file = B\n");
  EXPECT_EQ(value_of(parse.catalogue, "Menu.File"), "A");
  EXPECT_EQ(value_of(parse.catalogue, "menu.file"), "B");
  EXPECT_EQ(value_of(parse.catalogue, "MENU.FILE"), "<absent>");
}

// A catalogue moved after parsing must keep its unescaped values readable.
TEST(CatalogueParse, OwnedValuesSurviveMoves) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "k.v" + std::to_string(i) + " = line\\nbreak " + std::to_string(i) + "\n";
  auto parse = parse_translation_catalogue(text);
  TranslationCatalogue moved = std::move(parse.catalogue);
  EXPECT_EQ(value_of(moved, "k.v0"), "line\nbreak 0");
  EXPECT_EQ(value_of(moved, "k.v199"), "line\nbreak 199");
}

TEST(Utf8, ValidityAndTrimming) {
  using tamsel::is_valid_utf8;
  EXPECT_TRUE(is_valid_utf8("de_DE.UTF-8"));
  EXPECT_TRUE(is_valid_utf8("日本語"));
  EXPECT_FALSE(is_valid_utf8("fr\xFF"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xE6\x97"));          // truncated
  EXPECT_EQ(trim_unicode_white_space("\xE3\x80\x80 a b\xC2\xA0\t"), "a b");
  EXPECT_EQ(trim_unicode_white_space(" \t "), "");
}

}  // namespace
}  // namespace tamsel::i18n
