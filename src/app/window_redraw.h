#pragma once
// The redraw target that graphics-failure recorders hold (weakly) for the
// main window. A request posts the window's "exposed" event into the event
// queue, which is safe from any thread; the loop turns it into a redraw
// event of that window. The target keeps only the window's id, so a request
// that races the window's closing reaches no window and does nothing.

#include <cstdint>

#include "gpu/graphics_errors.h"

namespace tamsel::app {

class WindowRedrawTarget final : public gpu::RedrawTarget {
 public:
  explicit WindowRedrawTarget(std::uint32_t window_id) : window_id_(window_id) {}
  void request_redraw() override;
  std::uint32_t window_id() const { return window_id_; }

 private:
  std::uint32_t window_id_;
};

}  // namespace tamsel::app
