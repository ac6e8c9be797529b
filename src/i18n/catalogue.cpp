#include "i18n/catalogue.h"

#include "common/utf.h"

#include <utility>

namespace tamsel::i18n {
namespace {


std::string_view trim_leading(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    const std::size_t len = decode_utf8_at(text, pos, cp);
    if (!is_unicode_white_space(cp)) break;
    pos += len;
  }
  return text.substr(pos);
}

bool contains_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    pos += decode_utf8_at(text, pos, cp);
    if (is_unicode_white_space(cp)) return true;
  }
  return false;
}

std::string unescape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c != '\\' || i + 1 == raw.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    const char next = raw[i + 1];
    if (next == 'n') {
      out.push_back('\n');
    } else if (next == '\\') {
      out.push_back('\\');
    } else {
      out.push_back('\\');
      out.push_back(next);
    }
    i += 2;
  }
  return out;
}

enum class LineKind { Skip, Reject, Entry };

struct ClassifiedLine {
  LineKind kind = LineKind::Skip;
  std::string_view key;
  std::string_view raw_value;
};

ClassifiedLine classify(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (trim_unicode_white_space(line).empty()) return {};
  const std::string_view body = trim_leading(line);
  if (body.front() == '#') return {};
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {LineKind::Reject, {}, {}};
  const std::string_view key = trim_unicode_white_space(line.substr(0, eq));
  if (key.empty() || contains_white_space(key)) return {LineKind::Reject, {}, {}};
  std::string_view value = line.substr(eq + 1);
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return {LineKind::Entry, key, value};
}

// Calls `on_line(number, classified)` for every line. A carriage return right
// before a line feed belongs to the separator; a last piece after the final
// line feed is a line only when it is not empty.
template <class F>
void for_each_line(std::string_view text, F&& on_line) {
  std::size_t pos = 0;
  std::uint64_t number = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    std::string_view line;
    if (lf == std::string_view::npos) {
      line = text.substr(pos);
      pos = text.size();
    } else {
      line = text.substr(pos, lf - pos);
      pos = lf + 1;
    }
    ++number;
    on_line(number, classify(line));
  }
}

}  // namespace


std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t pos = 0;
  std::size_t first = std::string_view::npos;
  std::size_t end = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    const std::size_t len = decode_utf8_at(text, pos, cp);
    if (!is_unicode_white_space(cp)) {
      if (first == std::string_view::npos) first = pos;
      end = pos + len;
    }
    pos += len;
  }
  if (first == std::string_view::npos) return text.substr(0, 0);
  return text.substr(first, end - first);
}

const std::string_view* TranslationCatalogue::find(std::string_view key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

void TranslationCatalogue::insert_view(std::string_view key, std::string_view value) {
  entries_.insert_or_assign(key, value);
}

void TranslationCatalogue::insert_owned(std::string_view key, std::string value) {
  owned_values_.push_back(std::make_unique<std::string>(std::move(value)));
  entries_.insert_or_assign(key, std::string_view(*owned_values_.back()));
}

CatalogueParse parse_translation_catalogue(std::string_view text) {
  CatalogueParse result;
  for_each_line(text, [&](std::uint64_t number, const ClassifiedLine& line) {
    switch (line.kind) {
      case LineKind::Skip:
        break;
      case LineKind::Reject:
        result.rejected_lines.push_back(number);
        break;
      case LineKind::Entry:
        if (line.raw_value.find('\\') == std::string_view::npos) {
          result.catalogue.insert_view(line.key, line.raw_value);
        } else {
          result.catalogue.insert_owned(line.key, unescape(line.raw_value));
        }
        break;
    }
  });
  return result;
}

std::vector<CatalogueLine> catalogue_lines_in_order(std::string_view text) {
  std::vector<CatalogueLine> lines;
  for_each_line(text, [&](std::uint64_t number, const ClassifiedLine& line) {
    if (line.kind == LineKind::Entry) lines.push_back({number, line.key, line.raw_value});
  });
  return lines;
}

}  // namespace tamsel::i18n
