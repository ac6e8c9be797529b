#pragma once
// Characters the TOML library must never meet where it checks for white
// space. toml++ 3.3 decides whether a character is white space through a
// generated table whose switch has no branch for three blocks of non-ASCII
// characters (U+00A1..U+0499, U+2C5E..U+3057 and U+FB26..U+FEFE, except
// U+3000): asking about one of them reaches __builtin_unreachable(). The
// parser asks about every character outside strings and comments, and inside
// multi-line basic strings right after a backslash and while it skips the
// white space that follows a line-ending backslash. Anywhere else these
// characters are ordinary text.
//
// Any thread may call; nothing here keeps state.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tamsel::settings {

// True for the characters the library's white-space table has no answer for.
bool unanswerable_by_toml_white_space_table(char32_t c);

struct TomlHazard {
  char32_t code_point = 0;
  std::uint32_t line = 0;    // 1-based
  std::uint32_t column = 0;  // 1-based, in characters
};

// The first such character that the parser would ask about, or nothing.
// Follows the document's structure the way the parser reads it; once the text
// stops being TOML, every later occurrence counts, since the parser's reading
// of broken text is not followed further.
std::optional<TomlHazard> find_toml_parser_hazard(std::string_view text);

}  // namespace tamsel::settings
