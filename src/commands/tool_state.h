#pragma once
// The active tool of the main window and the tool each workspace mode
// remembers. Tool sessions and pending canvas interactions join this record
// with the tools.
//
// UI thread only.

#include <array>
#include <cstdint>

namespace tamsel::commands {

// The 8-bit id of a tool.
using ToolId = std::uint8_t;
inline constexpr ToolId kToolBrush = 0;
inline constexpr ToolId kToolGraphicSelect = 38;

struct ToolState {
  ToolId active_tool = kToolBrush;
  // Remembered per workspace mode: illustration, vector, animation.
  std::array<ToolId, 3> mode_tools{kToolBrush, kToolGraphicSelect, kToolBrush};
};

}  // namespace tamsel::commands
