#pragma once
// Files dropped on the main window: which go to the reference board and
// which are opened as documents. Images dropped on the Reference panel (while
// a document is open) join the board; every other path is opened. Opens wait
// in the handler's queue while the application is busy; they are never lost.
//
// UI thread.

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/file_drop.h"

namespace tamsel::app {

struct AppState;

// The main window's drop targets as the UI pass last drew them.
struct DropTargets {
  // The Reference panel's drop area, GUI points, inclusive on all sides.
  std::optional<std::array<float, 4>> reference_rect;
  float pixels_per_point = 1.0f;
  bool document_open = false;
};

DropTargets drop_targets_of(const AppState& app);

// A point in physical client pixels lies on the Reference panel.
bool over_reference_panel(const DropTargets& targets, std::int32_t x, std::int32_t y);

struct DroppedFileRoutes {
  std::vector<std::filesystem::path> reference_images;
  std::vector<std::filesystem::path> documents;
};

// Splits one drop. Over the Reference panel an image goes to the board when
// a document is open and is dropped otherwise (no board to hold it).
DroppedFileRoutes route_dropped_files(const platform::PendingDrop& drop, const DropTargets& targets);

}  // namespace tamsel::app
