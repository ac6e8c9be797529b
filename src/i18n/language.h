#pragma once
// The UI language: which built-in catalogue `translate` reads first.

#include <optional>
#include <string>

namespace tamsel::i18n {

// Selects "en-US", "de", "ja", "fr" or "es"; any other tag, or none, selects
// the language detected from the system locale. Any thread may call it.
void set_ui_language(const std::optional<std::string>& tag);

// The active language code.
std::string active_language();

}  // namespace tamsel::i18n
