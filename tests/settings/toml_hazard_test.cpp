#include "settings/toml_hazard.h"

#include <gtest/gtest.h>

#include "settings/settings_codec.h"

namespace tamsel::settings {
namespace {

// The parser's white-space table has no answer for exactly these blocks.
TEST(TomlHazard, UnanswerableCharactersAreExactlyTheTablesGaps) {
  struct Case {
    char32_t c;
    bool unanswerable;
  };
  const Case cases[] = {
      {0x7F, false},   {0xA0, false},   {0xA1, true},    {0xE9, true},    {0x33C, true},   {0x499, true},
      {0x49A, false},  {0x1680, false}, {0x2000, false}, {0x2C5D, false}, {0x2C5E, true},  {0x2FFF, true},
      {0x3000, false}, {0x3001, true},  {0x3057, true},  {0x3058, false}, {0x65E5, false}, {0xFB25, false},
      {0xFB26, true},  {0xFEFE, true},  {0xFEFF, false}, {0x1F3A8, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unanswerable_by_toml_white_space_table(c.c), c.unanswerable) << std::hex << static_cast<int>(c.c);
  }
}

// Without the check each of these but the last reaches __builtin_unreachable()
// inside the parser library; with it they are the reader's ordinary parse
// error, raised before the library sees the text. Once the text has left TOML,
// every such character counts.
TEST(TomlHazard, CharactersThatWouldReachUndefinedBehaviourAreRefused) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"after a number", "window_width = 1\xC3\xA9\n", "unexpected character U+00E9 at line 1, column 17"},
      {"first in the file", "\xCC\xBC", "unexpected character U+033C at line 1, column 1"},
      {"after a byte order mark", "\xEF\xBB\xBF\xCC\xBC", "unexpected character U+033C at line 1, column 1"},
      {"in a bare key", "loc\xC3\xA9le = \"fr\"", "unexpected character U+00E9 at line 1, column 4"},
      {"after a string", "locale = \"fr\"\xE3\x80\x81", "unexpected character U+3001 at line 1, column 14"},
      {"quotes inside a number", "window_width = 1'\xC3\xA9'", "unexpected character U+00E9 at line 1, column 18"},
      {"in an array", "last_color = [1, \xEF\xB9\x90 2]", "unexpected character U+FE50 at line 1, column 18"},
      {"after a header", "[fill] \xC3\xA9", "unexpected character U+00E9 at line 1, column 8"},
      {"escaped in a multi-line string", "locale = \"\"\"a\\\xC3\xA9\"\"\"",
       "unexpected character U+00E9 at line 1, column 15"},
      {"after a line-ending backslash", "locale = \"\"\"a\\  \xC3\xA9\n\"\"\"",
       "unexpected character U+00E9 at line 1, column 17"},
      {"first after the skipped line break", "locale = \"\"\"a\\\n  \xC3\xA9\"\"\"",
       "unexpected character U+00E9 at line 2, column 3"},
      {"after broken text", "locale = \"fr\" \"x\" # \xC3\xA9", "unexpected character U+00E9 at line 1, column 21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Settings> r = read_settings_text(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, ErrorCode::parse);
    EXPECT_EQ(r.error().message, c.error);
  }
}

TEST(TomlHazard, SuchCharactersInStringsAndCommentsStillLoad) {
  struct Case {
    const char* what;
    std::string text;
    std::string locale;
  };
  const Case cases[] = {
      {"basic string", "locale = \"caf\xC3\xA9 \xE3\x80\x81\"", "caf\xC3\xA9 \xE3\x80\x81"},
      {"literal string", "locale = '\xCC\xBC'", "\xCC\xBC"},
      {"comments", "# r\xC3\xA9glages\nlocale = \"fr\" # fran\xC3\xA7" "ais\n", "fr"},
      {"multi-line basic string", "locale = \"\"\"\n\xC3\xA9\\n\xC3\xA9\"\"\"", "\xC3\xA9\n\xC3\xA9"},
      {"multi-line literal string", "locale = '''\xC3\xA9''''", "\xC3\xA9'"},
      {"after a line-ending backslash and text", "locale = \"\"\"a\\\n  b\xC3\xA9\"\"\"", "ab\xC3\xA9"},
      {"quoted keys and inline tables", "shortcuts = { \"\xC3\xA9\" = \"x\" }\nlocale = 'ok'", "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Settings> r = read_settings_text(c.text);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->locale, c.locale);
  }
}

}  // namespace
}  // namespace tamsel::settings
