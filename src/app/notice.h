#pragma once
// The one user-facing message of the application state: a title and a body.
// A new notice replaces the shown one whole. Notices that must not hide one
// another (those of the start-up) are queued instead and shown in turn.

#include <optional>
#include <string>
#include <string_view>

namespace tamsel::app {

struct Notice {
  std::string title;
  std::string body;
  friend bool operator==(const Notice&, const Notice&) = default;
};

// The second, self-dismissing slot beside the notice: the shell notes when
// it first draws it and drops it 4 seconds later (9 when `long_notice`).
struct TimedNotice {
  std::string title;
  std::optional<std::string> body;
  bool long_notice = false;
  friend bool operator==(const TimedNotice&, const TimedNotice&) = default;
};

struct AppState;

// Replaces the application state's notice (UI thread only).
void set_notice(AppState& state, std::string_view title, std::string body);
void set_notice(std::optional<Notice>& slot, std::string_view title, std::string body);

// Shows the notice when none is shown; otherwise it waits behind the shown
// one and those queued before it.
void queue_notice(AppState& state, std::string_view title, std::string body);
// The user closed the shown notice: the oldest queued one takes its place.
void dismiss_notice(AppState& state);

// Replaces the timed notice (UI thread only).
void show_timed_notice(AppState& state, std::string_view title, std::optional<std::string> body, bool long_notice);

}  // namespace tamsel::app
