#include "common/utf.h"

namespace tamsel {
namespace {

// Length of the well-formed UTF-8 sequence at `i`, and its code point; 0 when ill-formed.
int decode_one(std::string_view s, size_t i, char32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  int len = 0;
  char32_t min = 0;
  if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
  else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
  else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
  else return 0;
  if (i + len > s.size()) return 0;
  for (int k = 1; k < len; ++k) {
    unsigned char d = b(i + k);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t decode_utf8_at(std::string_view text, std::size_t pos, char32_t& cp) {
  int n = decode_one(text, pos, cp);
  if (n == 0) {
    cp = 0xFFFD;
    return 1;
  }
  return static_cast<std::size_t>(n);
}

std::size_t utf8_length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    int n = decode_one(s, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::u16string utf8_to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    int n = decode_one(s, i, cp);
    if (n == 0) {
      unsigned char raw = static_cast<unsigned char>(s[i]);
      // Bytes below 0x80 are always well-formed, so only 0x80..0xFF arrive here.
      out += static_cast<char16_t>(0xDC00 + raw);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += n;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      append_utf8(out, cp);
      ++i;
    } else if (u >= 0xDC80 && u <= 0xDCFF) {
      out += static_cast<char>(u - 0xDC00);
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

namespace {

// Runs where every upper-case letter is followed by its lower-case one.
struct AlternatingCaseRun {
  char32_t first;  // the first upper-case letter of the run
  char32_t last;
};
constexpr AlternatingCaseRun kAlternatingCaseRuns[] = {
    {0x0100, 0x012E}, {0x0132, 0x0136}, {0x0139, 0x0147}, {0x014A, 0x0176}, {0x0179, 0x017D},
    {0x01CD, 0x01DB}, {0x01DE, 0x01EE}, {0x01F8, 0x021E}, {0x0222, 0x0232}, {0x0246, 0x024E},
    {0x03D8, 0x03EE}, {0x0460, 0x0480}, {0x048A, 0x04BE}, {0x04C1, 0x04CD}, {0x04D0, 0x052E},
    {0x1E00, 0x1E94}, {0x1EA0, 0x1EFE},
};

// Runs of upper-case letters whose lower-case letters lie at a fixed distance.
struct ShiftedCaseRun {
  char32_t first;
  char32_t last;
  char32_t shift;
};
constexpr ShiftedCaseRun kShiftedCaseRuns[] = {
    {0x0041, 0x005A, 32}, {0x00C0, 0x00D6, 32}, {0x00D8, 0x00DE, 32}, {0x0388, 0x038A, 37},
    {0x038E, 0x038F, 63}, {0x0391, 0x03A1, 32}, {0x03A3, 0x03AB, 32}, {0x0400, 0x040F, 80},
    {0x0410, 0x042F, 32}, {0x0531, 0x0556, 48}, {0x10A0, 0x10C5, 0x2D00 - 0x10A0}, {0x2160, 0x216F, 16},
    {0x24B6, 0x24CF, 26}, {0xFF21, 0xFF3A, 32},
};

// Single letters whose lower-case form lies elsewhere.
struct CasePair {
  char32_t upper;
  char32_t lower;
};
constexpr CasePair kSingleCasePairs[] = {
    {0x0130, 0x0069}, {0x0178, 0x00FF}, {0x01C4, 0x01C6}, {0x01C5, 0x01C6}, {0x01C7, 0x01C9},
    {0x01C8, 0x01C9}, {0x01CA, 0x01CC}, {0x01CB, 0x01CC}, {0x01F1, 0x01F3}, {0x01F2, 0x01F3},
    {0x01F4, 0x01F5}, {0x0386, 0x03AC}, {0x038C, 0x03CC}, {0x04C0, 0x04CF}, {0x10C7, 0x2D27},
    {0x10CD, 0x2D2D}, {0x1E9E, 0x00DF}, {0x2126, 0x03C9}, {0x212A, 0x006B}, {0x212B, 0x00E5},
};

// Bidirectional formatting characters, which could make a name read differently.
bool is_bidi_format_character(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

char32_t simple_lowercase(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  for (const ShiftedCaseRun& r : kShiftedCaseRuns) {
    if (c >= r.first && c <= r.last) return c + r.shift;
  }
  for (const AlternatingCaseRun& r : kAlternatingCaseRuns) {
    if (c >= r.first && c <= r.last + 1) return ((c - r.first) % 2 == 0) ? c + 1 : c;
  }
  for (const CasePair& p : kSingleCasePairs) {
    if (c == p.upper) return p.lower;
  }
  return c;
}

std::string utf8_to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    at += decode_utf8_at(text, at, cp);
    append_utf8(out, simple_lowercase(cp));
  }
  return out;
}

std::string one_line_display_text(std::string_view text, std::size_t max_bytes) {
  constexpr std::string_view kEllipsis = "\u2026";
  std::string out;
  bool cut = false;
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    at += decode_utf8_at(text, at, cp);
    const bool line_break = cp == '\t' || cp == '\n' || cp == '\r' || cp == 0x0B || cp == 0x0C || cp == 0x85 ||
                            cp == 0x2028 || cp == 0x2029;
    if (line_break) {
      if (!out.empty() && out.back() != ' ') cp = ' ';
      else continue;
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || is_bidi_format_character(cp)) {
      continue;
    }
    if (out.size() + utf8_length(cp) > max_bytes) {
      cut = true;
      break;
    }
    append_utf8(out, cp);
  }
  if (cut) {
    // Make room for the ellipsis without splitting a character.
    while (!out.empty() && out.size() + kEllipsis.size() > max_bytes) {
      std::size_t start = out.size() - 1;
      while (start > 0 && (static_cast<unsigned char>(out[start]) & 0xC0) == 0x80) --start;
      out.resize(start);
    }
    if (out.size() + kEllipsis.size() <= max_bytes) out += kEllipsis;
  }
  return out;
}

std::optional<Utf8Fault> find_utf8_fault(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t width = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      width = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      width = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      width = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return Utf8Fault{i, 1};
    }
    if (i + 1 >= n) return Utf8Fault{i, 0};
    if (s[i + 1] < lo || s[i + 1] > hi) return Utf8Fault{i, 1};
    for (size_t k = 2; k < width; ++k) {
      if (i + k >= n) return Utf8Fault{i, 0};
      if ((s[i + k] & 0xC0) != 0x80) return Utf8Fault{i, k};
    }
    i += width;
  }
  return std::nullopt;
}

std::string utf8_error_text(std::string_view bytes) {
  auto f = find_utf8_fault(bytes);
  if (!f) return {};
  if (f->len == 0) return "incomplete utf-8 byte sequence from index " + std::to_string(f->at);
  return "invalid utf-8 sequence of " + std::to_string(f->len) + " bytes from index " +
         std::to_string(f->at);
}

std::vector<std::string_view> split_at_unicode_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t word_start = std::string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    const std::size_t n = decode_utf8_at(text, at, cp);
    if (is_unicode_white_space(cp)) {
      if (word_start != std::string_view::npos) words.push_back(text.substr(word_start, at - word_start));
      word_start = std::string_view::npos;
    } else if (word_start == std::string_view::npos) {
      word_start = at;
    }
    at += n;
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

}  // namespace tamsel
