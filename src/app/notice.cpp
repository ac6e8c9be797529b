#include "app/notice.h"

#include "app/app_state.h"

namespace tamsel::app {

void set_notice(std::optional<Notice>& slot, std::string_view title, std::string body) {
  // Built whole before it is stored, so a title is never paired with another notice's body.
  Notice next{std::string(title), std::move(body)};
  slot = std::move(next);
}

void set_notice(AppState& state, std::string_view title, std::string body) {
  set_notice(state.notice, title, std::move(body));
}

void queue_notice(AppState& state, std::string_view title, std::string body) {
  if (!state.notice) {
    set_notice(state, title, std::move(body));
    return;
  }
  state.queued_notices.push_back(Notice{std::string(title), std::move(body)});
}

void dismiss_notice(AppState& state) {
  state.notice.reset();
  if (state.queued_notices.empty()) return;
  state.notice = std::move(state.queued_notices.front());
  state.queued_notices.pop_front();
}

void show_timed_notice(AppState& state, std::string_view title, std::optional<std::string> body, bool long_notice) {
  state.timed_notice = TimedNotice{std::string(title), std::move(body), long_notice};
}

}  // namespace tamsel::app
