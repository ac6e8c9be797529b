#pragma once
// The catalogue texts compiled into the program (generated at build time from
// src/i18n/catalogues/*.txt). The texts live for the whole process.

#include <string_view>

namespace tamsel::i18n {

// The built-in text of a canonical language tag ("en-US", "de", "ja", "fr",
// "es"); empty for any other tag, or when that catalogue was missing from the
// source tree at build time.
std::string_view builtin_catalogue_text(std::string_view tag);

}  // namespace tamsel::i18n
