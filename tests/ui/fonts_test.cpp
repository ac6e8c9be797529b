#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "i18n/builtin_catalogues.h"
#include "i18n/catalogue.h"
#include "support/temp_dir.h"
#include "ui/context.h"
#include "ui/fonts.h"

namespace tamsel::ui {
namespace {

const FontFamily kSemibold = FontFamily::named("semibold");

// A font reader over a set of readable paths; every path asked for is remembered.
struct FakeFiles {
  std::set<std::string> present;
  std::vector<std::string> asked;
  FontSources sources(std::optional<std::string> windir = std::nullopt) {
    FontSources s;
    s.windir = std::move(windir);
    s.read_file = [this](const std::string& p) -> std::optional<std::vector<std::uint8_t>> {
      asked.push_back(p);
      if (!present.contains(p)) return std::nullopt;
      return std::vector<std::uint8_t>(p.begin(), p.end());  // the bytes name the file
    };
    return s;
  }
};

std::string file_of(const FontDefinitions& d, const char* key) {
  auto it = d.font_data.find(key);
  if (it == d.font_data.end() || !it->second.bytes) return {};
  return std::string(it->second.bytes->begin(), it->second.bytes->end());
}

TEST(InstallUiFontsTest, ChoosesTheFirstReadableGroupAndCjkFileInOrder) {
  struct Case {
    const char* name;
    std::optional<std::string> windir;
    std::set<std::string> present;
    const char* ui;
    const char* semibold;
    std::optional<float> weight;
    const char* cjk;
  };
  const std::string w = "/win/Fonts/";
  const Case cases[] = {
      {"windows semibold falls back to the variable font at 600", "/win",
       {w + "segoeui.ttf", w + "SegUIVar.ttf", w + "YuGothM.ttc", w + "msyh.ttc",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
       "/win/Fonts/segoeui.ttf", "/win/Fonts/SegUIVar.ttf", 600.0f, "/win/Fonts/YuGothM.ttc"},
      {"a Linux pair gives a bold face without weight", std::nullopt,
       {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
        "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc"},
       "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
       std::nullopt, "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc"},
      {"no system font at all", std::nullopt, {}, "", "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    FakeFiles files;
    files.present = c.present;
    const FontDefinitions d = install_ui_fonts(files.sources(c.windir));
    EXPECT_EQ(file_of(d, kSystemUiFontKey), c.ui) << c.name;
    EXPECT_EQ(file_of(d, kSystemUiSemiboldFontKey), c.semibold) << c.name;
    if (*c.semibold) {
      EXPECT_EQ(d.font_data.at(kSystemUiSemiboldFontKey).weight, c.weight) << c.name;
    }
    EXPECT_EQ(file_of(d, kSystemCjkFontKey), c.cjk) << c.name;
    if (!c.windir) {
      EXPECT_TRUE(std::none_of(files.asked.begin(), files.asked.end(),
                               [](const std::string& p) { return p.find("/Fonts/") != std::string::npos &&
                                                                 p.starts_with("/win"); }))
          << c.name;
    }
    const auto& prop = d.families.at(FontFamily::proportional());
    const auto& semi = d.families.at(kSemibold);
    if (!*c.ui) {
      EXPECT_EQ(semi, prop) << "without a system font the semibold family copies the proportional one";
    } else {
      EXPECT_EQ(prop.front(), kSystemUiFontKey);
      EXPECT_EQ(semi.front(), kSystemUiSemiboldFontKey);
      EXPECT_TRUE(std::equal(prop.begin(), prop.end(), semi.begin() + 1));
    }
    for (const auto& [family, keys] : d.families) {
      EXPECT_EQ(!*c.cjk, keys.back() != kSystemCjkFontKey) << c.name << ": CJK closes every family";
    }
  }
}

TEST(InstallUiFontsTest, TheProgramsOwnFontsOnDebianAndRepeatedInstallsAgree) {
  const FontDefinitions a = install_ui_fonts();
  const FontDefinitions b = install_ui_fonts();
  EXPECT_EQ(a.families, b.families);
  const auto& prop = a.families.at(FontFamily::proportional());
  ASSERT_FALSE(builtin_icon_font().empty()) << "the icon font is compiled into the program";
  EXPECT_EQ(prop, (std::vector<std::string>{kSystemUiFontKey, kBuiltinTextFontKey, kIconFontKey, kSystemCjkFontKey}));
  EXPECT_EQ(std::count(prop.begin(), prop.end(), kIconFontKey), 1);
  EXPECT_EQ(a.families.at(kSemibold).front(), kSystemUiSemiboldFontKey);
  EXPECT_EQ(a.families.at(FontFamily::monospace()).back(), kSystemCjkFontKey);
}

TEST(ReadFontFileTest, OnlyUsableRegularFilesWithinTheCapAreRead) {
  testing::TempDir dir;
  const auto junk = dir / "junk.ttf";
  std::ofstream(junk) << "not a font at all";
  const auto huge = dir / "huge.ttf";
  { std::ofstream(huge).put('x'); }
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kMaxFontFileBytes + 1)), 0);
  const auto fifo = dir / "fifo.ttf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    ErrorCode code;
  };
  const Case refused[] = {{(dir / "missing.ttf").string(), ErrorCode::io},
                          {dir.path().string(), ErrorCode::invalid},
                          {fifo.string(), ErrorCode::invalid},
                          {huge.string(), ErrorCode::limit},
                          {junk.string(), ErrorCode::parse}};
  for (const auto& c : refused) {
    const auto r = read_font_file(c.path);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().code, c.code) << c.path << ": " << r.error().message;
  }
  EXPECT_TRUE(read_font_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").ok());
}

// Every line of every catalogue measures and has its glyphs, in the fonts the
// program installs (Japanese through the CJK fallback).
TEST(UiTextTest, AllFiveLanguagesMeasureWithEveryGlyphPresent) {
  Context ctx;
  ctx.set_fonts(install_ui_fonts());
  const FontId body = ctx.style().font(TextStyle::body);
  for (const char* tag : {"en-US", "de", "ja", "fr", "es"}) {
    const std::string_view text = i18n::builtin_catalogue_text(tag);
    ASSERT_FALSE(text.empty()) << tag;
    std::size_t lines = 0, missing = 0;
    for (const auto& line : i18n::catalogue_lines_in_order(text)) {
      const std::string_view value = i18n::trim_unicode_white_space(line.raw_value);
      if (value.empty()) continue;
      ++lines;
      EXPECT_GT(ctx.text_width(value, body), 0.0f) << tag << " " << line.key;
      if (!ctx.has_glyphs(value, body)) {
        ++missing;
        ADD_FAILURE() << tag << " " << line.key << " has characters without a glyph: " << value;
        if (missing > 5) break;
      }
    }
    EXPECT_GT(lines, 1000u) << tag;
  }
  // A character outside every font is reported missing, and tried in one rebuild only.
  const auto generation = ctx.font_atlas_generation();
  EXPECT_FALSE(ctx.has_glyphs("\U0010FFFD", body));
  EXPECT_FALSE(ctx.has_glyphs("\U0010FFFD", body));
  EXPECT_EQ(ctx.font_atlas_generation(), generation + 1);
  EXPECT_FALSE(ctx.has_glyphs("\U0010FFFD", body));
  EXPECT_EQ(ctx.font_atlas_generation(), generation + 1) << "no rebuild for a character no font has";
}

TEST(UiTextTest, CharactersBeyondTheCataloguesAreAddedOnDemand) {
  Context ctx;
  ctx.set_fonts(install_ui_fonts());
  const FontId body = ctx.style().font(TextStyle::body);
  const std::string rare = "鬱";  // a kanji no catalogue uses
  EXPECT_FALSE(ctx.has_glyphs(rare, body));
  EXPECT_TRUE(ctx.has_glyphs(rare, body)) << "the atlas was rebuilt with it";
}

}  // namespace
}  // namespace tamsel::ui
