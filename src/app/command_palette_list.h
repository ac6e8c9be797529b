#pragma once
// The two command lists the UI draws each frame: the command palette's rows
// (only while it is open; searched by the typed query, or listed with the
// favourites and recent commands first) and Quick Access (the favourites).
// Both are rebuilt from scratch every frame from the command catalogue and
// the settings' `command_favorites` and `command_recents`.
//
// Pure functions; UI thread (they call the translation lookup).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_catalog.h"

namespace tamsel::app {

// Sort rank of each category byte in the palette's listing: File, Edit,
// Selection, Layer, Filter, Object, Path, View, Tools, Panels, Workspace,
// Animation, App (View after Path).
inline constexpr std::array<std::uint8_t, commands::kCommandCategoryCount> kPaletteCategoryRank = {
    0, 1, 2, 7, 3, 4, 5, 6, 8, 9, 10, 11, 12};

inline constexpr std::string_view kPaletteFavoritesSection = "Favorites";
inline constexpr std::string_view kPaletteRecentSection = "Recent";

// The query as searched: trimmed of white space and lower-cased (see
// `utf8_to_lower` for how that differs from full Unicode lower-casing). An
// empty result selects the listing.
std::string prepare_palette_query(std::string_view query);

// The score of one entry for a prepared, non-empty query; none when some
// query word matches neither the name nor the keywords. Per word, the first
// rule that holds: found in the name, 1000 minus its byte offset there; found
// in name and keywords, 300; its characters in order in the name, 120; in
// name and keywords, 60. Then minus the name's byte length.
std::optional<std::int32_t> palette_match_score(std::string_view prepared_query, std::string_view name,
                                                std::string_view keywords);

// The palette's rows, or none while it is closed.
std::optional<std::vector<commands::CommandPaletteRow>> build_command_palette_list(
    const commands::CommandCatalogView& catalog, bool palette_open, std::string_view query,
    const std::vector<std::string>& favorites, const std::vector<std::string>& recents);

// One entry per favourite id that the catalogue has, in the favourites' order
// (an id listed twice gives two entries).
std::vector<commands::QuickAccessEntry> build_quick_access_list(const commands::CommandCatalogView& catalog,
                                                                const std::vector<std::string>& favorites);

}  // namespace tamsel::app
