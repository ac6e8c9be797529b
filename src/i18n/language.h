#pragma once
// The UI language and the translation lookup behind every label.
//
// Threads: every function here may be called from any thread. The language
// state is one process-wide record behind a reader-writer lock; `translate`
// holds it shared only for one lookup, `set_ui_language` exclusively only to
// store the new state (catalogues are parsed before the lock is taken).
// Texts returned by `translate` stay valid until the process ends.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "i18n/catalogue.h"

namespace tamsel::i18n {

struct Language {
  std::string_view tag;          // canonical tag
  std::string_view native_name;  // as listed in the language menu
};

// The supported languages, in menu order (also the order of matching in
// `detect_system_locale`).
inline constexpr std::array<Language, 5> LANGUAGES = {{
    {"en-US", "English (US)"},
    {"de", "Deutsch"},
    {"ja", "日本語"},
    {"fr", "Français"},
    {"es", "Español"},
}};

// The canonical tag equal byte for byte to `tag`, else none.
std::optional<std::string_view> canonical_language_tag(std::string_view tag);

// Selects "en-US", "de", "ja", "fr" or "es" when `tag` is exactly one of them;
// any other text, or none, selects the language `detect_system_locale` gives
// and leaves no explicit choice. Cannot fail.
void set_ui_language(const std::optional<std::string>& tag);

// The tag of the first candidate of `LC_ALL`, `LC_MESSAGES` and `LANG` (each
// when set, valid UTF-8 and not empty) whose language part names a supported
// language; "en-US" when none does. There is no separate desktop locale
// service to ask first on this platform.
std::string_view detect_system_locale();

// The matching step of `detect_system_locale` over given candidates, in order.
std::string_view detect_locale_from_candidates(std::span<const std::string_view> candidates);

// The active language's text for `key`, else the English text, else the key
// itself. Never allocates for a key that a catalogue holds.
std::string_view translate(std::string_view key);

struct TranslationArg {
  std::string_view name;
  std::string_view value;
};

// `translate(key)` with each "{name}" replaced by the first argument of that
// name; unknown placeholders and an unclosed "{" stay as written, and inserted
// values are not scanned again.
std::string translate_with_args(std::string_view key, std::span<const TranslationArg> args);

// The lookup order of `translate` over given catalogues: `active` when it is
// set and not empty, then `fallback`; none when neither holds the key.
std::optional<std::string_view> lookup_translation(const TranslationCatalogue* active,
                                                   const TranslationCatalogue& fallback,
                                                   std::string_view key);

// The placeholder filling of `translate_with_args` over a given text.
std::string fill_placeholders(std::string_view text, std::span<const TranslationArg> args);

// The active tag (always one of `LANGUAGES`).
std::string_view active_ui_language();

// The tag the user chose explicitly, or none when the language was detected.
std::optional<std::string_view> explicit_ui_language();

// Same as `active_ui_language`, as an owned string.
std::string active_language();

// `translate` in the language `tag` (one of `LANGUAGES`) rather than the
// active one: that language's text, else the English text, else the key.
// Takes no lock of the language state, only the catalogue store's own, so a
// caller may hold a lock of its own across it.
std::string_view translate_in(std::string_view tag, std::string_view key);

// A lookup fixed to one language, or following the active one when `tag` is none.
struct Translator {
  std::optional<std::string_view> tag;
  std::string_view operator()(std::string_view key) const { return tag ? translate_in(*tag, key) : translate(key); }
};

// The English catalogue that every lookup falls back to, parsed on first use.
const TranslationCatalogue& fallback_catalogue();

}  // namespace tamsel::i18n
