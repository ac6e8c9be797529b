#pragma once
// A system clipboard in memory for tests: holds what was set, hands it back
// (or a chosen error, or a chosen image as if another program had put it
// there), counts the calls and can refuse an image.

#include <optional>

#include "platform/system_clipboard.h"

namespace tamsel::testing {

class FakeSystemClipboard final : public platform::SystemClipboard {
 public:
  Status clear() override {
    ++clears;
    held.reset();
    return ok_status();
  }
  Status set_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) override {
    ++sets;
    if (refuse_set) return make_error(ErrorCode::busy, "refused");
    held = platform::ClipboardImage{width, height, {rgba.begin(), rgba.end()}, false};
    return ok_status();
  }
  Result<platform::ClipboardImage> get_image() override {
    ++gets;
    if (get_error) return *get_error;
    if (!held) return make_error(ErrorCode::not_found, "the clipboard holds no image");
    return *held;
  }

  std::optional<platform::ClipboardImage> held;
  std::optional<Error> get_error;
  bool refuse_set = false;
  int clears = 0, sets = 0, gets = 0;
};

}  // namespace tamsel::testing
