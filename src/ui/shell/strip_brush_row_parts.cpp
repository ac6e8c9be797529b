#include "ui/shell/strip_brush_row_parts.h"

#include <algorithm>

#include "ui/widgets/helpers.h"

namespace tamsel::ui::shell {

void show_brush_drag_hint(Ui& ui) { ui.label("\uEBA2").on_hover_text(kBrushDragHintText); }

Response show_brush_name_label(Ui& ui, float width, std::string_view name) {
  const FontId font = ui.style().font(TextStyle::body);
  const float room = std::max(0.0f, std::min(width, ui.available_width()));
  const EllipsisResult shown = elide_text_to_width(ui, name, font, room);
  Response r = ui.label(RichText(shown.text), Sense::click_only(), ui.make_id(kBrushNameSalt));
  if (shown.cut) r = r.on_hover_text(name);
  return r;
}

Response show_brush_delete_button(Ui& ui, bool& delete_requested) {
  Response r = ui.button(kBrushDeleteSalt, "\uE4A6").on_hover_text(kBrushDeleteHoverText);
  if (r.clicked()) delete_requested = true;
  return r;
}

}  // namespace tamsel::ui::shell
