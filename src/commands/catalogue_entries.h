#pragma once
// The command catalogue: the one list of everything a user can look up by
// name (fixed shortcut actions, commands with search keywords, tools, vector
// commands, panels, workspace modes), 311 entries in a fixed order. It is
// built once per UI language, the first time it is asked for in that
// language, and kept for the life of the process.
//
// Threads: `command_catalog` may be called from any thread. The cache has
// its own mutex; the build translates with the tag the list is cached under
// and never takes the language state's lock, so the two locks are never held
// together and a language switch during a build cannot file one language's
// texts under another's tag.

#include <span>
#include <string_view>
#include <vector>

#include "commands/command_catalog.h"

namespace tamsel::commands {

// Entries per build stage, in build order: fixed actions with four commands,
// animation exports, the derived-category commands, further commands, tool
// actions, the strip's other tools, vector commands, panels, workspace modes.
inline constexpr std::array<std::size_t, 9> kCatalogStageSizes = {52, 3, 49, 23, 26, 10, 123, 22, 3};
inline constexpr std::size_t kCatalogEntryCount = 311;

// The entries for the active UI language (built on first use in that language).
std::span<const CommandCatalogEntry> command_catalog();

// The entries for `language` (one of the built-in tags), cached like `command_catalog`.
std::span<const CommandCatalogEntry> command_catalog_for(std::string_view language);

// A new list built in `language`; only the cache calls it (and tests).
std::vector<CommandCatalogEntry> build_command_catalog_entries(std::string_view language);

// The entry with exactly this id, or null.
const CommandCatalogEntry* find_catalog_entry(std::span<const CommandCatalogEntry> entries, std::string_view id);

// The number of builds so far (each language is built once).
std::size_t command_catalog_build_count();

}  // namespace tamsel::commands
