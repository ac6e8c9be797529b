#pragma once
// Small bodies that panels of other areas hand to containers: the objects list
// grouped by graphic layer, the themed check box, the comic panel tool's
// colour menus, and two thin containers (the
// swatch row and the rows of a control grid's nodes). Each changes the
// application only by queuing commands or through the references it is given.
//
// UI thread only, inside a UI pass.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_command.h"
#include "ui/ui.h"

namespace tamsel::ui::shell {

inline constexpr std::uint16_t kCodeSelectLayer = 86;  // payload: the layer's index
inline constexpr std::string_view kActivateGraphicLayerHover = "Activate this graphic layer";
inline constexpr std::string_view kGraphicLayerLockedNote = "Layer locked or hidden";

// A graphic (vector) layer of the document as the objects list shows it.
struct GraphicLayerEntry {
  std::string name;
  std::uint64_t layer_key = 0;
  std::uint64_t layer_index = 0;  // in the document's layer list, as commands take it
  bool editable = true;           // false when locked or hidden
};

struct ObjectsByLayerInput {
  // The layer key of each object entry, in the order of the entries.
  std::span<const std::uint64_t> object_layer_keys;
  std::span<const GraphicLayerEntry> layers;
  std::string_view search;
};

// Draws one layer's object rows (the vector panels' row list): the UI, the
// layer key, the search text, the indentation and the command list.
using LayerObjectRows = std::function<void(Ui&, std::uint64_t layer_key, std::string_view search, float indent,
                                           std::vector<commands::AppCommand>&)>;

// One header per layer in the order of its first object (a button that queues
// command 86, with a note when the layer is locked or hidden), each followed by
// that layer's rows. A key without a layer entry gets its rows and no header.
void show_objects_by_layer(Ui& ui, const ObjectsByLayerInput& input, const LayerObjectRows& rows,
                           std::vector<commands::AppCommand>& out);

// The hovered fill of a checked themed check box: red, green and blue raised
// by 16 (255 from 240 up), opaque.
Color32 accent_hover_tint(Color32 tint);
// A check box whose box takes `tint` while checked (the callers pass the
// palette's widget_active_bg). The style change stays inside the box's scope.
// The label is plain text or has its own look.
Response accent_checkbox(Ui& ui, std::string_view salt, bool& checked, Color32 tint, std::string_view label);
Response accent_checkbox(Ui& ui, std::string_view salt, bool& checked, Color32 tint, const RichText& label);

inline constexpr std::uint16_t kCodeComicBorderColor = 46;  // payload: the colour, opaque
inline constexpr std::uint16_t kCodeComicFillColor = 47;    // payload: the colour, opaque (present)

// The comic panel tool's colour menus (in the options overflow menu): a
// colour button on the current colour; a change queues 46 (border) or 47
// (fill) with the new colour, alpha 255. The same colour again queues nothing.
void show_border_color_menu_body(Ui& ui, std::array<std::uint8_t, 3> current, std::vector<commands::AppCommand>& out);
void show_fill_color_menu_body(Ui& ui, std::array<std::uint8_t, 3> current, std::vector<commands::AppCommand>& out);

// The swatch row of the vector paint section: a horizontal row running `grid`.
Response show_swatch_row(Ui& ui, const std::function<void(Ui&)>& grid);
// The node rows of a control grid: `row(ui, i)` for i = 0 .. count - 1, each
// in an id scope salted with its index so per-row memory follows the node.
void show_indexed_rows(Ui& ui, std::size_t count, const std::function<void(Ui&, std::size_t)>& row);

}  // namespace tamsel::ui::shell
