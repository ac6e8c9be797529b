#include "app/pending_font_family.h"

#include <algorithm>

namespace tamsel::app {

namespace {

char fold_ascii_letter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(const std::string& a, const std::string& b) {
  auto same = [](char x, char y) { return fold_ascii_letter(x) == fold_ascii_letter(y); };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

}  // namespace

void resolve_pending_font_family(TextFontFamilyChoice& choice) {
  if (!choice.pending_family || choice.installed_families.empty()) return;
  const auto& families = choice.installed_families;
  const auto found = std::find_if(families.begin(), families.end(), [&](const std::string& name) {
    return equal_ignoring_ascii_case(name, *choice.pending_family);
  });
  if (found != families.end()) choice.selected_family = static_cast<std::size_t>(found - families.begin());
  choice.pending_family.reset();
}

std::string font_family_to_save(const TextFontFamilyChoice& choice) {
  if (choice.selected_family < choice.installed_families.size())
    return choice.installed_families[choice.selected_family];
  return choice.pending_family.value_or(std::string());
}

}  // namespace tamsel::app
