#pragma once
// The active tool of the main window, the tool each workspace mode remembers
// and the tools' options that outlive a session. Tool sessions and pending
// canvas interactions join this record with the tools.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "settings/gather.h"

namespace tamsel::commands {

// The 8-bit id of a tool.
using ToolId = std::uint8_t;
inline constexpr ToolId kToolBrush = 0;
inline constexpr ToolId kToolLiquefy = 26;
inline constexpr ToolId kToolDirectSelect = 37;
inline constexpr ToolId kToolGraphicSelect = 38;
inline constexpr ToolId kToolPanel = 63;
inline constexpr ToolId kNoTool = 255;
// Tools of the vector workspace.
inline constexpr ToolId kFirstVectorTool = 36;
inline constexpr ToolId kLastVectorTool = 65;
inline constexpr bool is_vector_tool(ToolId t) { return t >= kFirstVectorTool && t <= kLastVectorTool; }

// Editing a layer's vector mask: the edit in progress and what to restore after it.
struct VectorMaskEditing {
  bool edit_pending = false;  // changes not yet committed to the mask
  // The layer and the mask point being edited.
  std::optional<std::uint64_t> target_layer;
  std::optional<std::uint64_t> target_point;
  bool mask_editing = false;              // painting goes to the layer mask
  std::uint8_t saved_mask_editing = 2;    // the flag before vector-mask editing began: 0, 1, or 2 for none
  ToolId tool_before = kNoTool;           // the tool active when vector-mask editing began
};

struct ToolState {
  ToolId active_tool = kToolBrush;
  // Remembered per workspace mode: illustration, vector, animation.
  std::array<ToolId, 3> mode_tools{kToolBrush, kToolGraphicSelect, kToolBrush};
  VectorMaskEditing vector_mask;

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
