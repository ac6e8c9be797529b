#include "settings/toml_hazard.h"

#include <vector>

#include "common/utf.h"

namespace tamsel::settings {

bool unanswerable_by_toml_white_space_table(char32_t c) {
  if (c < 0xA0 || c > 0xFEFF) return false;
  // The table cuts U+00A0..U+FEFF into blocks of 0x3FA characters and has
  // branches for blocks 5 and 7 only; blocks 0, 11 and 63 fall through to the
  // unreachable default unless the character is one of the three tested first.
  const std::uint32_t block = (static_cast<std::uint32_t>(c) - 0xA0u) / 0x3FAu;
  if (block != 0 && block != 11 && block != 63) return false;
  return c != 0xA0 && c != 0x3000 && c != 0xFEFF;
}

namespace {

// The library's own white-space sets, without the characters it cannot judge.
bool toml_horizontal_space(char32_t c) {
  return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200B) ||
         c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

bool toml_vertical_space(char32_t c) { return (c >= '\n' && c <= '\r') || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Where the parser stops reading a value that is not a string, array or table.
bool ends_bare_toml_value(char32_t c) {
  return toml_horizontal_space(c) || toml_vertical_space(c) || c == ',' || c == ']' || c == '}' || c == '#';
}

bool bare_toml_key_character(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Walks the document as the parser reads it: keys and values, the four kinds
// of string, comments, arrays, inline tables and table headers. A value that
// is not a string, array or table is read up to the next value terminator
// whatever it holds (quotes included), as the parser scans it. Text that leaves
// this grammar switches to `broken`, where every character counts.
class TomlHazardScanner {
 public:
  explicit TomlHazardScanner(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // the parser skips a byte order mark
  }

  std::optional<TomlHazard> run() {
    while (pos_ < text_.size()) {
      const char32_t c = current();
      std::optional<TomlHazard> found;
      switch (mode_) {
        case Mode::broken:
          if (unanswerable_by_toml_white_space_table(c)) return here(c);
          advance();
          break;
        case Mode::comment:
          if (c == '\n') {
            mode_ = Mode::code;  // the line break belongs to the structure
          } else {
            advance();
          }
          break;
        case Mode::basic:
        case Mode::literal: single_line_string(c); break;
        case Mode::multi_literal:
          if (c == '\'') {
            quote_run('\'');
          } else {
            advance();
          }
          break;
        case Mode::multi_basic: found = multi_line_basic_string(c); break;
        case Mode::code: found = structure(c); break;
      }
      if (found) return found;
    }
    return std::nullopt;
  }

 private:
  enum class Mode { code, comment, basic, literal, multi_basic, multi_literal, broken };
  enum class Expect { key, after_key, value, after_value };
  enum class Frame { array, inline_table, table_header, array_table_header };

  char32_t current() const {
    char32_t c = 0;
    decode_utf8_at(text_, pos_, c);
    return c;
  }
  char byte_at(std::size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  void advance() {
    char32_t c = 0;
    pos_ += decode_utf8_at(text_, pos_, c);
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }
  TomlHazard here(char32_t c) const { return {c, line_, column_}; }
  bool top_is(Frame f) const { return !frames_.empty() && frames_.back() == f; }
  void break_off() { mode_ = Mode::broken; }

  void open_string(char quote) {
    const bool multi_line = byte_at(1) == quote && byte_at(2) == quote;
    for (int i = 0; i < (multi_line ? 3 : 1); ++i) advance();
    if (quote == '"') {
      mode_ = multi_line ? Mode::multi_basic : Mode::basic;
    } else {
      mode_ = multi_line ? Mode::multi_literal : Mode::literal;
    }
    skipping_ = false;
  }
  void close_string() {
    mode_ = Mode::code;
    expect_ = expect_ == Expect::key ? Expect::after_key : Expect::after_value;
  }
  // A run of quotes in a multi-line string: three to five end it (the extra
  // ones are text), fewer are text.
  void quote_run(char quote) {
    int run = 0;
    while (run < 5 && byte_at(0) == quote) {
      advance();
      ++run;
    }
    if (run >= 3) {
      close_string();
    } else {
      skipping_ = false;
    }
  }

  void single_line_string(char32_t c) {
    const bool basic = mode_ == Mode::basic;
    if (basic && c == '\\') {
      advance();
      if (pos_ < text_.size()) advance();  // the escaped character, whatever it is
    } else if (c == (basic ? U'"' : U'\'')) {
      advance();
      close_string();
    } else if (c == '\n' || c == '\r') {
      break_off();  // an unterminated string
    } else {
      advance();
    }
  }

  std::optional<TomlHazard> multi_line_basic_string(char32_t c) {
    if (c == '"') {
      quote_run('"');
      return std::nullopt;
    }
    if (c >= '\n' && c <= '\r') {  // line breaks keep a skip going
      advance();
      return std::nullopt;
    }
    if (c != '\\') {
      if (skipping_) {
        // The first character after a line-ending backslash is asked about.
        if (unanswerable_by_toml_white_space_table(c)) return here(c);
        if (!toml_horizontal_space(c)) skipping_ = false;
      }
      advance();
      return std::nullopt;
    }
    advance();
    skipping_ = false;
    if (pos_ >= text_.size()) return std::nullopt;
    const char32_t escaped = current();
    if (unanswerable_by_toml_white_space_table(escaped)) return here(escaped);
    if (!toml_horizontal_space(escaped) && !toml_vertical_space(escaped)) {
      advance();  // an ordinary escape
      return std::nullopt;
    }
    // A line-ending backslash: spaces and tabs, then a line break, are skipped,
    // and the parser asks about each character until the first that is not one.
    while (byte_at(0) == ' ' || byte_at(0) == '\t') advance();
    if (pos_ >= text_.size()) return std::nullopt;
    const char32_t after = current();
    if (unanswerable_by_toml_white_space_table(after)) return here(after);
    if (after == '\n') {
      advance();
    } else if (after == '\r' && byte_at(1) == '\n') {
      advance();
      advance();
    } else {
      break_off();
      return std::nullopt;
    }
    skipping_ = true;
    return std::nullopt;
  }

  std::optional<TomlHazard> structure(char32_t c) {
    if (c == ' ' || c == '\t') {
      advance();
      return std::nullopt;
    }
    if (c == '\n' || (c == '\r' && byte_at(1) == '\n')) {
      if (c == '\r') advance();
      advance();
      line_break();
      return std::nullopt;
    }
    if (c == '#') {
      mode_ = Mode::comment;
      advance();
      return std::nullopt;
    }
    if (unanswerable_by_toml_white_space_table(c)) return here(c);
    switch (expect_) {
      case Expect::key: key(c); break;
      case Expect::after_key: after_key(c); break;
      case Expect::value: return value(c);
      case Expect::after_value: after_value(c); break;
    }
    return std::nullopt;
  }

  void line_break() {
    if (frames_.empty()) {
      if (expect_ == Expect::key || expect_ == Expect::after_value) {
        expect_ = Expect::key;
      } else {
        break_off();
      }
    } else if (!top_is(Frame::array)) {
      break_off();
    }
  }

  void key(char32_t c) {
    if (c == '"' || c == '\'') {
      open_string(static_cast<char>(c));
    } else if (bare_toml_key_character(c)) {
      while (pos_ < text_.size() && bare_toml_key_character(current())) advance();
      expect_ = Expect::after_key;
    } else if (c == '[' && frames_.empty()) {
      advance();
      Frame header = Frame::table_header;
      if (byte_at(0) == '[') {
        advance();
        header = Frame::array_table_header;
      }
      frames_.push_back(header);
    } else if (c == '}' && top_is(Frame::inline_table)) {
      advance();
      frames_.pop_back();
      expect_ = Expect::after_value;
    } else {
      break_off();
    }
  }

  void after_key(char32_t c) {
    if (c == '.') {
      advance();
      expect_ = Expect::key;
    } else if (c == '=' && (frames_.empty() || top_is(Frame::inline_table))) {
      advance();
      expect_ = Expect::value;
    } else if (c == ']' && (top_is(Frame::table_header) || top_is(Frame::array_table_header))) {
      advance();
      if (top_is(Frame::array_table_header)) {
        if (byte_at(0) != ']') {
          break_off();
          return;
        }
        advance();
      }
      frames_.pop_back();
      expect_ = Expect::after_value;
    } else {
      break_off();
    }
  }

  std::optional<TomlHazard> value(char32_t c) {
    if (c == '"' || c == '\'') {
      open_string(static_cast<char>(c));
    } else if (c == '[') {
      advance();
      frames_.push_back(Frame::array);
    } else if (c == '{') {
      advance();
      frames_.push_back(Frame::inline_table);
      expect_ = Expect::key;
    } else if (c == ']' && top_is(Frame::array)) {
      advance();
      frames_.pop_back();
      expect_ = Expect::after_value;
    } else if (ends_bare_toml_value(c)) {
      break_off();
    } else {
      return bare_value();
    }
    return std::nullopt;
  }

  // A number, boolean or date: read to the next terminator. A date followed by
  // one space and a digit is read on as a date-time, so any value is here.
  std::optional<TomlHazard> bare_value() {
    for (;;) {
      while (pos_ < text_.size()) {
        const char32_t c = current();
        if (ends_bare_toml_value(c)) break;
        if (unanswerable_by_toml_white_space_table(c)) return here(c);
        advance();
      }
      if (byte_at(0) != ' ' || byte_at(1) < '0' || byte_at(1) > '9') break;
      advance();
    }
    expect_ = Expect::after_value;
    return std::nullopt;
  }

  void after_value(char32_t c) {
    if (c == ',' && top_is(Frame::array)) {
      advance();
      expect_ = Expect::value;
    } else if (c == ',' && top_is(Frame::inline_table)) {
      advance();
      expect_ = Expect::key;
    } else if ((c == ']' && top_is(Frame::array)) || (c == '}' && top_is(Frame::inline_table))) {
      advance();
      frames_.pop_back();
    } else {
      break_off();
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 1;
  Mode mode_ = Mode::code;
  Expect expect_ = Expect::key;
  std::vector<Frame> frames_;
  bool skipping_ = false;  // after a line-ending backslash, until the next text
};

}  // namespace

std::optional<TomlHazard> find_toml_parser_hazard(std::string_view text) { return TomlHazardScanner(text).run(); }

}  // namespace tamsel::settings
