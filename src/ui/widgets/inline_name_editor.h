#pragma once
// Names changed in place (Book pages, layers, brush presets, vector objects,
// shared gradients): the name shows as a label, a double click turns it into
// a one-line field, and leaving the field hands the new name back. The text
// being typed lives in the toolkit's temporary memory under the editor's id,
// so a panel needs no state of its own and every row can carry an editor.
//
// Thread use: UI thread only, inside a UI pass.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace tamsel::ui {

// The editor id of one row: a fixed name ("book_page_title", "layer_name",
// "brush_name", "graphic_obj_name", "shared_gradient_name") and the item's key.
Id inline_name_editor_id(std::string_view fixed_name, std::uint64_t item_key);
// The id of the row's text field while it is edited.
Id inline_name_field_id(Id editor_id);

struct InlineNameResult {
  std::optional<Response> label;        // the label's response, while the row is not edited
  std::optional<std::string> new_name;  // set in the frame the edit ends with a different, non-blank name
};

// Escape cancels; losing the focus (Enter, Tab, a click elsewhere) commits the
// text trimmed of white space, unless it is blank or the same as `current_name`.
InlineNameResult inline_name_editor(Ui& ui, Id editor_id, std::string_view current_name, bool emphasis);

}  // namespace tamsel::ui
