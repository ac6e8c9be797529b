#pragma once
// The three parts that the brush library and the brush picker compose each
// brush row from: a drag hint, the brush's name, and a delete button. The
// hosts own the row's drag source and what a delete request leads to.
//
// UI thread only, inside a UI pass.

#include <string_view>

#include "ui/ui.h"

namespace tamsel::ui::shell {

inline constexpr std::string_view kBrushDragHintText = "Drag onto a folder in the rail to move this brush";
inline constexpr std::string_view kBrushDeleteHoverText = "Delete this brush";
// Id salts of the clickable parts under the row's id scope.
inline constexpr std::string_view kBrushNameSalt = "brush_name";
inline constexpr std::string_view kBrushDeleteSalt = "brush_delete";

// The drag glyph with its hint; takes no clicks (the host's drag source does).
void show_brush_drag_hint(Ui& ui);
// The name on one line within `width`, cut with "…" and the full name as the
// tooltip when it does not fit; clickable (the host reads the response).
Response show_brush_name_label(Ui& ui, float width, std::string_view name);
// The trash button; a primary click sets `delete_requested` (never clears it).
Response show_brush_delete_button(Ui& ui, bool& delete_requested);

}  // namespace tamsel::ui::shell
