#pragma once
// UTF-8 and UTF-16 conversions. File names on Linux are bytes that need not be
// UTF-8: bytes that are not part of a well-formed UTF-8 sequence travel as the
// lone low surrogates U+DC80..U+DCFF and come back as the same bytes, so such
// names survive a trip through UTF-16 unchanged.

#include <cstdint>
#include <string>
#include <string_view>

namespace tamsel {

std::u16string utf8_to_utf16(std::string_view text);
// Lone surrogates U+DC80..U+DCFF become their byte; other ill-formed units become U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
bool is_valid_utf8(std::string_view text);

}  // namespace tamsel
