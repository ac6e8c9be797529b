#pragma once
// The one user-facing message of the application state: a title and a body.
// A new notice replaces the shown one whole; there is no queue.

#include <optional>
#include <string>
#include <string_view>

namespace tamsel::app {

struct Notice {
  std::string title;
  std::string body;
  friend bool operator==(const Notice&, const Notice&) = default;
};

struct AppState;

// Replaces the application state's notice (UI thread only).
void set_notice(AppState& state, std::string_view title, std::string body);
void set_notice(std::optional<Notice>& slot, std::string_view title, std::string body);

}  // namespace tamsel::app
