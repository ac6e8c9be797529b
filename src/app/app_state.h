#pragma once
// The application state, built on the first window and owned by the event
// handler (UI thread only). Areas keep their own sub-records here as they land.

#include <optional>

#include "app/notice.h"

namespace tamsel::app {

struct AppState {
  std::optional<Notice> notice;
};

}  // namespace tamsel::app
