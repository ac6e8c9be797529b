#pragma once
// The command catalogue as the command palette and Quick Access see it: one
// entry per command (what it runs, id, translated name, search keywords,
// availability test, category), and the rows those lists show. The catalogue
// (`catalogue_entries.h`) fills it; the application says, per frame, which
// shortcut an entry has and why it cannot run now.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "commands/app_command.h"
#include "commands/keys_actions.h"

namespace tamsel::commands {

// Category bytes 0..12, in this order: File, Edit, Selection, View, Layer,
// Filter, Object, Path, Tools, Panels, Workspace, Animation, App.
inline constexpr std::size_t kCommandCategoryCount = 13;
inline constexpr std::array<std::string_view, kCommandCategoryCount> kCommandCategoryKeys = {
    "cmd.file",   "cmd.edit", "cmd.selection", "cmd.view",   "cmd.layer",     "cmd.filter",    "cmd.object",
    "cmd.path",   "cmd.tools", "cmd.panels",   "cmd.workspace", "cmd.animation", "cmd.app"};

// The availability test an entry carries (`catalogue_availability.h` says
// what each one asks of the application state).
enum class Availability : std::uint8_t {
  always_available,
  needs_document,
  needs_vector_mode,
  not_in_vector_mode,
  needs_animation_mode,
  needs_pixel_selection,
  needs_selection_or_object,
  needs_remembered_selection,
  undo_availability,
  redo_availability,
  paste_availability,
  not_in_book,
  new_vector_document_availability,
  needs_open_book,
  needs_unfixed_canvas,
  needs_selection_outside_book,
  needs_exportable_animation,
  animation_mode_switch_availability,
  needs_raster_brush_mode,
  needs_second_layer,
  needs_layer_without_mask,
  needs_layer_mask,
  needs_vector_mask,
  needs_unlocked_clone_layer,
  needs_rasterizable_layer,
  needs_mergeable_pair,
  needs_no_paper_base,
  layer_effects_availability,
  vectorize_availability,
};

// What an entry runs: a shortcut action, or a command with its payload as the executor takes it.
using CommandTarget = std::variant<ShortcutAction, AppCommand>;

struct CommandCatalogEntry {
  std::string id;        // stable command id text, as stored in the settings' favourites and recents
  std::string name;      // translated display name
  std::string keywords;  // search keywords, blank-separated
  std::uint8_t category = 0;
  CommandTarget target;
  Availability availability = Availability::always_available;
};

// What the command table lends the palette for one frame: the catalogue
// (built once) and the per-frame details of an entry. Either function may be
// empty (no shortcut, always available).
struct CommandCatalogView {
  std::span<const CommandCatalogEntry> entries;
  std::function<std::optional<std::string>(const CommandCatalogEntry&)> shortcut_label;
  std::function<std::optional<std::string>(const CommandCatalogEntry&)> unavailable_reason;
};

struct CommandPaletteRow {
  std::string id;
  std::string name;
  std::optional<std::string> shortcut_label;
  std::string section_label;  // translated category, or "Favorites" / "Recent"
  std::optional<std::string> unavailable_reason;
  bool starred = false;  // the id is among the favourites
  friend bool operator==(const CommandPaletteRow&, const CommandPaletteRow&) = default;
};

struct QuickAccessEntry {
  std::string id;
  std::string name;
  std::optional<std::string> unavailable_reason;
  friend bool operator==(const QuickAccessEntry&, const QuickAccessEntry&) = default;
};

}  // namespace tamsel::commands
