#include "app/font_check.h"

#include <algorithm>

namespace tamsel::app {

namespace {

char font_check_fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool font_check_same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return font_check_fold(x) == font_check_fold(y); });
}

bool font_check_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool text_font_missing(std::string_view text, std::string_view family, bool first_flag, bool second_flag,
                       std::span<const InstalledFontFamily> installed) {
  if (std::all_of(text.begin(), text.end(), font_check_blank)) return false;
  const auto match = std::find_if(installed.begin(), installed.end(),
                                  [&](const InstalledFontFamily& f) { return font_check_same_name(f.name, family); });
  if (match == installed.end()) return true;
  const std::size_t slot = (first_flag ? 1 : 0) + (second_flag ? 2 : 0);
  return !(match->faces[slot] || std::any_of(match->faces.begin(), match->faces.end(), [](bool f) { return f; }));
}

}  // namespace tamsel::app
