// The command palette's search scores and listing order, and Quick Access,
// over a small catalogue.

#include "app/command_palette_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamsel::app {
namespace {

using commands::CommandCatalogEntry;
using commands::CommandCatalogView;

// Categories: 0 File, 1 Edit, 3 View, 7 Path, 8 Tools.
const std::vector<CommandCatalogEntry> kPaletteFixture = {
    {"eraser", "Eraser", "rub", 8, {}, {}},
    {"zoom_in", "Zoom In", "magnify larger", 3, {}, {}},
    {"save", "Save", "write disk", 0, {}, {}},
    {"save_as", "Save As", "write copy", 0, {}, {}},
    {"brush", "Brush", "paint", 8, {}, {}},
    {"join_paths", "Join Paths", "connect anchors", 7, {}, {}},
    {"undo", "Undo", "revert", 1, {}, {}},
    {"select_all", "Select All", "everything", 1, {}, {}},
};

CommandCatalogView palette_fixture_view() {
  CommandCatalogView v;
  v.entries = kPaletteFixture;
  v.shortcut_label = [](const CommandCatalogEntry& e) -> std::optional<std::string> {
    if (e.id == "save") return "Ctrl+S";
    return std::nullopt;
  };
  v.unavailable_reason = [](const CommandCatalogEntry& e) -> std::optional<std::string> {
    if (e.id == "undo") return "Nothing to undo";
    return std::nullopt;
  };
  return v;
}

std::vector<std::string> palette_ids(const std::vector<commands::CommandPaletteRow>& rows) {
  std::vector<std::string> ids;
  for (const auto& r : rows) ids.push_back(r.id);
  return ids;
}

TEST(PaletteScore, EachWordTakesTheFirstRuleThatHolds) {
  struct Case {
    const char* query;
    const char* name;
    const char* keywords;
    std::optional<std::int32_t> score;
  };
  const Case cases[] = {
      {"save", "Save As", "", 1000 - 7},                  // at the start of the name
      {"as", "Save As", "", 995 - 7},                     // at byte 5
      {"copy", "Save As", "write copy", 300 - 7},         // in the keywords only
      {"sa", "Save As", "", 1000 - 7},                    // a substring is still a substring
      {"svs", "Save As", "", 120 - 7},                    // scattered in the name
      {"wcp", "Save As", "write copy", 60 - 7},           // scattered over name and keywords
      {"save xyz", "Save As", "write copy", std::nullopt},  // one word matching nothing empties the entry
      {"save copy", "Save As", "write copy", 1000 + 300 - 7},
      {"\xC3\xBC", "\xC3\x9C" "ber", "", 1000 - 5},       // "ü" finds "Über" (name lower-cased to 5 bytes)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(palette_match_score(prepare_palette_query(c.query), c.name, c.keywords), c.score) << c.query;
  }
  // A multi-byte character never matches across the bytes of others.
  EXPECT_EQ(palette_match_score("\xC3\xA9", "\xC3\xA0\xC2\xA9", ""), std::nullopt);
}

TEST(PaletteList, SearchRanksByScoreAndKeepsCatalogueOrderForTies) {
  const CommandCatalogView v = palette_fixture_view();
  const auto rows = build_command_palette_list(v, true, "  SAVE ", {"save_as"}, {});
  ASSERT_TRUE(rows);
  // "Save" 1000-4, "Save As" 1000-7, and "Select All" 60-10 for s-a-v-e
  // scattered over its name and its keywords "everything".
  EXPECT_EQ(palette_ids(*rows), (std::vector<std::string>{"save", "save_as", "select_all"}));
  EXPECT_EQ((*rows)[0].shortcut_label, "Ctrl+S");
  EXPECT_EQ((*rows)[0].section_label, "File");
  EXPECT_FALSE((*rows)[0].starred);
  EXPECT_TRUE((*rows)[1].starred);
  EXPECT_EQ(build_command_palette_list(v, true, "save", {"save_as"}, {}), rows)
      << "capitals and blanks around the query change nothing";

  // Equal scores keep catalogue order.
  const std::vector<CommandCatalogEntry> ties = {
      {"fill_layer", "Fill Layer", "", 4, {}, {}}, {"fill", "Fill", "", 0, {}, {}}, {"fill_layer_2", "Fill Layer", "", 4, {}, {}}};
  CommandCatalogView tie_view;
  tie_view.entries = ties;
  const auto tie_rows = build_command_palette_list(tie_view, true, "fill", {}, {});
  ASSERT_TRUE(tie_rows);
  EXPECT_EQ(palette_ids(*tie_rows), (std::vector<std::string>{"fill", "fill_layer", "fill_layer_2"}));
}

TEST(PaletteList, ListingPutsFavouritesAndRecentsFirstThenCategoriesByRank) {
  const CommandCatalogView v = palette_fixture_view();
  const std::vector<std::string> favorites = {"undo", "gone_command", "undo"};
  const std::vector<std::string> recents = {"undo", "brush", "save"};
  for (const char* query : {"", " \t\xE3\x80\x80"}) {  // blanks only (ideographic space too) list
    const auto rows = build_command_palette_list(v, true, query, favorites, recents);
    ASSERT_TRUE(rows);
    EXPECT_EQ(palette_ids(*rows), (std::vector<std::string>{"undo", "brush", "save", "save_as", "select_all",
                                                            "join_paths", "zoom_in", "eraser"}))
        << "View after Path, before Tools; each id once";
    EXPECT_EQ((*rows)[0].section_label, kPaletteFavoritesSection);
    EXPECT_EQ((*rows)[0].unavailable_reason, "Nothing to undo");
    EXPECT_EQ((*rows)[1].section_label, kPaletteRecentSection);
    EXPECT_EQ((*rows)[2].section_label, kPaletteRecentSection);
    EXPECT_EQ((*rows)[3].section_label, "File");
    EXPECT_EQ((*rows)[6].section_label, "View");
  }
}

TEST(PaletteList, ClosedPaletteHasNoRowsButQuickAccessStillLists) {
  const CommandCatalogView v = palette_fixture_view();
  const std::vector<std::string> favorites = {"undo", "gone_command", "undo", "save"};
  EXPECT_EQ(build_command_palette_list(v, false, "save", favorites, {}), std::nullopt);
  const auto quick = build_quick_access_list(v, favorites);
  ASSERT_EQ(quick.size(), 3u) << "unknown ids skipped, repeats kept";
  EXPECT_EQ(quick[0].id, "undo");
  EXPECT_EQ(quick[0].unavailable_reason, "Nothing to undo");
  EXPECT_EQ(quick[1].id, "undo");
  EXPECT_EQ(quick[2].name, "Save");
  EXPECT_TRUE(build_quick_access_list(CommandCatalogView{}, favorites).empty());
}

}  // namespace
}  // namespace tamsel::app
