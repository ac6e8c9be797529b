#include "settings/gpl_palette.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "test_paths.h"

namespace tamsel::settings {
namespace {

std::string gplt_read_fixture(const std::string& name) {
  std::ifstream in(std::string(TAMSEL_TEST_DATA) + "/settings/gpl/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void gplt_write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string gplt_colour_lines(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += std::to_string(i % 256) + " 0 0\n";
  return out;
}

TEST(GimpPaletteReader, ReadsRealPaletteFiles) {
  struct Case {
    const char* file;
    const char* name;
    std::size_t count;
    RgbColor first, last;
  };
  // Counted by hand from the files: colour lines only, comments and the
  // Name/Columns lines left out.
  const std::vector<Case> cases = {
      {"All_color_choice.gpl", "All Color choice", 896, {255, 0, 0}, {219, 187, 102}},
      {"Browns_And_Yellows.gpl", "Browns And Yellows", 22, {189, 183, 107}, {255, 140, 0}},
      {"Classic_4.gpl", "Classic 4", 4, {245, 250, 244}, {24, 29, 32}},
      {"Cool_Colors.gpl", "Cool Colors", 8, {17, 42, 198}, {4, 66, 44}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto read = read_gimp_palette(std::filesystem::path(TAMSEL_TEST_DATA) / "settings/gpl" / c.file);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->name, c.name);
    ASSERT_EQ(read->colors.size(), c.count);
    EXPECT_EQ(read->colors.front(), c.first);
    EXPECT_EQ(read->colors.back(), c.last);
  }
  const auto classic = parse_gimp_palette(gplt_read_fixture("Classic_4.gpl"), "x");
  ASSERT_TRUE(classic.ok());
  EXPECT_EQ(classic->colors, (std::vector<RgbColor>{{245, 250, 244}, {204, 123, 34}, {195, 37, 8}, {24, 29, 32}}));
}

TEST(GimpPaletteReader, AcceptsTheFormsUsersBring) {
  struct Case {
    const char* label;
    std::string bytes;
    const char* stem;
    std::string name;
    std::vector<RgbColor> colors;
  };
  const std::vector<Case> cases = {
      {"bom, trailing spaces, crlf", "\xEF\xBB\xBFGIMP Palette  \r\n255 0 0 Pure red\r\n", "reds", "reds", {{255, 0, 0}}},
      {"no final line feed, signs", "GIMP Palette\n+1 -0 2", "f", "f", {{1, 0, 2}}},
      {"later name wins, cleaned", "GIMP Palette\nName: First\nName:  Two\t words \n1 2 3\n", "f", "Two words", {{1, 2, 3}}},
      {"blank name keeps the stem", "GIMP Palette\nName:   \n1 2 3\n", "stem", "stem", {{1, 2, 3}}},
      {"no usable name at all", "GIMP Palette\n1 2 3\n", "", "Imported palette", {{1, 2, 3}}},
      {"control-only stem", "GIMP Palette\n1 2 3\n", "\x01\x02", "Imported palette", {{1, 2, 3}}},
      {"columns forms, comments, blanks", "GIMP Palette\nColumns: 16\n\n  # note\nColumns: +0\n9 8 7\n", "f", "f",
       {{9, 8, 7}}},
      {"columns at the 32-bit limit", "GIMP Palette\nColumns: 4294967295\n0 0 0\n", "f", "f", {{0, 0, 0}}},
      {"tabs and extra spaces", "GIMP Palette\n\t 10\t20   30\tname with words\n", "f", "f", {{10, 20, 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto read = parse_gimp_palette(c.bytes, c.stem);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->name, c.name);
    EXPECT_EQ(read->colors, c.colors);
  }
}

TEST(GimpPaletteReader, RefusesMalformedFilesWithTheirMessage) {
  const std::string header = "GIMP Palette\n";
  struct Case {
    std::string bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "palette file is empty"},
      {"\n1 2 3\n", "missing GIMP Palette header on line 1"},
      {"GIMP palette\n1 2 3\n", "missing GIMP Palette header on line 1"},
      {"GIMP Palette extra\n1 2 3\n", "missing GIMP Palette header on line 1"},
      {"\xEF\xBB\xBF\xEF\xBB\xBFGIMP Palette\n1 2 3\n", "missing GIMP Palette header on line 1"},
      {header, "palette contains no colors"},
      {header + "# only\n#comments\n\n", "palette contains no colors"},
      {header + "Name: x\nColumns: 4\n", "palette contains no colors"},
      {header + "Columns:\n1 2 3\n", "line 2: Columns requires an integer"},
      {header + "Columns:   \t\n", "line 2: Columns requires an integer"},
      {header + "Columns: -1\n", "line 2: invalid Columns value"},
      {header + "Columns: 16 4\n", "line 2: invalid Columns value"},
      {header + "Columns: many\n", "line 2: invalid Columns value"},
      {header + "Columns: 4294967296\n", "line 2: invalid Columns value"},
      {header + "Columns: +\n", "line 2: invalid Columns value"},
      {header + "1 2 3\n255 0\n", "line 3: expected red, green, and blue values"},
      {header + "\n\n7\n", "line 4: expected red, green, and blue values"},
      {header + "256 0 0\n", "line 2: red value 256 is outside 0..255"},
      {header + "-1 0 0\n", "line 2: red value -1 is outside 0..255"},
      {header + "0 0 300 Name\n", "line 2: blue value 300 is outside 0..255"},
      {header + "0 x 0\n", "line 2: invalid green value x"},
      {header + "0.5 0 0\n", "line 2: invalid red value 0.5"},
      {header + "0 0 0x10\n", "line 2: invalid blue value 0x10"},
      {header + "0 -- 0\n", "line 2: invalid green value --"},
      {header + "99999999999999999999 0 0\n", "line 2: invalid red value 99999999999999999999"},
      {header + "1 2 3\r\n4 5\r\n", "line 3: expected red, green, and blue values"},
      {header + gplt_colour_lines(4097), "palette contains more than 4096 colors"},
      {"GIMP Palette\n\xC3\x28 0 0\n", "palette is not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 13"},
      {"GIMP Palette\n\xFF\n", "palette is not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 13"},
      {"GIMP Palette\nName: \xED\xA0\x80\n", "palette is not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 19"},
      {"GIMP Palette\nName: \xE2\x82\x41\n",
       "palette is not valid UTF-8: invalid utf-8 sequence of 2 bytes from index 19"},
      {"GIMP Palette\n1 2 3 \xF0\x9F\x98", "palette is not valid UTF-8: incomplete utf-8 byte sequence from index 19"},
      {"GIMP Palette\n\xC0\xAF\n", "palette is not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 60));
    auto read = parse_gimp_palette(c.bytes, "stem");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message, c.message);
  }
  // The colour limit is inclusive.
  auto full = parse_gimp_palette(header + gplt_colour_lines(4096), "full");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->colors.size(), 4096u);
}

TEST(GimpPaletteReader, ReadsUpToTheByteLimitAndNamesFileFailures) {
  testing::TempDir dir;
  const std::string body = "GIMP Palette\n1 2 3\n#";
  std::string at_limit = body + std::string(kGimpPaletteMaxBytes - body.size(), 'x');
  ASSERT_EQ(at_limit.size(), 1048576u);
  gplt_write(dir / "limit.gpl", at_limit);
  auto read = read_gimp_palette(dir / "limit.gpl");
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->name, "limit");

  gplt_write(dir / "over.gpl", at_limit + "x");
  auto over = read_gimp_palette(dir / "over.gpl");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "palette file is larger than the 1048576-byte limit");

  const auto missing = dir / "missing.gpl";
  auto absent = read_gimp_palette(missing);
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().message, "could not open " + missing.string() + ": No such file or directory");

  auto folder = read_gimp_palette(dir.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().message, "could not read " + dir.path().string() + ": Is a directory");
}

TEST(GimpPaletteReader, MutatedFilesNeverBreakTheReader) {
  const std::string seed_file = gplt_read_fixture("Browns_And_Yellows.gpl");
  ASSERT_FALSE(seed_file.empty());
  std::mt19937 rng(20261217);
  const std::string alphabet = "0123456789 \t\r\n#-+:NameColumnsGIMP\xC3\xA9\xEF\xBB\xBF\x80\xFF";
  std::size_t accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = seed_file;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = bytes.empty() ? 0 : rng() % bytes.size();
      const char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 4) {
        case 0: if (!bytes.empty()) bytes[at] = c; break;
        case 1: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        case 2: if (!bytes.empty()) bytes.erase(at, 1 + rng() % 12); break;
        default: bytes.resize(at); break;
      }
    }
    auto read = parse_gimp_palette(bytes, "fuzz");
    if (read.ok()) {
      ++accepted;
      EXPECT_FALSE(read->colors.empty());
      EXPECT_LE(read->colors.size(), kGimpPaletteMaxColors);
      EXPECT_FALSE(read->name.empty());
    } else {
      EXPECT_FALSE(read.error().message.empty());
    }
  }
  // The mutations leave many files readable, so both paths are exercised.
  EXPECT_GT(accepted, 100u);
  EXPECT_LT(accepted, 3000u);
}

TEST(PaletteNameCleaning, GivesOneShortLine) {
  const std::string letters200(200, 'a');
  const std::string word127(127, 'b');
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  const std::vector<Case> cases = {
      {"  two   words  ", "two words"},
      {"one\ttwo\nthree\r\nfour", "one two three four"},
      {"\x01\x02\x7f", std::nullopt},
      {"\xC2\x85\xC2\x9F", std::nullopt},
      {"", std::nullopt},
      {" \t\xE3\x80\x80 ", std::nullopt},
      {"\x01word", "word"},
      {"word\x01", "word"},
      {"a\x01\xC2\xA0\x02z", "a z"},
      {letters200, std::string(128, 'a')},
      {word127 + "   cd", word127 + "c"},
      {std::string(126, 'b') + " cd", std::string(126, 'b') + " c"},
      {std::string(130, ' ') + "x", "x"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {[] {
         std::string s;
         for (int i = 0; i < 130; ++i) s += "\xC3\xA9";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 128; ++i) s += "\xC3\xA9";
         return s;
       }()},
      {"bad\xFFtail", "bad\xEF\xBF\xBDtail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.substr(0, 40));
    EXPECT_EQ(clean_palette_name(c.in), c.out);
  }
}

}  // namespace
}  // namespace tamsel::settings
