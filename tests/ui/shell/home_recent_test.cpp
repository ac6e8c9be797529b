#include "ui/shell/home_recent.h"

#include <gtest/gtest.h>

#include "settings/settings_codec.h"
#include "ui/headless.h"

namespace tamsel::ui {
namespace {

using commands::AppCommand;

HomeRecentView recent_work(std::string path, bool missing = false, bool book = false) {
  HomeRecentView w;
  w.path = path;
  w.name = home_display_name(w.path);
  w.thumbnail_key = home_thumbnail_key(w.path);
  w.time_text = "2 d ago";
  w.mode = "illustration";
  w.missing = missing;
  w.is_book = book;
  return w;
}

// The recent works alone, in a column of a given width.
struct RecentHarness {
  HomeScreenView view;
  float width;
  ThumbnailMap thumbnails;
  ThemePalette palette = default_theme_palette();
  std::vector<AppCommand> commands;
  Context ctx;
  HeadlessDriver drive;

  RecentHarness(std::vector<HomeRecentView> works, float w)
      : width(w), drive(ctx, [this](Context& c) { c.background([this](Ui& ui) { run(ui); }); }, {1200.0f, 900.0f}) {
    view.recent_works = std::move(works);
    drive.step();
  }
  void run(Ui& ui) { show_home_screen(ui, width, view, thumbnails, palette, commands); }
  const WidgetRecord* work(std::string_view name) const { return drive.log().find_by_label("button", name); }
};

TEST(RecentWorks, GridFromFiveHundredSixtyPoints) {
  const std::vector<HomeRecentView> works{recent_work("/a/one.tamsel"), recent_work("/a/two.tamsel")};
  RecentHarness list(works, 559.9f);
  EXPECT_FLOAT_EQ(list.work("one")->rect.height(), 52.0f);
  RecentHarness grid(works, 560.0f);
  EXPECT_FLOAT_EQ(grid.work("one")->rect.height(), 332.0f);  // the large card
  EXPECT_FLOAT_EQ(grid.work("two")->rect.height(), 158.0f);
  EXPECT_FLOAT_EQ(grid.work("two")->rect.min.x - grid.work("one")->rect.min.x, 384.0f);
}

TEST(RecentWorks, GridPlacesWorksBesideThenBelowTheLargeCard) {
  const HomeGridLayout at560 = home_grid_layout(560.0f, 5);
  EXPECT_EQ(at560.columns, 3u);
  EXPECT_EQ(at560.cells, (std::vector<HomeGridCell>{{0, 0}, {2, 0}, {2, 1}, {0, 2}, {1, 2}}));
  EXPECT_EQ(at560.rows, 3u);

  const HomeGridLayout at752 = home_grid_layout(752.0f, 6);
  EXPECT_EQ(at752.columns, 4u);
  EXPECT_EQ(at752.cells, (std::vector<HomeGridCell>{{0, 0}, {2, 0}, {3, 0}, {2, 1}, {3, 1}, {0, 2}}));

  const HomeGridLayout single = home_grid_layout(560.0f, 1);
  EXPECT_EQ(single.rows, 2u);  // 332 points tall
}

TEST(RecentWorks, ClicksOpenDocumentsAndBooks) {
  RecentHarness h({recent_work("/a/doc.tamsel"), recent_work("/a/Issue 3.final.tamselbook", false, true)}, 400.0f);
  ASSERT_TRUE(h.drive.click(h.work("doc")->id));
  ASSERT_TRUE(h.drive.click(h.work("Issue 3.final")->id));
  EXPECT_EQ(h.commands, (std::vector<AppCommand>{{kCodeOpenNativeDocument, std::filesystem::path("/a/doc.tamsel")},
                                                 {kCodeOpenBookProject,
                                                  std::filesystem::path("/a/Issue 3.final.tamselbook")}}));
}

TEST(RecentWorks, MissingWorkOffersOnlyRemovalAndItsFolder) {
  for (const float width : {400.0f, 600.0f}) {
    RecentHarness h({recent_work("/gone/lost.tamsel", true)}, width);
    const Id row = h.work("lost")->id;
    EXPECT_EQ(h.work("lost")->value, "missing");
    ASSERT_TRUE(h.drive.hover(row));
    EXPECT_NE(h.drive.last_output().cursor_icon, CursorIcon::pointing_hand);
    ASSERT_TRUE(h.drive.click(row));
    EXPECT_TRUE(h.commands.empty()) << width;

    // The context menu has no Open entry.
    ASSERT_TRUE(h.drive.click(row, PointerButton::secondary));
    h.drive.step();
    EXPECT_EQ(h.work("\uE256  Open"), nullptr);
    const WidgetRecord* reveal = h.work("\uE24A  Show in Explorer");
    ASSERT_TRUE(reveal && h.drive.click(reveal->id));
    EXPECT_EQ(h.commands,
              (std::vector<AppCommand>{{kCodeShowInFileManager, std::filesystem::path("/gone/lost.tamsel")}}));

    h.commands.clear();
    const WidgetRecord* remove = h.work("Remove from Recent");
    ASSERT_TRUE(remove && h.drive.click(remove->id));
    EXPECT_EQ(h.commands,
              (std::vector<AppCommand>{{kCodeForgetRecentWork, std::filesystem::path("/gone/lost.tamsel")}}));
  }
}

TEST(RecentWorks, ContextMenuOpensAndForgetsAWorkThatIsThere) {
  RecentHarness h({recent_work("/a/doc.tamsel")}, 400.0f);
  EXPECT_EQ(h.work("Remove from Recent"), nullptr);  // no remove button for a present work
  ASSERT_TRUE(h.drive.click(h.work("doc")->id, PointerButton::secondary));
  h.drive.step();
  const WidgetRecord* open = h.work("\uE256  Open");
  ASSERT_TRUE(open && h.drive.click(open->id));
  EXPECT_EQ(h.commands, (std::vector<AppCommand>{{kCodeOpenNativeDocument, std::filesystem::path("/a/doc.tamsel")}}));
  // A chosen entry closes the menu.
  h.drive.step();
  EXPECT_EQ(h.work("\uE256  Open"), nullptr);
}

TEST(RecentWorks, KindOfAWork) {
  struct Case {
    std::optional<std::string> mode;
    bool book;
    std::string_view glyph, label;
  };
  const Case cases[] = {{"vector", true, "\uE0E2", "Book"},         {std::nullopt, false, "\uE230", "Document"},
                        {"illustration", false, "\uE6F0", "Illustration"}, {"animation", false, "\uE792", "Animation"},
                        {"vector", false, "\uEB00", "Vector"},      {"comic", false, "\uE230", "Document"}};
  for (const Case& c : cases) {
    HomeRecentView w;
    w.mode = c.mode;
    w.is_book = c.book;
    EXPECT_EQ(home_work_kind(w).glyph, c.glyph);
    EXPECT_EQ(home_work_kind(w).label, c.label);
  }
}

TEST(RecentWorks, ThumbnailsFitCentredInsideTheirWell) {
  const Rect well{{0, 0}, {66, 46}};
  EXPECT_EQ(home_fit_thumbnail(well, {128, 64}), (Rect{{1, 7}, {65, 39}}));
  EXPECT_EQ(home_fit_thumbnail(well, {0, 64}), well.shrink(1.0f));
}

TEST(RecentWorksView, EntriesBecomeViewsAndSurviveASettingsRoundTrip) {
  settings::Settings s;
  s.home_recent = {{"/art/Sketch.v2.tamsel", settings::RecentKind::document, 1000, "0123456789abcdef.png", "vector", 10,
                    20},
                   {"/art/Comic.tamselbook", settings::RecentKind::book, 0, std::nullopt, std::nullopt, 0, 0}};
  const Result<std::string> text = settings::encode_settings(s);
  ASSERT_TRUE(text.ok());
  const Result<settings::Settings> read = settings::read_settings_text(*text);
  ASSERT_TRUE(read.ok());

  const std::uint64_t now = 1000 + 3 * 86400 + 5;
  HomeInputs in;
  in.rows = {home_recent_view_of(read->home_recent[0], now, false), home_recent_view_of(read->home_recent[1], now, true)};
  in.last_canvas = settings::LastCanvas{800, 600, 96.0f};
  const HomeScreenView v = home_screen_view_from(in, true);
  ASSERT_EQ(v.recent_works.size(), 2u);
  EXPECT_EQ(v.recent_works[0].name, "Sketch.v2");
  EXPECT_EQ(v.recent_works[0].time_text, "3 d ago");
  EXPECT_EQ(v.recent_works[0].mode, "vector");
  EXPECT_EQ(v.recent_works[0].thumb, "0123456789abcdef.png");
  EXPECT_FALSE(v.recent_works[0].missing);
  EXPECT_EQ(v.recent_works[1].name, "Comic");
  EXPECT_TRUE(v.recent_works[1].is_book);
  EXPECT_TRUE(v.recent_works[1].missing);
  EXPECT_EQ(v.recent_works[1].time_text, "");  // no time recorded
  EXPECT_NE(v.recent_works[0].thumbnail_key, v.recent_works[1].thumbnail_key);
  EXPECT_EQ(v.last_canvas, in.last_canvas);
  // While the home screen is hidden no list is shown.
  EXPECT_TRUE(home_screen_view_from(in, false).recent_works.empty());
}

// Each boundary of the age table, from both sides where the text changes.
TEST(RecentWorksView, TimeTexts) {
  const std::uint64_t opened = 1'000'000'000;
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "Just now"},          {119, "Just now"},         {120, "2 min ago"},        {3'599, "59 min ago"},
      {3'600, "1 h ago"},       {86'399, "23 h ago"},      {86'400, "Yesterday"},     {172'799, "Yesterday"},
      {172'800, "2 d ago"},     {604'799, "6 d ago"},      {604'800, "1 w ago"},      {2'591'999, "4 w ago"},
      {2'592'000, "1 mo ago"},  {31'535'999, "12 mo ago"}, {31'536'000, "1 y ago"},   {100'000'000, "3 y ago"},
  };
  for (const auto& [age, text] : cases) EXPECT_EQ(home_time_text(opened, opened + age), text) << age;
  EXPECT_EQ(home_time_text(0, opened), "") << "never recorded";
  EXPECT_EQ(home_time_text(opened + 500, opened), "Just now") << "a time ahead of the clock counts as age 0";
  EXPECT_EQ(home_time_text(opened, 0), "Just now") << "a clock before 1970 reads as 0";
}

TEST(RecentWorksView, DisplayNamesDropOnlyTheLastExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"/art/cat.tamsel", "cat"},   {"/x/archive.tar.gz", "archive.tar"}, {".hidden", ".hidden"},
      {"/x/..", ".."},              {"/x/bad\xff.tamsel", "bad\uFFFD"}, {"/art/", "/art/"},
      {"/art/Cat.tamsel", "Cat"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(home_display_name(path), name) << path;
  EXPECT_NE(home_thumbnail_key("/art/cat.tamsel"), home_thumbnail_key("/art/Cat.tamsel"))
      << "the key follows the exact path text";
  // FNV-1a 64 of the path's bytes: the empty text is the offset basis, "a" a known value.
  EXPECT_EQ(home_thumbnail_key(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(home_thumbnail_key("a"), 0xaf63dc4c8601ec8cull);
}

}  // namespace
}  // namespace tamsel::ui
