#pragma once
// A stand-in for the native message boxes: answers from a script, in order
// (a closed box once the script runs out), and keeps what it was asked.

#include <string>
#include <vector>

#include "render/graphics_recovery.h"

namespace tamsel::testing {

struct AskedBox {
  render::MessageBoxLevel level;
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
};

class ScriptedBoxes final : public render::MessageBoxes {
 public:
  explicit ScriptedBoxes(std::vector<render::MessageBoxAnswer> answers = {}) : answers_(std::move(answers)) {}
  render::MessageBoxAnswer ask(render::MessageBoxLevel level, std::string_view title, std::string_view text,
                               std::span<const std::string_view> buttons) override {
    asked.push_back({level, std::string(title), std::string(text), {buttons.begin(), buttons.end()}});
    if (next_ >= answers_.size()) return {std::nullopt, render::MessageBoxAnswer::Plain::closed};
    return answers_[next_++];
  }
  std::vector<AskedBox> asked;

 private:
  std::vector<render::MessageBoxAnswer> answers_;
  std::size_t next_ = 0;
};

inline render::MessageBoxAnswer pick_button(std::size_t button) {
  return {button, render::MessageBoxAnswer::Plain::none};
}
inline render::MessageBoxAnswer plain_answer(render::MessageBoxAnswer::Plain p) { return {std::nullopt, p}; }

}  // namespace tamsel::testing
