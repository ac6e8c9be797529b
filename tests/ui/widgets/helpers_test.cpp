#include <gtest/gtest.h>

#include <cmath>

#include "common/utf.h"
#include "ui/headless.h"
#include "ui/widgets/helpers.h"
#include "ui/widgets/widget_test_driver.h"

namespace tamsel::ui {
namespace {

// Every character (the ellipsis too) is 10 points wide.
float ten_per_character(std::string_view t) {
  std::size_t n = 0;
  for (char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return 10.0f * static_cast<float>(n);
}

TEST(ElideTest, CutsOnCharacterBoundariesWithTheFewestMeasurements) {
  struct Case {
    const char* text;
    float width;
    const char* expect;
    bool cut;
  };
  const Case cases[] = {
      {"", 10.0f, "", false},
      {"", 0.0f, "", false},
      {"abc", 0.0f, "", true},
      {"abc", 5.0f, "", true},          // narrower than the ellipsis
      {"abc", 15.0f, "\u2026", true},   // room for the ellipsis alone
      {"abc", 30.0f, "abc", false},     // exactly as wide fits
      {"abcdef", 30.0f, "ab\u2026", true},
      {"日本語テキスト", 45.0f, "日本語\u2026", true},
  };
  for (const auto& c : cases) {
    int measured = 0;
    const auto r = elide_text_with(
        [&](std::string_view t) {
          ++measured;
          return ten_per_character(t);
        },
        c.text, c.width);
    EXPECT_EQ(r.text, c.expect) << c.text << " @ " << c.width;
    EXPECT_EQ(r.cut, c.cut) << c.text << " @ " << c.width;
    EXPECT_TRUE(is_valid_utf8(r.text));
    const double n = static_cast<double>(ten_per_character(c.text) / 10.0f);
    EXPECT_LE(measured, 2 + static_cast<int>(std::ceil(std::log2(n + 1.0)))) << c.text;
  }
}

TEST(ThousandsTest, GroupsOfThreeFromTheRight) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"},
      {18446744073709551615ull, "18,446,744,073,709,551,615"}};
  for (const auto& [v, s] : cases) EXPECT_EQ(format_with_thousands_separators(v), s);
}

class DialogRowTest : public ::testing::Test {
 protected:
  // Runs the row inside a window `width` points wide.
  void run(float width, DialogButtons buttons) {
    buttons_ = std::move(buttons);
    width_ = width;
    drive_ = std::make_unique<HeadlessDriver>(ctx_, [this](Context& c) {
      c.background([this](Ui& root) {
        Ui area = root.child_ui(Rect::from_min_size({20.0f, 20.0f}, {width_, 200.0f}), Layout::top_down());
        const DialogButtonChoice ch = show_dialog_buttons(area, buttons_);
        if (ch.kind != DialogButtonChoice::Kind::nothing) choices_.push_back(ch);
      });
    });
    apply_theme_palette_to_style(default_theme_palette(), ctx_);
    drive_->steps(2);
  }
  const WidgetRecord* button(const char* name) const { return drive_->find(kRoot.with(name)); }
  const WidgetRecord* extra(std::uint64_t i) const {
    return drive_->find(kRoot.with(kDialogExtraId).with(std::to_string(i)));
  }

  const Id kRoot = Id::from_name("background");
  Context ctx_;
  DialogButtons buttons_;
  float width_ = 0.0f;
  std::vector<DialogButtonChoice> choices_;
  std::unique_ptr<HeadlessDriver> drive_;
};

TEST_F(DialogRowTest, WideRowReadsExtrasThenCancelThenPrimaryAtTheRightEdge) {
  DialogButtons b;
  b.primary_label = "Save";
  b.cancel_label = "Cancel";
  b.extra_labels = {"Don't save", "Help"};
  b.extra_enabled = {false};  // shorter than the labels: "Help" stays enabled
  run(500.0f, b);
  const auto *primary = button(kDialogPrimaryId), *cancel = button(kDialogCancelId);
  ASSERT_TRUE(primary && cancel && extra(0) && extra(1));
  EXPECT_NEAR(primary->rect.max.x, 520.0f, 0.5f);
  EXPECT_LT(cancel->rect.max.x, primary->rect.min.x);
  EXPECT_LT(extra(1)->rect.max.x, cancel->rect.min.x);
  EXPECT_LT(extra(0)->rect.max.x, extra(1)->rect.min.x);
  EXPECT_FLOAT_EQ(primary->rect.min.y, cancel->rect.min.y);
  EXPECT_FALSE(extra(0)->enabled);
  EXPECT_TRUE(extra(1)->enabled);

  ASSERT_TRUE(drive_->click(kRoot.with(kDialogCancelId)));
  ASSERT_TRUE(drive_->click(kRoot.with(kDialogExtraId).with("1")));
  ASSERT_TRUE(drive_->click(kRoot.with(kDialogExtraId).with("0")));
  ASSERT_TRUE(drive_->click(kRoot.with(kDialogPrimaryId)));
  const std::vector<DialogButtonChoice> expect = {{DialogButtonChoice::Kind::cancel, 0},
                                                  {DialogButtonChoice::Kind::extra, 1},
                                                  {DialogButtonChoice::Kind::primary, 0}};
  EXPECT_EQ(choices_, expect);
}

TEST_F(DialogRowTest, NarrowRowStacksRightAlignedWithPrimaryOnTop) {
  DialogButtons b;
  b.primary_label = "Export all pages";
  b.cancel_label = "Cancel";
  run(60.0f, b);
  const auto *primary = button(kDialogPrimaryId), *cancel = button(kDialogCancelId);
  ASSERT_TRUE(primary && cancel);
  EXPECT_LT(primary->rect.max.y, cancel->rect.min.y);
  EXPECT_NEAR(primary->rect.max.x, 80.0f, 0.5f);
  EXPECT_NEAR(cancel->rect.max.x, 80.0f, 0.5f);
}

TEST_F(DialogRowTest, DisabledPrimaryShowsItsHoverTextButIsNeverChosen) {
  DialogButtons b;
  b.primary_label = "Apply";
  b.primary_enabled = false;
  b.primary_hover_text = "Nothing to apply";
  run(400.0f, b);
  ASSERT_TRUE(drive_->hover(kRoot.with(kDialogPrimaryId)));
  EXPECT_NE(drive_->log().find_by_label("tooltip", "Nothing to apply"), nullptr);
  ASSERT_TRUE(drive_->click(kRoot.with(kDialogPrimaryId)));
  EXPECT_TRUE(choices_.empty());
}

TEST(SeparatorTest, SeparatorsTakeTheirSpaceAndAreNotInteractive) {
  Context ctx;
  Rect before, after, vertical;
  HeadlessDriver drive(ctx, [&](Context& c) {
    c.background([&](Ui& ui) {
      before = ui.label("above").rect;
      paint_theme_separator(ui);
      after = ui.label("below").rect;
      ui.horizontal([&](Ui& row) {
        row.label("a");
        paint_theme_vertical_separator(row);
        vertical = row.label("b").rect;
      });
    });
  });
  drive.step();
  const float spacing = ctx.style().spacing.item_spacing.y;
  // 5 points, the 1-point rule, 5 points, with the layout's item spacing after the label and the rule.
  EXPECT_NEAR(after.min.y - before.max.y, 5.0f + 1.0f + 5.0f + 2.0f * spacing, 0.01f);
  EXPECT_GT(vertical.min.x, 0.0f);
}

}  // namespace
}  // namespace tamsel::ui

namespace tamsel::ui {
namespace {

class AlphaFieldTest : public WidgetTest {};

// The swatch shows the colour opaque; dragging the Alpha field changes only
// the alpha byte, within 0..255, and explains itself on hover.
TEST_F(AlphaFieldTest, AlphaFieldEditsOnlyTheAlphaByteWithinItsRange) {
  std::array<std::uint8_t, 4> rgba{10, 20, 30, 128};
  int changes = 0;
  build([&](Ui& ui) { changes += alpha_field(ui, rgba).changed(); });
  const WidgetRecord* swatch = drive_->log().find_by_label("color_button", "");
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->value, "#0a141e");
  ASSERT_NE(drive_->log().find_by_label("label", "Alpha"), nullptr);
  const WidgetRecord* field = drive_->log().find_by_label("drag_value", "");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, "128");
  const Id field_id = field->id;

  ASSERT_TRUE(drive_->hover(field_id));
  EXPECT_NE(drive_->log().find_by_label("tooltip", "0 is transparent; 255 is opaque. RGB stays editable at any alpha."),
            nullptr);
  ASSERT_TRUE(drive_->drag(field_id, {400.0f, 0.0f}));
  EXPECT_EQ(rgba, (std::array<std::uint8_t, 4>{10, 20, 30, 255}));
  EXPECT_GT(changes, 0);
  ASSERT_TRUE(drive_->drag(field_id, {-1000.0f, 0.0f}));
  EXPECT_EQ(rgba, (std::array<std::uint8_t, 4>{10, 20, 30, 0}));
}

}  // namespace
}  // namespace tamsel::ui
