#pragma once
// The command catalogue as the command palette and Quick Access see it: one
// entry per command (id, translated name, search keywords, category), and
// the rows those lists show. The command table fills the catalogue and says,
// per frame, which shortcut a command has and why it cannot run now.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tamsel::commands {

// Category bytes 0..12, in this order: File, Edit, Selection, View, Layer,
// Filter, Object, Path, Tools, Panels, Workspace, Animation, App.
inline constexpr std::size_t kCommandCategoryCount = 13;
inline constexpr std::array<std::string_view, kCommandCategoryCount> kCommandCategoryKeys = {
    "cmd.file",   "cmd.edit", "cmd.selection", "cmd.view",   "cmd.layer",     "cmd.filter",    "cmd.object",
    "cmd.path",   "cmd.tools", "cmd.panels",   "cmd.workspace", "cmd.animation", "cmd.app"};

struct CommandCatalogEntry {
  std::string id;        // stable command id text, as stored in the settings' favourites and recents
  std::string name;      // translated display name
  std::string keywords;  // search keywords, blank-separated
  std::uint8_t category = 0;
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
