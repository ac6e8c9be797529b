#pragma once
// A pen source whose samples the test pushes (no tablet on a test display).

#include <vector>

#include "platform/pen_input.h"

namespace tamsel::testing {

class FakePenInputSource final : public platform::PenInputSource {
 public:
  void attach_pen_input(const platform::Window&) override { attached = true; }
  std::vector<platform::PenSample> take_pen_samples() override { return queue_.take(); }
  void push(const platform::PenSample& s) { queue_.push(s); }
  bool attached = false;

 private:
  platform::PenSampleQueue queue_;
};

}  // namespace tamsel::testing
