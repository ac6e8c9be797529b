#pragma once
// The end of start-up when the graphics device cannot be brought up, and the
// clean-up every back-end error text goes through before it is shown, logged
// or recorded.
//
// `sanitize_backend_detail` is pure and may run on any thread;
// `show_graphics_init_failure` runs on the main thread and ends the process.

#include <string>
#include <string_view>

namespace tamsel::gpu {

inline constexpr std::size_t kMaxBackendDetailBytes = 768;
inline constexpr std::string_view kNoBackendDetail = "no backend detail supplied";

// Drops control characters (tab, line feed and carriage return become one
// blank unless a blank precedes), keeps at most 768 bytes without splitting a
// character, and gives "no backend detail supplied" for a text that is empty
// or white space only. Bytes that are not UTF-8 become U+FFFD.
std::string sanitize_backend_detail(std::string_view text);

// One of the four start-up failures: the detail and the guidance shown. The
// back end's error text in a detail is sanitised first.
struct GraphicsInitFailure {
  std::string detail;
  std::string guidance;
};

GraphicsInitFailure surface_creation_failure(std::string_view backend_error);
GraphicsInitFailure adapter_request_failure(std::string_view backend_error);
GraphicsInitFailure missing_immediates_failure();
GraphicsInitFailure device_request_failure(std::string_view backend_error);

inline constexpr std::string_view kGraphicsInitFailureTitle = "Tamsel can't start";
// "Tamsel couldn't initialize the graphics device.\n\n{guidance}\n\n(Details: {detail})"
std::string graphics_init_failure_text(std::string_view detail, std::string_view guidance);

// Shows the blocking error box (title kGraphicsInitFailureTitle) and ends the
// process with exit code 1 at once; nothing is saved.
[[noreturn]] void show_graphics_init_failure(std::string_view detail, std::string_view guidance);

}  // namespace tamsel::gpu
