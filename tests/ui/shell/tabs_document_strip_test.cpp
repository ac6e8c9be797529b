#include <gtest/gtest.h>

#include "ui/headless.h"
#include "ui/shell/dock_commands.h"
#include "ui/shell/tabs_document_strip.h"

namespace tamsel::ui {
namespace {

TEST(DocumentTabs, ClicksQueueSwitchAndCloseAndDirtyTabsSayTheyAreUnsaved) {
  Context ctx;
  std::vector<commands::AppCommand> commands;
  DocumentTabStripInputs in{{{"Sketch", true}, {"Inks", false}, {"Colours", false}},
                            1,
                            default_theme_palette().on_accent,
                            default_theme_palette().separator,
                            &commands};
  Id tab0, tab1, close1;
  HeadlessDriver drive(ctx, [&](Context& c) {
    c.background([&](Ui& ui) {
      tab0 = document_tab_id(ui, 0);
      tab1 = document_tab_id(ui, 1);
      close1 = document_tab_close_id(ui, 1);
      show_document_tabs(ui, in);
    });
  });
  drive.step();
  ASSERT_NE(drive.find(tab0), nullptr);
  EXPECT_EQ(drive.find(tab0)->label, "Sketch \u2022");
  EXPECT_EQ(document_tab_label({"Sketch", false}), "Sketch");

  ASSERT_TRUE(drive.click(tab1));
  EXPECT_TRUE(commands.empty()) << "the active tab";
  ASSERT_TRUE(drive.click(close1));
  ASSERT_TRUE(drive.click(tab0));
  EXPECT_EQ(commands, (std::vector<commands::AppCommand>{make_index_command(kCodeCloseDocumentTab, 1),
                                                         make_index_command(kCodeSwitchDocumentTab, 0)}));

  auto dividers = [&] {
    int n = 0;
    for (const WidgetRecord& r : drive.log().records()) n += r.kind == "divider" && r.rect.width() == 1.0f;
    return n;
  };
  EXPECT_EQ(dividers(), 2);
  in.tabs.resize(1);
  drive.step();
  EXPECT_EQ(dividers(), 0);
  in.tabs.clear();
  drive.step();
  EXPECT_EQ(drive.find(tab0), nullptr);
}

}  // namespace
}  // namespace tamsel::ui
