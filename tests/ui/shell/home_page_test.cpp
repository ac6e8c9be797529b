#include "ui/shell/home_page.h"

#include <gtest/gtest.h>

#include "ui/headless.h"

namespace tamsel::ui {
namespace {

using commands::AppCommand;
using commands::NewDocumentPayload;

// The page over the whole screen, driven headless.
struct HomePageHarness {
  HomeScreenView view;
  ThemePalette palette = default_theme_palette();
  ThumbnailMap thumbnails;
  std::vector<AppCommand> commands;
  std::optional<NewDocumentDialogRequest> dialog;
  bool no_other_dialog = true;
  Context ctx;
  HeadlessDriver drive;

  explicit HomePageHarness(HomeScreenView v, Vec2 screen = {1000.0f, 800.0f})
      : view(std::move(v)), drive(ctx, [this](Context& c) { c.background([this](Ui& ui) { run(ui); }); }, screen) {
    drive.step();
  }
  void run(Ui& ui) {
    HomePageContext page{view, palette, thumbnails, commands, dialog, no_other_dialog};
    show_home_page(ui, page);
  }
  const WidgetRecord* button(std::string_view label) const { return drive.log().find_by_label("button", label); }
  bool click_button(std::string_view label) {
    const WidgetRecord* r = button(label);
    return r && drive.click(r->id);
  }
};

HomeScreenView home_test_view() {
  HomeScreenView v;
  v.visible = true;
  return v;
}

TEST(HomePage, PresetRowsQueueTheirNewDocument) {
  HomeScreenView v = home_test_view();
  v.last_canvas = settings::LastCanvas{1234, 567, 150.0f};
  HomePageHarness h(v);
  struct Case {
    std::string_view label;
    std::uint32_t w, h;
    float dpi;
    std::uint8_t mode;
  };
  const Case cases[] = {{"Screen", 1920, 1080, 72, 0}, {"Square", 2048, 2048, 72, 0}, {"A4 print", 2480, 3508, 300, 0},
                        {"4K", 3840, 2160, 72, 0},     {"Vector", 2048, 2048, 72, 1}, {"Animation", 1920, 1080, 72, 2},
                        {"Last used", 1234, 567, 150, 0}};
  for (const Case& c : cases) {
    h.commands.clear();
    ASSERT_TRUE(h.click_button(c.label)) << c.label;
    ASSERT_EQ(h.commands.size(), 1u) << c.label;
    EXPECT_EQ(h.commands[0].code, kCodeNewDocument);
    NewDocumentPayload want;
    want.background = std::array<std::uint8_t, 4>{255, 255, 255, 255};
    want.width = c.w;
    want.height = c.h;
    want.dpi = c.dpi;
    want.flags = 0;
    want.workspace_mode = c.mode;
    EXPECT_EQ(h.commands[0].payload, commands::CommandPayload{want}) << c.label;
  }
  EXPECT_EQ(h.button("Last used")->value, "1234 \u00D7 567 px");
  EXPECT_EQ(h.button("A4 print")->value, "210 \u00D7 297 mm, 300 DPI");
  EXPECT_FALSE(h.dialog);
}

TEST(HomePage, NewCanvasAndMoreSizesOpenTheDialogWithoutACommand) {
  HomePageHarness h(home_test_view());
  EXPECT_EQ(h.button("Last used"), nullptr);  // no last size recorded
  ASSERT_TRUE(h.click_button("\uE3D4  New Canvas"));
  ASSERT_TRUE(h.dialog);
  NewDocumentDialogRequest want;
  want.width = 2048;
  want.height = 2048;
  want.dpi = 72.0f;
  want.field_u16 = 0xFFFF;
  want.field_u8 = 0xFF;
  EXPECT_EQ(*h.dialog, want);
  h.dialog.reset();
  const WidgetRecord* more = h.drive.log().find_by_label("label", "More sizes\u2026");
  ASSERT_NE(more, nullptr);
  const Id more_id = more->id;  // records do not outlive the next frame
  ASSERT_TRUE(h.drive.hover(more_id));
  EXPECT_EQ(h.drive.last_output().cursor_icon, CursorIcon::pointing_hand);
  ASSERT_TRUE(h.drive.click(more_id));
  EXPECT_EQ(h.dialog, want);
  EXPECT_TRUE(h.commands.empty());
}

TEST(HomePage, ActionRowsAndTheAnimationRefusal) {
  HomeScreenView v = home_test_view();
  v.books_allowed = false;
  HomePageHarness h(v);
  const WidgetRecord* book = h.button("New Book\u2026");
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->value, "disabled");
  const Id book_id = book->id;
  ASSERT_TRUE(h.drive.hover(book_id));
  EXPECT_NE(h.drive.last_output().cursor_icon, CursorIcon::pointing_hand);  // no pointing hand while disabled
  ASSERT_TRUE(h.click_button("New Book\u2026"));
  EXPECT_TRUE(h.commands.empty());
  ASSERT_TRUE(h.click_button("Open File\u2026"));
  EXPECT_EQ(h.commands, (std::vector<AppCommand>{{kCodeShowOpenDialog, commands::NoPayload{}}}));

  h.view.books_allowed = true;
  h.drive.step();
  h.commands.clear();
  ASSERT_TRUE(h.click_button("New Book\u2026"));
  EXPECT_EQ(h.commands, (std::vector<AppCommand>{{kCodeNewBookDialog, commands::NoPayload{}}}));
}

TEST(HomePage, BackToCanvasByButtonOrEscapeOnlyWithSomethingOpen) {
  HomePageHarness h(home_test_view());
  EXPECT_EQ(h.button("\uE4F6  Back to canvas"), nullptr);
  h.drive.press_key(Key::escape);
  EXPECT_TRUE(h.commands.empty());

  h.view.document_open = true;
  h.drive.step();
  const WidgetRecord* back = h.button("\uE4F6  Back to canvas");
  ASSERT_NE(back, nullptr);
  // The button stands 26 points from the right edge.
  EXPECT_NEAR(back->rect.max.x, 1000.0f - 26.0f, 0.5f);
  ASSERT_TRUE(h.drive.click(back->id));
  h.drive.press_key(Key::escape);
  EXPECT_EQ(h.commands, (std::vector<AppCommand>(2, AppCommand{kCodeToggleHomeScreen, commands::NoPayload{}})));

  // A pending dialog keeps Escape for itself.
  h.commands.clear();
  h.dialog = home_new_canvas_request();
  h.drive.press_key(Key::escape);
  h.dialog.reset();
  h.no_other_dialog = false;
  h.drive.press_key(Key::escape);
  EXPECT_TRUE(h.commands.empty());
}

TEST(HomePage, StartupCheckboxQueuesTheNewValue) {
  HomePageHarness h(home_test_view());
  const WidgetRecord* box = h.drive.log().find_by_label("checkbox", "Show Home Screen on Startup");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->value, "true");
  const Id box_id = box->id;
  ASSERT_TRUE(h.drive.click(box_id));
  EXPECT_EQ(h.commands, (std::vector<AppCommand>{{kCodeSetShowHomeOnStartup, false}}));
  // The box shows the stored setting in the next frame, not its own copy.
  h.drive.step();
  EXPECT_EQ(h.drive.log().find(box_id)->value, "true");
}

TEST(HomePage, IntroductionHidesAndLinksIntoTheManual) {
  HomeScreenView v = home_test_view();
  v.intro_visible = true;
  HomePageHarness h(v);
  h.drive.step();
  ASSERT_NE(h.drive.log().find_by_label("label", "New to Tamsel?"), nullptr);
  ASSERT_NE(h.drive.log().find_by_label("label", "Frame-by-frame cels on a timeline, with onion skin."), nullptr);
  ASSERT_TRUE(h.click_button("\uE4F6"));
  EXPECT_EQ(h.commands, (std::vector<AppCommand>{{kCodeDismissHomeIntro, commands::NoPayload{}}}));

  const WidgetRecord* how = h.button("How");  // the first row: Paint
  ASSERT_TRUE(how && h.drive.click(how->id));
  EXPECT_EQ(h.drive.last_output().open_urls,
            std::vector<std::string>{std::string(kManualBaseUrl) + "#getting-started"});

  const WidgetRecord* docs = h.drive.log().find_by_label("label", "Docs \uE5DE");
  ASSERT_TRUE(docs && h.drive.click(docs->id));
  EXPECT_EQ(h.drive.last_output().open_urls, std::vector<std::string>{std::string(kHomeDocsUrl)});

  h.view.intro_visible = false;
  h.drive.step();
  EXPECT_EQ(h.drive.log().find_by_label("label", "New to Tamsel?"), nullptr);
}

TEST(HomePage, RecentHeaderCountsWorks) {
  HomePageHarness h(home_test_view());
  EXPECT_NE(h.drive.log().find_by_label("label", "Works you open or save will appear here."), nullptr);
  HomeRecentView work;
  work.path = "/art/a.tamsel";
  work.name = "a";
  h.view.recent_works = {work};
  h.drive.step();
  EXPECT_NE(h.drive.log().find_by_label("label", "1 work"), nullptr);
  EXPECT_EQ(h.drive.log().find_by_label("label", "Works you open or save will appear here."), nullptr);
  work.path = "/art/b.tamsel";
  h.view.recent_works.push_back(work);
  h.drive.step();
  EXPECT_NE(h.drive.log().find_by_label("label", "2 works"), nullptr);
}

}  // namespace
}  // namespace tamsel::ui
