// The built-in catalogues as compiled into the program: every language holds
// the English keys, in the English order and layout, with the same
// placeholders, and parses without a rejected line.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "i18n/builtin_catalogues.h"
#include "i18n/catalogue.h"
#include "i18n/keys.h"
#include "i18n/language.h"

namespace tamsel::i18n {
namespace {

constexpr std::size_t kKeysPerCatalogue = 1511;

constexpr std::string_view kEscapedKeys[] = {
    "menu.value_remove_this_saved_channel_undoable",
    "menu.tamsel_writes_a_report_here_when_f536",
    "menu.apply_this_saved_workspace",
    "menu.shortcuts_help",
};

bool is_escaped_key(std::string_view key) {
  for (std::string_view k : kEscapedKeys) {
    if (k == key) return true;
  }
  return false;
}

// Placeholder names as `translate_with_args` reads them: "{" up to the next "}".
std::multiset<std::string> placeholders(std::string_view text) {
  std::multiset<std::string> names;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    names.emplace(text.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  return names;
}

std::set<std::string> as_set(const std::multiset<std::string>& names) { return {names.begin(), names.end()}; }

class CatalogueParity : public testing::TestWithParam<std::string_view> {};

TEST_P(CatalogueParity, SameKeysOrderLayoutAndPlaceholdersAsEnglish) {
  const std::string_view english_text = builtin_catalogue_text("en-US");
  const std::string_view text = builtin_catalogue_text(GetParam());
  ASSERT_FALSE(text.empty()) << "catalogue " << GetParam() << " is missing from src/i18n/catalogues";

  const auto parse = parse_translation_catalogue(text);
  EXPECT_TRUE(parse.rejected_lines.empty()) << "first rejected line " << parse.rejected_lines.front();
  EXPECT_EQ(parse.catalogue.size(), kKeysPerCatalogue);

  const auto english = catalogue_lines_in_order(english_text);
  const auto lines = catalogue_lines_in_order(text);
  ASSERT_EQ(lines.size(), english.size()) << "one line per key, no duplicates";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].key, english[i].key) << "key order differs at entry " << i;
    EXPECT_EQ(lines[i].line_number, english[i].line_number)
        << lines[i].key << ": blocks must be laid out as in English";
  }

  // No comment lines: every non-blank line is a key line.
  std::size_t non_blank = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) lf = text.size();
    if (!trim_unicode_white_space(text.substr(pos, lf - pos)).empty()) ++non_blank;
    pos = lf + 1;
  }
  EXPECT_EQ(non_blank, lines.size());

  const auto english_parse = parse_translation_catalogue(english_text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view key = lines[i].key;
    const std::string_view* value = parse.catalogue.find(key);
    const std::string_view* english_value = english_parse.catalogue.find(key);
    ASSERT_NE(value, nullptr);
    ASSERT_NE(english_value, nullptr);
    EXPECT_EQ(as_set(placeholders(*value)), as_set(placeholders(*english_value))) << key;
    EXPECT_FALSE(value->empty()) << key << " has an empty text";
    // Only the four line-break texts use escapes, and they unescape fully.
    const bool escaped = lines[i].raw_value.find('\\') != std::string_view::npos;
    EXPECT_EQ(escaped, is_escaped_key(key)) << key;
    if (is_escaped_key(key)) {
      EXPECT_NE(value->find('\n'), std::string_view::npos) << key;
      EXPECT_EQ(value->find('\\'), std::string_view::npos) << key;
    }
  }

  // The two unit suffixes keep their leading space.
  for (std::string_view key : {key::menu_px_wide_suffix, key::tooloptions_px}) {
    const std::string_view* value = parse.catalogue.find(key);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(!value->empty() && value->front() == ' ') << key;
  }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, CatalogueParity,
                         testing::Values(std::string_view("en-US"), std::string_view("de"),
                                         std::string_view("ja"), std::string_view("fr"),
                                         std::string_view("es")),
                         [](const testing::TestParamInfo<std::string_view>& info) {
                           std::string name(info.param);
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(CatalogueKeys, GeneratedKeysMatchTheEnglishCatalogue) {
  EXPECT_EQ(kCatalogueKeyCount, kKeysPerCatalogue);
  const auto& english = fallback_catalogue();
  EXPECT_EQ(english.size(), kKeysPerCatalogue);
  for (std::string_view key : kCatalogueKeys) EXPECT_NE(english.find(key), nullptr) << key;
  EXPECT_EQ(kCatalogueKeys.front(), key::tool_push);
}

TEST(CatalogueKeys, AreaCounts) {
  const struct {
    std::string_view prefix;
    std::size_t count;
  } areas[] = {{"tool.", 159},   {"mode.", 6},        {"cmd.", 175},   {"menu.", 409},   {"tooloptions.", 233},
               {"toolstrip.", 12}, {"layers.", 164}, {"param.", 280}, {"common.", 11}, {"layer_effects.", 13},
               {"panel.", 23},    {"shell.", 25},      {"document.", 1}};
  std::size_t total = 0;
  for (const auto& area : areas) {
    std::size_t n = 0;
    for (std::string_view key : kCatalogueKeys) n += key.starts_with(area.prefix) ? 1 : 0;
    EXPECT_EQ(n, area.count) << area.prefix;
    total += n;
  }
  EXPECT_EQ(total, kKeysPerCatalogue);
}

TEST(CatalogueKeys, EnglishTextsThatOtherTextsDependOn) {
  const auto& english = fallback_catalogue();
  const struct {
    std::string_view key;
    std::string_view text;
  } rows[] = {
      {key::tool_Smudge_label, "Blend"},
      {key::tool_Brush_shortcut, "Tool: Brush"},
      {key::tool_Smudge_shortcut, "Tool: Blend"},
      {key::cmd_reason_no_doc, "Open or create a document first"},
      {key::menu_px_wide_suffix, " px wide"},
      {key::menu_px_wide, "{w} px wide"},
      {key::menu_apply_this_saved_workspace, "{name}\n\nApply this saved workspace"},
      {key::tooloptions_fill_connected_pixels_only_off_every_1d45,
       "Fill connected pixels only; off = every matching color on the layer"},
      {key::common_no_shortcut, "no shortcut"},
      {key::param_BrushSmoothing_word, "Stabilizer"},
  };
  for (const auto& row : rows) {
    const std::string_view* value = english.find(row.key);
    ASSERT_NE(value, nullptr) << row.key;
    EXPECT_EQ(*value, row.text) << row.key;
  }
  const std::string_view* help = english.find(key::menu_shortcuts_help);
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->starts_with("Shortcuts:\n  "));
  EXPECT_EQ(placeholders(*help).count("m"), 8u);
}

}  // namespace
}  // namespace tamsel::i18n
