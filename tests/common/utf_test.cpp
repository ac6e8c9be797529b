// Lower-casing for search and one-line display text for names from outside.

#include <gtest/gtest.h>

#include <string>

#include "common/utf.h"

namespace tamsel {
namespace {

TEST(Utf8Lower, MapsTheAlphabetsOfTheUiLanguagesAndLeavesTheRest) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Save As\xE2\x80\xA6", "save as\xE2\x80\xA6"},
      {"\xC3\x84NDERN \xC3\x9C" "BER", "\xC3\xA4ndern \xC3\xBC" "ber"},        // ÄNDERN ÜBER
      {"\xC3\x89" "CHELLE \xC3\x91", "\xC3\xA9" "chelle \xC3\xB1"},            // ÉCHELLE Ñ
      {"\xC5\x81\xC3\x93\xC4\x8C\xC5\xB8", "\xC5\x82\xC3\xB3\xC4\x8D\xC3\xBF"},  // ŁÓČŸ (Extended-A, Ÿ to ÿ)
      {"\xCE\xA3\xCE\x86\xD0\x96\xD0\x81", "\xCF\x83\xCE\xAC\xD0\xB6\xD1\x91"},  // ΣΆЖЁ, no final-sigma rule
      {"\xEF\xBC\xA1\xE1\xBA\x9E", "\xEF\xBD\x81\xC3\x9F"},                      // fullwidth A, capital sharp s
      {"\xE3\x83\xAC\xE3\x82\xA4\xE3\x83\xA4\xE3\x83\xBC 1", "\xE3\x83\xAC\xE3\x82\xA4\xE3\x83\xA4\xE3\x83\xBC 1"},
      {"\xC4\xB0", "i"},         // simple mapping: one character stays one character
      {"a\xFF" "B", "a\xEF\xBF\xBD" "b"},  // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_to_lower(c.in), c.out) << c.in;
  // Lower-case letters never change.
  for (char32_t cp = 0; cp < 0x3000; ++cp) {
    const char32_t lower = simple_lowercase(cp);
    EXPECT_EQ(simple_lowercase(lower), lower) << std::hex << static_cast<std::uint32_t>(cp);
  }
}

TEST(OneLineDisplayText, DropsControlsAndBidiOverridesAndBoundsTheLength) {
  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
  };
  const Case cases[] = {
      {"layers/0001.bin", 64, "layers/0001.bin"},
      {"a\nb\r\n\tc", 64, "a b c"},
      {"\nlead", 64, "lead"},
      {"x\x1B[31mred\x7F", 64, "x[31mred"},
      {"evil\xE2\x80\xAEnib.exe", 64, "evilnib.exe"},  // U+202E right-to-left override
      {"bad\xC3", 64, "bad\xEF\xBF\xBD"},
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghijk", 10, "abcdefg\xE2\x80\xA6"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x", 8, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},  // never splits a character
  };
  for (const Case& c : cases) {
    const std::string got = one_line_display_text(c.in, c.max);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_LE(got.size(), c.max);
    EXPECT_TRUE(is_valid_utf8(got));
  }
}

}  // namespace
}  // namespace tamsel
