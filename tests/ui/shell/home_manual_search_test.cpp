#include "ui/shell/home_manual_search.h"

#include <gtest/gtest.h>

#include "ui/headless.h"
#include "ui/shell/home_page.h"

namespace tamsel::ui {
namespace {

TEST(ManualSearchResults, ChoosingAResultOpensItsSectionAndEmptiesTheSearch) {
  const std::vector<ManualSection> matches{{"Layers", "layers folders", "layers"},
                                           {"Brushes", "brush engine", "brushes"}};
  const Id field = Id::from_name("manual_search_field");
  Context ctx;
  ctx.memory().insert(field, std::string("bru"));
  HeadlessDriver drive(ctx, [&](Context& c) {
    c.background([&](Ui& ui) { show_manual_search_results(ui, matches, field); });
  });
  drive.step();
  ASSERT_NE(drive.log().find_by_label("button", "Layers"), nullptr);
  for (int twice = 0; twice < 2; ++twice) {
    const WidgetRecord* brushes = drive.log().find_by_label("button", "Brushes");
    ASSERT_TRUE(brushes && drive.click(brushes->id));
    // The same result chosen twice opens two tabs.
    EXPECT_EQ(drive.last_output().open_urls, std::vector<std::string>{std::string(kManualBaseUrl) + "#brushes"});
    // The other results are still drawn in that frame.
    EXPECT_NE(drive.log().find_by_label("button", "Layers"), nullptr);
  }
  ASSERT_NE(ctx.memory().get<std::string>(field), nullptr);
  EXPECT_EQ(*ctx.memory().get<std::string>(field), "");
}

}  // namespace
}  // namespace tamsel::ui
