#pragma once
// The active tool of the main window, the tool each workspace mode remembers
// and the tools' options that outlive a session. Tool sessions and pending
// canvas interactions join this record with the tools.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <string>

#include "settings/gather.h"

namespace tamsel::commands {

// The 8-bit id of a tool.
using ToolId = std::uint8_t;
inline constexpr ToolId kToolBrush = 0;
inline constexpr ToolId kToolGraphicSelect = 38;

struct ToolState {
  ToolId active_tool = kToolBrush;
  // Remembered per workspace mode: illustration, vector, animation.
  std::array<ToolId, 3> mode_tools{kToolBrush, kToolGraphicSelect, kToolBrush};

  settings::FillToolOptions fill;
  // The text tool's options; a stored family waits in `requested_family`
  // until the font scan has listed the installed families.
  settings::TextToolOptions text;
  std::string vector_text_family;
  settings::StylePickerTarget vector_style_picker = settings::StylePickerTarget::Appearance;
  // The Gradient tool's gradient (stops normalised).
  settings::ToolGradient gradient{settings::default_gradient_stops()};
};

}  // namespace tamsel::commands
