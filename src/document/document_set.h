#pragma once
// The documents of the main window as the application state keeps them: the
// open document and its canvas. Document tabs, parked documents and the open
// Book join this record when their areas land.
//
// UI thread only.

#include <cstdint>
#include <optional>

#include "document/document.h"
#include "document/edit_history.h"

namespace tamsel::document {

inline constexpr std::uint32_t kFirstCanvasSide = 2048;
inline constexpr float kFirstCanvasDpi = 96.0f;

struct DocumentSet {
  std::optional<Document> document;
  // The open document's undo and redo record.
  EditHistory history;
  bool document_open = false;  // a document is open in the main window
  std::uint32_t canvas_width = kFirstCanvasSide;
  std::uint32_t canvas_height = kFirstCanvasSide;
  float canvas_dpi = kFirstCanvasDpi;
  bool modified = false;
};

}  // namespace tamsel::document
