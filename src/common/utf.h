#pragma once
// UTF-8 and UTF-16 conversions. File names on Linux are bytes that need not be
// UTF-8: bytes that are not part of a well-formed UTF-8 sequence travel as the
// lone low surrogates U+DC80..U+DCFF and come back as the same bytes, so such
// names survive a trip through UTF-16 unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

namespace tamsel {

std::u16string utf8_to_utf16(std::string_view text);
// Lone surrogates U+DC80..U+DCFF become their byte; other ill-formed units become U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
// Strict: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The first ill-formed UTF-8 sequence: where it starts and how many bytes of
// it are invalid (0 when the bytes end inside a sequence).
struct Utf8Fault {
  std::size_t at = 0;
  std::size_t len = 0;
};
std::optional<Utf8Fault> find_utf8_fault(std::string_view bytes);
// The first ill-formed sequence described ("invalid utf-8 sequence of 1 bytes
// from index 4", "incomplete utf-8 byte sequence from index 9"), or an empty
// string for well-formed UTF-8.
std::string utf8_error_text(std::string_view bytes);

// Decodes the character at `pos` into `cp` and gives its length in bytes; a
// byte that does not start a well-formed sequence is one byte read as U+FFFD.
std::size_t decode_utf8_at(std::string_view text, std::size_t pos, char32_t& cp);
void append_utf8(std::string& out, char32_t cp);
// Bytes `cp` takes in UTF-8.
std::size_t utf8_length(char32_t cp);
// Unicode White_Space.
bool is_unicode_white_space(char32_t cp);
// The words of UTF-8 text split at runs of Unicode white space.
std::vector<std::string_view> split_at_unicode_white_space(std::string_view text);

// The simple (one-to-one) lower-case mapping for the alphabets Tamsel's
// languages and users' file names mostly use: Latin (with Latin-1, Extended-A,
// the regular runs of Extended-B and Extended Additional, fullwidth forms),
// Greek, Cyrillic, Armenian and Georgian, plus the letter-like symbols.
// Other characters are returned unchanged. Unlike full Unicode lower-casing it
// never changes the number of characters (U+0130 becomes "i", not "i" with a
// combining dot) and has no context rule (a final capital sigma becomes σ, not ς).
char32_t simple_lowercase(char32_t cp);
// `simple_lowercase` over UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string utf8_to_lower(std::string_view text);

// Text from outside (file and entry names) made safe to show on one line of
// a message: control and bidirectional formatting characters are dropped,
// line and paragraph breaks and tabs become one blank, bytes that are not
// UTF-8 become U+FFFD, and text longer than `max_bytes` is cut at a character
// boundary and ends in "…" (the result stays within `max_bytes`).
std::string one_line_display_text(std::string_view text, std::size_t max_bytes);

}  // namespace tamsel
