#pragma once
// The two tool strips the application keeps (the vector strip and the raster
// strip of the illustration and animation workspaces), rebuilt from their saved
// names and rearranged by the user: a tool given its own slot, a lone tool put
// back into its group, a strip reset to its default.
//
// Saved data never fails here: unknown names, tools that have no place in the
// strip, repeats and empty slots are dropped, and missing tools come back at
// the end grouped as in the default. UI thread only (command execution,
// start-up, applying a workspace).

#include <cstdint>

#include "commands/tool_names.h"
#include "settings/settings.h"

namespace tamsel::commands {

// The ruler tools (RulerLinear .. Perspective): one slot of their own in a raster strip.
inline constexpr ToolId kFirstRulerTool = 30;
inline constexpr ToolId kLastRulerTool = 35;
inline constexpr bool is_ruler_tool(ToolId t) { return t >= kFirstRulerTool && t <= kLastRulerTool; }

struct ToolStrips {
  ToolLayout raster = default_raster_tool_layout();
  ToolLayout vector = default_vector_tool_layout();
};

// The layout made from saved names against a strip's default: valid names in
// their saved slots (first occurrence wins), then the missing tools of each
// default slot as one more slot. Never empty when the default is not.
ToolLayout clean_saved_tool_layout(const settings::ToolLayout& saved, const ToolLayout& defaults);

// Replace the raster strip (with the ruler tools kept in one slot) or the vector strip.
void restore_raster_tool_layout(ToolStrips& strips, const settings::ToolLayout& saved);
void restore_vector_tool_layout(ToolStrips& strips, const settings::ToolLayout& saved);
// Resets the strip of the dock mode: the vector strip in the vector workspace, else the raster strip.
void reset_tool_strip_layout(ToolStrips& strips, bool vector_mode);

// Raster strip edits; each returns whether the strip changed (the caller saves
// the settings only then).
// Gives `tool` a slot of its own at `target` (past the end: appended).
bool move_raster_tool_to_own_slot(ToolStrips& strips, ToolId tool, std::uint64_t target);
// Puts `tool`, alone in its slot, back into the slot holding the rest of its default group.
bool regroup_raster_tool(ToolStrips& strips, ToolId tool);

}  // namespace tamsel::commands
