#pragma once
// One language's table from i18n key to text, parsed from a catalogue text of
// "key = value" lines.
//
// Ownership: keys, and values that needed no unescaping, are views into the
// parsed text, so the text must outlive the catalogue (the built-in texts live
// for the whole process). Values that were unescaped are owned by the
// catalogue. A catalogue is not changed after parsing; any thread may read it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tamsel::i18n {

class TranslationCatalogue {
 public:
  TranslationCatalogue() = default;
  TranslationCatalogue(TranslationCatalogue&&) noexcept = default;
  TranslationCatalogue& operator=(TranslationCatalogue&&) noexcept = default;
  TranslationCatalogue(const TranslationCatalogue&) = delete;
  TranslationCatalogue& operator=(const TranslationCatalogue&) = delete;

  // Exact, case-sensitive lookup; nullptr when the key is absent. The text
  // stays valid as long as the catalogue (and its source text) does.
  const std::string_view* find(std::string_view key) const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // A later insert of the same key replaces the earlier value.
  void insert_view(std::string_view key, std::string_view value);
  void insert_owned(std::string_view key, std::string value);

 private:
  std::unordered_map<std::string_view, std::string_view> entries_;
  // unique_ptr keeps each string's bytes in place when the vector grows.
  std::vector<std::unique_ptr<std::string>> owned_values_;
};

struct CatalogueParse {
  TranslationCatalogue catalogue;
  std::vector<std::uint64_t> rejected_lines;  // 1-based line numbers
};

// Parses a catalogue text. Never fails: a line that is not blank, not a
// comment and not a valid "key = value" line only adds its number to
// `rejected_lines`.
CatalogueParse parse_translation_catalogue(std::string_view text);

// One accepted "key = value" line, in text order, with the value as written
// (before unescaping). Used to check the order and layout of catalogues.
struct CatalogueLine {
  std::uint64_t line_number = 0;
  std::string_view key;
  std::string_view raw_value;
};

// Every accepted line in text order (duplicates included), with the same
// rules as `parse_translation_catalogue`.
std::vector<CatalogueLine> catalogue_lines_in_order(std::string_view text);

// Removes Unicode white space at both ends of UTF-8 text.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace tamsel::i18n
