#pragma once
// Why a catalogue entry cannot run now: the workspace guards (Book page
// manager, home screen), the entry's own availability test and, for vector
// commands, the selection requirement of their table row. A reason is a text
// in the active language (the requirement texts are English as they stand);
// none means the entry can run.
//
// The tests read `CommandFacts`, a snapshot of the application state that the
// application fills when a row is shown or an entry is about to run.
//
// Pure functions; any thread (reasons translate in the active language).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_catalog.h"
#include "commands/vector_commands.h"

namespace tamsel::commands {

// What the availability tests read of one layer.
struct CommandLayerFacts {
  bool mask = false;
  bool vector_mask = false;
  bool clone_link = false;
  bool fill = false;
  bool adjustment = false;
  bool colorize = false;  // Colorize colour-layer settings
  bool graphic = false;   // a vector object tree
  bool locked = false;
  bool clipped = false;  // clipped to the layer below
  std::uint8_t blend_mode = 0;  // 0 is Normal
  float opacity = 1.0f;
  bool in_folder = false;
  // How many of the first tile slots, counted from the first, hold a tile.
  std::uint64_t leading_tiles_present = 0;
};

// The vector selection summary the requirement kinds test.
struct ObjectSelectionSummary {
  std::uint64_t selected_objects = 0;
  std::uint64_t selected_anchors = 0;
  bool group = false;
  bool clip_or_mask_group = false;
  bool linked_clone = false;
  bool symbol_instance = false;
  bool compound_multi_contour = false;
  bool stroked_path = false;
  bool editable_text = false;
  bool advanced_object = false;
  bool entered_group = false;
  bool remembered_selection = false;
};

struct CommandFacts {
  bool document_open = false;
  std::uint8_t workspace_mode = 0;  // 0 illustration, 1 vector, 2 animation
  bool home_screen_visible = false;
  bool page_manager_open = false;
  bool book_open = false;
  bool pixel_selection_active = false;
  std::uint64_t selected_object_count = 0;
  bool raster_clipboard = false;
  bool remembered_pixel_selection = false;
  bool remembered_object_selection = false;
  // Bottom first; `active_layer` indexes it.
  std::vector<CommandLayerFacts> layers;
  std::uint64_t active_layer = 0;
  std::uint64_t canvas_tile_count = 0;
  bool undo_entries = false;
  bool redo_entries = false;
  bool pending_canvas_edit = false;  // an open transform, filter preview...
  std::uint32_t frame_count = 0;
  // The answers of the layer-effects and Vectorize subsystems for the active layer.
  std::optional<std::string> layer_effects_reason;
  std::optional<std::string> vectorize_reason;
  ObjectSelectionSummary selection;
};

// The Book page manager's and the home screen's refusal of a shortcut action,
// as a reason key ("cmd.reason.page_manager", "cmd.reason.home"), or none.
std::optional<std::string_view> shortcut_action_guard_key(const ShortcutAction& action, bool page_manager_open,
                                                          bool home_screen_visible, bool book_open);

// The reason of one availability test.
std::optional<std::string> availability_reason(Availability availability, const CommandFacts& facts);

// The text of a failed vector requirement (kinds 0 to 19), or none.
std::optional<std::string> vector_requirement_reason(VectorAvailabilityKind kind, const ObjectSelectionSummary& s,
                                                     bool book_open, bool document_open);

// The first reason that applies to the entry: workspace guards, its own
// test, then the requirement of the vector command with the same id.
std::optional<std::string> command_unavailable_reason(const CommandCatalogEntry& entry, const CommandFacts& facts);

}  // namespace tamsel::commands
