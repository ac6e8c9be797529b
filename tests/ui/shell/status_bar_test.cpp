#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/headless.h"
#include "ui/shell/dock_commands.h"
#include "ui/shell/status_bar.h"

namespace tamsel::ui {
namespace {

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in_.commands = &commands_;
    in_.tool_label = "Brush";
    in_.canvas_width = 4000;
    in_.canvas_height = 3000;
    drive_ = std::make_unique<HeadlessDriver>(
        ctx_, [this](Context& c) { c.background([this](Ui& ui) { show_status_bar_host(ui, palette_, in_); }); },
        Vec2{1400, 300});
    drive_->step();
  }
  const WidgetRecord* labelled(std::string_view kind, std::string_view text) {
    return drive_->log().find_by_label(kind, text);
  }
  const WidgetRecord* readout_button() {
    for (const WidgetRecord& r : drive_->log().records()) {
      if (r.kind == "button" && r.label.ends_with("\uE13C")) return &r;
    }
    return nullptr;
  }

  Context ctx_;
  ThemePalette palette_ = default_theme_palette();
  StatusBarInputs in_;
  std::vector<commands::AppCommand> commands_;
  std::unique_ptr<HeadlessDriver> drive_;
};

TEST_F(StatusBarTest, TheReadoutShowsTheChosenValueWithoutDigitGroupingAndCutsLongLayerNames) {
  ASSERT_NE(readout_button(), nullptr);
  EXPECT_EQ(readout_button()->label, "\uED6E  4000 \u00D7 3000 px  \uE13C");

  in_.readout = settings::StatusReadout::None;
  drive_->step();
  EXPECT_EQ(readout_button()->label, "\uE13C");

  in_.readout = settings::StatusReadout::Layer;
  in_.layer_count = 12;
  in_.active_layer_name = std::string(80, 'W');
  drive_->step();
  ctx_.run(RawInput{}, [&](Context& c) {
    c.background([&](Ui& ui) {
      const StatusReadoutText t = status_readout_text(ui, in_);
      EXPECT_TRUE(t.cut);
      EXPECT_TRUE(t.text.starts_with("\uE464  12 layers (active: W"));
      EXPECT_TRUE(t.text.ends_with("\u2026)"));
      EXPECT_EQ(t.hover, in_.active_layer_name + "\n\nClick to choose the status readout");
      in_.active_layer_name = "Ink";
      const StatusReadoutText short_name = status_readout_text(ui, in_);
      EXPECT_FALSE(short_name.cut);
      EXPECT_EQ(short_name.hover, "Click to choose the status readout");
    });
  });
}

TEST_F(StatusBarTest, TheReadoutMenuQueuesOnlyAChangedChoice) {
  ASSERT_TRUE(drive_->click(readout_button()->id));
  drive_->step();
  const WidgetRecord* current = labelled("selectable", "Dimensions");
  ASSERT_NE(current, nullptr);
  ASSERT_TRUE(drive_->click(current->id));
  EXPECT_TRUE(commands_.empty()) << "the current choice queues nothing";
  drive_->step();
  EXPECT_EQ(labelled("selectable", "Layer"), nullptr) << "any pick closes the menu";

  ASSERT_TRUE(drive_->click(readout_button()->id));
  drive_->step();
  ASSERT_NE(labelled("selectable", "None"), nullptr);
  ASSERT_TRUE(drive_->click(labelled("selectable", "None")->id));
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], make_index_command(kCodeSetStatusReadout, 2));
}

TEST_F(StatusBarTest, ProgressNoticesAndUpdateStatesShowOnlyWhenTheyApply) {
  in_.save_running = in_.export_running = true;
  in_.notice = StatusNotice{"Layer locked", "Unlock it first.", 1};
  in_.update = UpdateState::checking;
  drive_->step();
  EXPECT_NE(labelled("label", "\uEAF0  Exporting\u2026"), nullptr);
  EXPECT_EQ(labelled("label", "\uE248  Saving\u2026"), nullptr);
  EXPECT_NE(labelled("label", "\uE4E0  Layer locked"), nullptr) << "a warning";
  EXPECT_NE(labelled("label", "\uE036  Updating\u2026"), nullptr);
  EXPECT_EQ(labelled("button", "\uE036  Updating\u2026"), nullptr) << "not clickable";

  for (UpdateState quiet : {UpdateState::idle, UpdateState::up_to_date, UpdateState::failed}) {
    in_.update = quiet;
    drive_->step();
    for (const WidgetRecord& r : drive_->log().records()) EXPECT_EQ(r.label.find("\uE036"), std::string::npos);
  }
  in_.update = UpdateState::ready;
  drive_->step();
  const WidgetRecord* pill = labelled("button", "\uE036  Update ready");
  ASSERT_NE(pill, nullptr);
  ASSERT_TRUE(drive_->click(pill->id));
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0].code, kCodeOpenUpdateWindow);
}

TEST(StatusNavigation, TheFullestLayoutThatFitsIsChosenAndItsSlidersGrowUpTo110Points) {
  // Each shown control adds 40 points to a 150-point bare bar.
  auto measure = [](const NavigationBarLayout& l) {
    return 150.0f + 40.0f * (l.show_rotation + l.show_fit + l.show_actual_size + l.show_rotate_step +
                             l.show_reset_rotation);
  };
  EXPECT_FALSE(fit_navigation_bar(149.0f, measure)) << "no bar when even the barest does not fit";
  auto bare = fit_navigation_bar(160.0f, measure);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->layout.show_rotation);
  EXPECT_FLOAT_EQ(bare->layout.slider_width, 66.0f);
  EXPECT_FLOAT_EQ(bare->total_width, 160.0f);
  auto mid = fit_navigation_bar(275.0f, measure);
  ASSERT_TRUE(mid);
  EXPECT_EQ(mid->layout, (NavigationBarLayout{mid->layout.slider_width, true, true, false, true, false}));
  EXPECT_FLOAT_EQ(mid->layout.slider_width, 58.5f) << "two controls share the rest";
  auto wide = fit_navigation_bar(5000.0f, measure);
  ASSERT_TRUE(wide);
  EXPECT_TRUE(wide->layout.show_reset_rotation);
  EXPECT_FLOAT_EQ(wide->layout.slider_width, 110.0f);
  EXPECT_FLOAT_EQ(wide->total_width, 350.0f + 2.0f * 54.0f);

  for (float odd : {0.0f, -5.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    EXPECT_FLOAT_EQ(navigation_bar_centre(odd, 100.0f, 900.0f), 500.0f) << odd;
  }
  EXPECT_FLOAT_EQ(navigation_bar_centre(320.0f, 100.0f, 900.0f), 320.0f);
}

}  // namespace
}  // namespace tamsel::ui
