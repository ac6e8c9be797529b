#include "ui/widgets/inline_name_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget_test_driver.h"

namespace tamsel::ui {
namespace {

// Two layer rows, each with its own editor; every returned name is collected.
class InlineNameEditorTest : public WidgetTest {
 protected:
  InlineNameEditorTest() {
    build([this](Ui& ui) {
      for (std::size_t i = 0; i < names_.size(); ++i) {
        const InlineNameResult r = inline_name_editor(ui, inline_name_editor_id("layer_name", i), names_[i], i == 0);
        if (r.new_name) renamed_.push_back({i, *r.new_name});
      }
      ui.label("elsewhere");
    });
  }

  Id row(std::size_t i) const { return inline_name_editor_id("layer_name", i); }
  Id field(std::size_t i) const { return inline_name_field_id(row(i)); }

  void start_editing(std::size_t i) {
    drive_->advance_time(1.0);
    ASSERT_TRUE(drive_->double_click(row(i)));
    drive_->step();
    ASSERT_NE(drive_->find(field(i)), nullptr);
  }

  std::vector<std::string> names_{"Paper", "Ink"};
  std::vector<std::pair<std::size_t, std::string>> renamed_;
};

TEST_F(InlineNameEditorTest, DoubleClickEditsAndEnterReturnsTheTrimmedName) {
  ASSERT_TRUE(drive_->click(row(0)));
  drive_->step();
  EXPECT_EQ(drive_->find(field(0)), nullptr) << "a single click does not edit";

  start_editing(0);
  EXPECT_EQ(record(field(0)).value, "Paper") << "the whole name in the field";
  EXPECT_TRUE(record(field(0)).focused) << "typing starts at once";
  replace_text("  New name  ");
  ASSERT_EQ(renamed_.size(), 1u);
  EXPECT_EQ(renamed_[0], (std::pair<std::size_t, std::string>{0, "New name"}));
  EXPECT_EQ(drive_->find(field(0)), nullptr);
  EXPECT_NE(drive_->find(row(0)), nullptr) << "the label is back";
}

TEST_F(InlineNameEditorTest, BlankSameOrCancelledEditsReturnNothing) {
  start_editing(1);
  replace_text("   ");
  start_editing(1);
  replace_text("Ink");
  start_editing(1);
  Modifiers ctrl;
  ctrl.ctrl = true;
  drive_->press_key(Key::a, ctrl);
  drive_->type_text("Changed");
  drive_->press_key(Key::escape);
  drive_->step();
  EXPECT_TRUE(renamed_.empty());
  EXPECT_EQ(drive_->find(field(1)), nullptr);
  EXPECT_NE(drive_->find(row(1)), nullptr);

  // Clearing the field and clicking elsewhere leaves the old name too.
  start_editing(1);
  drive_->press_key(Key::a, ctrl);
  drive_->press_key(Key::delete_);
  drive_->click_at(drive_->log().find_by_label("label", "elsewhere")->rect.center());
  drive_->step();
  EXPECT_TRUE(renamed_.empty());
  EXPECT_EQ(drive_->find(field(1)), nullptr);
}

TEST_F(InlineNameEditorTest, RowsEditIndependentlyAndAClickElsewhereCommits) {
  start_editing(1);
  EXPECT_NE(drive_->find(row(0)), nullptr) << "the other row stays a label";
  Modifiers ctrl;
  ctrl.ctrl = true;
  drive_->press_key(Key::a, ctrl);
  drive_->type_text("Lines");
  drive_->click_at(drive_->log().find_by_label("label", "elsewhere")->rect.center());
  drive_->step();
  ASSERT_EQ(renamed_.size(), 1u);
  EXPECT_EQ(renamed_[0], (std::pair<std::size_t, std::string>{1, "Lines"}));
  // The same fixed name with the same key is the same editor.
  EXPECT_EQ(inline_name_editor_id("layer_name", 1), row(1));
  EXPECT_NE(inline_name_editor_id("brush_name", 1), row(1));
}

}  // namespace
}  // namespace tamsel::ui
