#include "app/command_palette_list.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "common/utf.h"
#include "i18n/catalogue.h"
#include "i18n/language.h"

namespace tamsel::app {

namespace {

using commands::CommandCatalogEntry;
using commands::CommandCatalogView;
using commands::CommandPaletteRow;

// Whether the characters of `word` occur in `text` in the same order,
// compared character by character (not byte by byte, so a multi-byte
// character never matches across other characters' bytes).
bool palette_chars_in_order(std::string_view word, std::string_view text) {
  std::size_t t = 0;
  for (std::size_t w = 0; w < word.size();) {
    char32_t want = 0;
    w += decode_utf8_at(word, w, want);
    bool found = false;
    while (t < text.size()) {
      char32_t got = 0;
      t += decode_utf8_at(text, t, got);
      if (got == want) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

std::uint8_t palette_category(const CommandCatalogEntry& e) {
  return std::min<std::uint8_t>(e.category, commands::kCommandCategoryCount - 1);
}

CommandPaletteRow palette_row(const CommandCatalogView& catalog, const CommandCatalogEntry& e,
                              const std::unordered_set<std::string_view>& starred, std::string_view section) {
  CommandPaletteRow row;
  row.id = e.id;
  row.name = e.name;
  if (catalog.shortcut_label) row.shortcut_label = catalog.shortcut_label(e);
  row.section_label = section.empty() ? std::string(i18n::translate(commands::kCommandCategoryKeys[palette_category(e)]))
                                      : std::string(section);
  if (catalog.unavailable_reason) row.unavailable_reason = catalog.unavailable_reason(e);
  row.starred = starred.contains(e.id);
  return row;
}

const CommandCatalogEntry* palette_entry_by_id(const CommandCatalogView& catalog, std::string_view id) {
  for (const CommandCatalogEntry& e : catalog.entries) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

}  // namespace

std::string prepare_palette_query(std::string_view query) {
  return utf8_to_lower(i18n::trim_unicode_white_space(query));
}

std::optional<std::int32_t> palette_match_score(std::string_view prepared_query, std::string_view name,
                                                std::string_view keywords) {
  const std::string lowered_name = utf8_to_lower(name);
  const std::string text = lowered_name + " " + utf8_to_lower(keywords);
  std::int64_t score = 0;
  for (const std::string_view word : split_at_unicode_white_space(prepared_query)) {
    if (const std::size_t at = lowered_name.find(word); at != std::string::npos) {
      score += 1000 - static_cast<std::int64_t>(at);
    } else if (text.find(word) != std::string::npos) {
      score += 300;
    } else if (palette_chars_in_order(word, lowered_name)) {
      score += 120;
    } else if (palette_chars_in_order(word, text)) {
      score += 60;
    } else {
      return std::nullopt;
    }
  }
  score -= static_cast<std::int64_t>(lowered_name.size());
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(score, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::vector<CommandPaletteRow>> build_command_palette_list(const CommandCatalogView& catalog,
                                                                         bool palette_open, std::string_view query,
                                                                         const std::vector<std::string>& favorites,
                                                                         const std::vector<std::string>& recents) {
  if (!palette_open) return std::nullopt;
  const std::unordered_set<std::string_view> starred(favorites.begin(), favorites.end());
  std::vector<CommandPaletteRow> rows;
  const std::string prepared = prepare_palette_query(query);

  if (!prepared.empty()) {
    struct Scored {
      std::int32_t score;
      const CommandCatalogEntry* entry;
    };
    std::vector<Scored> matches;
    for (const CommandCatalogEntry& e : catalog.entries) {
      if (const auto score = palette_match_score(prepared, e.name, e.keywords)) matches.push_back({*score, &e});
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    rows.reserve(matches.size());
    for (const Scored& m : matches) rows.push_back(palette_row(catalog, *m.entry, starred, {}));
    return rows;
  }

  std::unordered_set<std::string_view> listed;
  const auto list_ids = [&](const std::vector<std::string>& ids, std::string_view section) {
    for (const std::string& id : ids) {
      const CommandCatalogEntry* e = palette_entry_by_id(catalog, id);
      if (!e || !listed.insert(e->id).second) continue;
      rows.push_back(palette_row(catalog, *e, starred, section));
    }
  };
  list_ids(favorites, kPaletteFavoritesSection);
  list_ids(recents, kPaletteRecentSection);

  std::vector<const CommandCatalogEntry*> rest;
  for (const CommandCatalogEntry& e : catalog.entries) {
    if (!listed.contains(e.id)) rest.push_back(&e);
  }
  std::stable_sort(rest.begin(), rest.end(), [](const CommandCatalogEntry* a, const CommandCatalogEntry* b) {
    return kPaletteCategoryRank[palette_category(*a)] < kPaletteCategoryRank[palette_category(*b)];
  });
  for (const CommandCatalogEntry* e : rest) rows.push_back(palette_row(catalog, *e, starred, {}));
  return rows;
}

std::vector<commands::QuickAccessEntry> build_quick_access_list(const CommandCatalogView& catalog,
                                                                const std::vector<std::string>& favorites) {
  std::vector<commands::QuickAccessEntry> out;
  for (const std::string& id : favorites) {
    const CommandCatalogEntry* e = palette_entry_by_id(catalog, id);
    if (!e) continue;
    commands::QuickAccessEntry q;
    q.id = e->id;
    q.name = e->name;
    if (catalog.unavailable_reason) q.unavailable_reason = catalog.unavailable_reason(*e);
    out.push_back(std::move(q));
  }
  return out;
}

}  // namespace tamsel::app
