#pragma once
// The tools' stable names, as the settings store them, and the default tool
// strips. Pure data; any thread.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/tool_state.h"
#include "settings/settings.h"

namespace tamsel::commands {

inline constexpr ToolId kToolCount = 66;
inline constexpr ToolId kToolSmudge = 5;
inline constexpr ToolId kToolBlur = 6;
inline constexpr ToolId kToolColorize = 17;
inline constexpr ToolId kToolEyedropper = 18;

// Ordered slots; the first tool of a slot is shown in the strip, the others in its flyout.
using ToolLayout = std::vector<std::vector<ToolId>>;

// The name of a tool ("Brush", "ink_pen", "GraphicSelect"...); empty for an id
// beyond the table.
std::string_view tool_name(ToolId tool);
// The id whose name equals `name` exactly; "Blur" gives Smudge and any other
// text Brush (stored names of older versions fall back to the default tool).
ToolId parse_tool_name(std::string_view name);
// The id whose name is exactly `name`, or none (saved tool strips drop such names).
std::optional<ToolId> find_tool_name(std::string_view name);
// The layout's slots as lists of tool names, in the same order (the settings' form).
settings::ToolLayout tool_layout_to_names(const ToolLayout& layout);

// The default raster strip (20 slots) and vector strip (15 slots).
ToolLayout default_raster_tool_layout();
ToolLayout default_vector_tool_layout();
// Every tool of the default raster strip, slots and flyouts in strip order.
std::vector<ToolId> default_raster_tool_order();

}  // namespace tamsel::commands
