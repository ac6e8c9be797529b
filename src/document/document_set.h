#pragma once
// The documents of the main window as the application state keeps them: the
// open document, its canvas and its undo history. Document tabs, parked documents and the open
// Book join this record when their areas land.
//
// UI thread only.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "document/apply_history_entry.h"
#include "document/document.h"
#include "document/edit_history.h"

namespace tamsel::document {

inline constexpr std::uint32_t kFirstCanvasSide = 2048;
inline constexpr float kFirstCanvasDpi = 96.0f;

struct DocumentSet {
  std::optional<Document> document;
  bool document_open = false;  // a document is open in the main window
  std::uint32_t canvas_width = kFirstCanvasSide;
  std::uint32_t canvas_height = kFirstCanvasSide;
  float canvas_dpi = kFirstCanvasDpi;
  bool modified = false;
  // The file the open document was opened from or saved to; none for a new
  // or recovered document.
  std::optional<std::filesystem::path> file_path;
  // The open document's undo history, and what its steps exchange beside the
  // layers: the pixel selection, the timeline and the page's comic panels.
  EditHistory history;
  SelectionMask selection;
  AnimationTimeline timeline;
  std::vector<ComicPanel> panels;
};

}  // namespace tamsel::document
