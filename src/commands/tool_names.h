#pragma once
// The tools' stable names, as the settings store them, the keys under which
// shortcuts store raster tools, the translation keys of their labels, tooltips
// and shortcut captions, their icon glyphs, and the default tool strips.
// Pure data; any thread (the label functions translate in the active language).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/tool_state.h"
#include "i18n/language.h"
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
// "tool_" and the lower snake form of the name for the raster tools 0 to 27;
// "tool_other" for Colorize and every id above 27 (and beyond the table).
std::string_view raster_tool_key(ToolId tool);
// Translation keys: "tool.<name>.label", ".tip" and ".shortcut".
std::string tool_label_key(ToolId tool);
std::string tool_tooltip_key(ToolId tool);
std::string tool_shortcut_key(ToolId tool);
// Whether the tool has a tooltip text, and a shortcut caption ("Tool: Brush"), of its own.
bool tool_has_tooltip(ToolId tool);
bool tool_has_shortcut_caption(ToolId tool);
// The label; the tooltip (the label when the tool has none); the shortcut
// caption (the translation of "tool.tool" when the tool has none). In the
// active language unless `tr` names another.
std::string_view tool_label(ToolId tool, const i18n::Translator& tr = {});
std::string_view tool_tooltip(ToolId tool, const i18n::Translator& tr = {});
std::string_view tool_shortcut_label(ToolId tool, const i18n::Translator& tr = {});
// The tool's icon: one code point of the icon font as UTF-8 (empty beyond the table).
std::string_view tool_icon_glyph(ToolId tool);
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
