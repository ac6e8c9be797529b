#pragma once
// A themed context and a headless driver over a root UI built by the test,
// for the shared widgets' tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "i18n/language.h"
#include "ui/headless.h"
#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui {

inline const Id kWidgetTestRoot = Id::from_name("background");

class WidgetTest : public ::testing::Test {
 protected:
  WidgetTest() {
    i18n::set_ui_language("en-US");
    apply_theme_palette_to_style(default_theme_palette(), ctx_);
  }

  void build(std::function<void(Ui&)> fn) {
    fn_ = std::move(fn);
    drive_ = std::make_unique<HeadlessDriver>(ctx_, [this](Context& c) { c.background([this](Ui& ui) { fn_(ui); }); });
    drive_->step();
  }

  const WidgetRecord& record(Id id) const {
    const WidgetRecord* r = drive_->find(id);
    if (!r) ADD_FAILURE() << "no widget with that id in the last frame";
    static const WidgetRecord kMissing;
    return r ? *r : kMissing;
  }

  // Selects the whole text of the focused field, types `text` and ends with `end`.
  void replace_text(const std::string& text, Key end = Key::enter) {
    Modifiers ctrl;
    ctrl.ctrl = true;
    drive_->press_key(Key::a, ctrl);
    drive_->type_text(text);
    drive_->press_key(end);
    drive_->step();
  }

  Context ctx_;
  std::function<void(Ui&)> fn_;
  std::unique_ptr<HeadlessDriver> drive_;
};

}  // namespace tamsel::ui
