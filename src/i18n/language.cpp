#include "i18n/language.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/once_cell.h"
#include "common/utf.h"
#include "i18n/builtin_catalogues.h"

namespace tamsel::i18n {
namespace {

constexpr std::string_view kEnglish = "en-US";

struct LanguageState {
  std::shared_mutex mutex;
  std::string_view active_tag = kEnglish;           // always a tag of LANGUAGES
  std::optional<std::string_view> explicit_tag;     // likewise
  const TranslationCatalogue* catalogue = nullptr;  // none for English
};

// Process-wide records are built on first use and never destroyed, so a
// thread still translating while the process exits never sees them torn down.
LanguageState& language_state() {
  static LanguageState* state = new LanguageState();
  return *state;
}

struct CatalogueCache {
  std::mutex mutex;
  // At most the four non-English languages; entries are never removed, so
  // catalogue pointers handed out stay valid.
  std::vector<std::pair<std::string_view, std::unique_ptr<TranslationCatalogue>>> entries;
};

CatalogueCache& catalogue_cache() {
  static CatalogueCache* cache = new CatalogueCache();
  return *cache;
}

OnceCell<TranslationCatalogue>& fallback_cell() {
  static OnceCell<TranslationCatalogue>* cell = new OnceCell<TranslationCatalogue>();
  return *cell;
}

// A key that no catalogue holds is returned as the text itself. The caller's
// key may be a temporary, so it is copied once into a process-wide set and
// the copy is returned; the set only grows by keys that code actually asks
// for and that are missing, which a complete catalogue never has.
std::string_view intern_missing_key(std::string_view key) {
  static std::mutex* mutex = new std::mutex();
  static std::unordered_set<std::string>* keys = new std::unordered_set<std::string>();
  std::lock_guard lock(*mutex);
  return *keys->emplace(key).first;
}

const TranslationCatalogue* cached_catalogue(std::string_view tag) {
  CatalogueCache& cache = catalogue_cache();
  std::lock_guard lock(cache.mutex);
  for (const auto& [cached_tag, catalogue] : cache.entries) {
    if (cached_tag == tag) return catalogue.get();
  }
  // Rejected lines have no visible effect: such a key falls back to English.
  auto parsed = parse_translation_catalogue(builtin_catalogue_text(tag));
  cache.entries.emplace_back(tag, std::make_unique<TranslationCatalogue>(std::move(parsed.catalogue)));
  return cache.entries.back().second.get();
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<std::string_view> canonical_language_tag(std::string_view tag) {
  for (const Language& language : LANGUAGES) {
    if (language.tag == tag) return language.tag;
  }
  return std::nullopt;
}

std::string_view detect_locale_from_candidates(std::span<const std::string_view> candidates) {
  for (std::string_view candidate : candidates) {
    const std::size_t cut = candidate.find_first_of("-.@_");
    const std::string_view part = candidate.substr(0, cut);
    if (part.empty()) continue;
    std::string lower;
    lower.reserve(part.size());
    for (char c : part) lower.push_back(ascii_lower(c));
    if (lower == "c" || lower == "posix") continue;
    for (const Language& language : LANGUAGES) {
      const std::string_view prefix = language.tag.substr(0, language.tag.find('-'));
      if (lower == prefix) return language.tag;
    }
  }
  return kEnglish;
}

std::string_view detect_system_locale() {
  std::vector<std::string_view> candidates;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr) continue;
    const std::string_view text(value);
    if (text.empty() || !is_valid_utf8(text)) continue;
    candidates.push_back(text);
  }
  return detect_locale_from_candidates(candidates);
}

void set_ui_language(const std::optional<std::string>& tag) {
  std::optional<std::string_view> explicit_tag;
  if (tag) explicit_tag = canonical_language_tag(*tag);
  const std::string_view active = explicit_tag ? *explicit_tag : detect_system_locale();
  const TranslationCatalogue* catalogue = active == kEnglish ? nullptr : cached_catalogue(active);

  LanguageState& state = language_state();
  std::unique_lock lock(state.mutex);
  state.active_tag = active;
  state.explicit_tag = explicit_tag;
  state.catalogue = catalogue;
}

const TranslationCatalogue& fallback_catalogue() {
  return fallback_cell().get_or_init(
      [] { return std::move(parse_translation_catalogue(builtin_catalogue_text(kEnglish)).catalogue); });
}

std::string_view translate(std::string_view key) {
  {
    LanguageState& state = language_state();
    std::shared_lock lock(state.mutex);
    if (state.catalogue != nullptr && !state.catalogue->empty()) {
      if (const std::string_view* text = state.catalogue->find(key)) return *text;
    }
  }
  if (const std::string_view* text = fallback_catalogue().find(key)) return *text;
  return intern_missing_key(key);
}

std::string_view translate_in(std::string_view tag, std::string_view key) {
  if (const std::optional<std::string_view> known = canonical_language_tag(tag); known && *known != kEnglish) {
    const TranslationCatalogue* catalogue = cached_catalogue(*known);
    if (catalogue != nullptr && !catalogue->empty()) {
      if (const std::string_view* text = catalogue->find(key)) return *text;
    }
  }
  if (const std::string_view* text = fallback_catalogue().find(key)) return *text;
  return intern_missing_key(key);
}

std::string fill_placeholders(std::string_view text, std::span<const TranslationArg> args) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find('{', pos);
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, open - pos));
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(open));
      break;
    }
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const TranslationArg* match = nullptr;
    for (const TranslationArg& arg : args) {
      if (arg.name == name) {
        match = &arg;
        break;
      }
    }
    if (match != nullptr) {
      out.append(match->value);
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    pos = close + 1;
  }
  return out;
}

std::string translate_with_args(std::string_view key, std::span<const TranslationArg> args) {
  return fill_placeholders(translate(key), args);
}

std::optional<std::string_view> lookup_translation(const TranslationCatalogue* active,
                                                   const TranslationCatalogue& fallback,
                                                   std::string_view key) {
  if (active != nullptr && !active->empty()) {
    if (const std::string_view* text = active->find(key)) return *text;
  }
  if (const std::string_view* text = fallback.find(key)) return *text;
  return std::nullopt;
}

std::string_view active_ui_language() {
  LanguageState& state = language_state();
  std::shared_lock lock(state.mutex);
  return state.active_tag;
}

std::optional<std::string_view> explicit_ui_language() {
  LanguageState& state = language_state();
  std::shared_lock lock(state.mutex);
  return state.explicit_tag;
}

std::string active_language() { return std::string(active_ui_language()); }

}  // namespace tamsel::i18n
