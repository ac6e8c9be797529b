#pragma once
// The read-only per-frame facts that the synchronisation hub gathers for the
// rest of the frame; the UI pass receives them inside `UiPassInputs`.
//
// UI thread only.

#include <array>
#include <string>

namespace tamsel::ui {

struct FrameSnapshot {
  // The viewport in canvas coordinates (four corners) and the display scale;
  // valid only while a document is open.
  bool canvas_region_valid = false;
  std::array<float, 8> canvas_region{};
  float display_scale = 1.0f;
  std::string brush_name;  // the active brush preset's name
  float brush_size = 0.0f;
};

}  // namespace tamsel::ui
