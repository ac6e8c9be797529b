#include "common/json.h"

#include <charconv>
#include <cmath>
#include <functional>

namespace tamsel::json {

Value Value::make_bool(bool b) {
  Value v;
  v.kind_ = Kind::boolean;
  v.bool_ = b;
  return v;
}
Value Value::make_number(std::string text) {
  Value v;
  v.kind_ = Kind::number;
  v.text_ = std::move(text);
  return v;
}
Value Value::make_string(std::string s) {
  Value v;
  v.kind_ = Kind::string;
  v.text_ = std::move(s);
  return v;
}
Value Value::make_array(Array a) {
  Value v;
  v.kind_ = Kind::array;
  v.array_ = std::move(a);
  return v;
}
Value Value::make_object(Object o) {
  Value v;
  v.kind_ = Kind::object;
  v.object_ = std::move(o);
  return v;
}

const Value* Value::find(std::string_view key) const {
  for (const auto& [k, v] : object_) {
    if (k == key) return &v;
  }
  return nullptr;
}

bool Value::is_integer_form() const {
  return kind_ == Kind::number && text_.find_first_of(".eE") == std::string::npos;
}

std::optional<std::uint64_t> Value::as_u64() const {
  if (!is_integer_form() || text_.empty() || text_[0] == '-') return std::nullopt;
  std::uint64_t v = 0;
  auto r = std::from_chars(text_.data(), text_.data() + text_.size(), v);
  if (r.ec != std::errc() || r.ptr != text_.data() + text_.size()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> Value::as_i64() const {
  if (!is_integer_form()) return std::nullopt;
  std::int64_t v = 0;
  auto r = std::from_chars(text_.data(), text_.data() + text_.size(), v);
  if (r.ec != std::errc() || r.ptr != text_.data() + text_.size()) return std::nullopt;
  return v;
}

std::optional<double> Value::as_double() const {
  if (kind_ != Kind::number) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(text_.data(), text_.data() + text_.size(), v);
  if (r.ptr != text_.data() + text_.size()) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    // Too large: an infinity of the right sign; too small: zero.
    const bool neg = !text_.empty() && text_[0] == '-';
    const bool huge = text_.find_first_of("eE") != std::string::npos
                          ? text_[text_.find_first_of("eE") + 1] != '-'
                          : true;
    return huge ? (neg ? -HUGE_VAL : HUGE_VAL) : (neg ? -0.0 : 0.0);
  }
  if (r.ec != std::errc()) return std::nullopt;
  return v;
}

namespace {

// The keys of one object being parsed, for the duplicate check: an
// open-addressed table of (hash, member index) in one allocation, so the check
// stays linear and cache-friendly for objects of any size.
class JsonKeyIndex {
 public:
  bool active() const { return !slots_.empty(); }
  static std::size_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

  // Starts indexing with every member so far.
  void index_all(const Object& members) {
    for (std::size_t i = 0; i < members.size(); ++i) add(i, hash_of(members[i].first));
  }
  bool contains(const Object& members, std::string_view key, std::size_t hash) const {
    if (slots_.empty()) return false;
    for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
      const Slot& slot = slots_[i];
      if (slot.member == kEmpty) return false;
      if (slot.hash == hash && members[slot.member].first == key) return true;
    }
  }
  void add(std::size_t member, std::size_t hash) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place(Slot{hash, member});
    ++count_;
  }

 private:
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
  struct Slot {
    std::size_t hash = 0;
    std::size_t member = kEmpty;
  };
  std::size_t mask() const { return slots_.size() - 1; }
  void place(Slot s) {
    std::size_t i = s.hash & mask();
    while (slots_[i].member != kEmpty) i = (i + 1) & mask();
    slots_[i] = s;
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& s : old) {
      if (s.member != kEmpty) place(s);
    }
  }

  std::vector<Slot> slots_;  // size a power of two, at most half full
  std::size_t count_ = 0;
};

class Parser {
 public:
  Parser(std::string_view text, const ParseOptions& options) : s_(text), opt_(options) {}

  Result<Value> run() {
    skip_ws();
    if (pos_ >= s_.size()) return fail("empty text");
    Value v;
    if (!value(v, 0)) return error_;
    skip_ws();
    if (pos_ != s_.size()) return fail("trailing characters");
    return v;
  }

 private:
  Error fail(std::string what) {
    error_ = make_error(ErrorCode::parse, what + " at " + describe_position(s_, pos_));
    return error_;
  }

  void skip_ws() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) {
      fail("expected value");
      return false;
    }
    pos_ += word.size();
    return true;
  }

  bool value(Value& out, std::size_t depth) {
    if (pos_ >= s_.size()) {
      fail("unexpected end of text");
      return false;
    }
    const std::size_t start = pos_;
    const bool ok = value_at(out, depth);
    if (ok) out.set_offset(start);
    return ok;
  }

  bool value_at(Value& out, std::size_t depth) {
    const char c = s_[pos_];
    switch (c) {
      case 'n':
        if (!literal("null")) return false;
        out = Value::make_null();
        return true;
      case 't':
        if (!literal("true")) return false;
        out = Value::make_bool(true);
        return true;
      case 'f':
        if (!literal("false")) return false;
        out = Value::make_bool(false);
        return true;
      case '"': {
        std::string str;
        if (!string(str)) return false;
        out = Value::make_string(std::move(str));
        return true;
      }
      case '[':
      case '{':
        if (depth + 1 > opt_.max_depth) {
          fail("recursion limit exceeded");
          return false;
        }
        return c == '[' ? array(out, depth + 1) : object(out, depth + 1);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        fail("expected value");
        return false;
    }
  }

  bool number(Value& out) {
    const std::size_t start = pos_;
    auto digits = [&] {
      const std::size_t b = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > b;
    };
    if (s_[pos_] == '-') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      fail("invalid number");
      return false;
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!digits()) {
        fail("invalid number");
        return false;
      }
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digits()) {
        fail("invalid number");
        return false;
      }
    }
    out = Value::make_number(std::string(s_.substr(start, pos_ - start)));
    return true;
  }

  static void put_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  bool hex4(std::uint32_t& v) {
    if (pos_ + 4 > s_.size()) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  bool string(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      if (pos_ >= s_.size()) {
        fail("unterminated string");
        return false;
      }
      const auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) {
        fail("control character in string");
        return false;
      }
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        ++pos_;
        continue;
      }
      ++pos_;
      if (pos_ >= s_.size()) {
        fail("unterminated string");
        return false;
      }
      const char e = s_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!hex4(cp)) {
            fail("invalid escape");
            return false;
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t lo = 0;
            if (s_.substr(pos_, 2) != "\\u" || (pos_ += 2, !hex4(lo)) || lo < 0xDC00 || lo > 0xDFFF) {
              fail("lone surrogate in string");
              return false;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("lone surrogate in string");
            return false;
          }
          put_utf8(out, cp);
          break;
        }
        default:
          fail("invalid escape");
          return false;
      }
    }
  }

  bool array(Value& out, std::size_t depth) {
    ++pos_;
    Array items;
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      out = Value::make_array(std::move(items));
      return true;
    }
    for (;;) {
      skip_ws();
      Value v;
      if (!value(v, depth)) return false;
      items.push_back(std::move(v));
      skip_ws();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        out = Value::make_array(std::move(items));
        return true;
      }
      fail("expected `,` or `]`");
      return false;
    }
  }

  bool object(Value& out, std::size_t depth) {
    ++pos_;
    Object members;
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      out = Value::make_object(std::move(members));
      return true;
    }
    // Small objects are searched in place; from kIndexedKeys keys on, an index
    // keeps the duplicate check linear in the object's size.
    constexpr std::size_t kIndexedKeys = 16;
    JsonKeyIndex key_index;
    for (;;) {
      skip_ws();
      if (pos_ >= s_.size() || s_[pos_] != '"') {
        fail("expected a key");
        return false;
      }
      const std::size_t key_pos = pos_;
      std::string key;
      if (!string(key)) return false;
      std::size_t key_hash = 0;
      if (!opt_.allow_duplicate_keys) {
        bool repeated = false;
        if (members.size() < kIndexedKeys) {
          for (const auto& m : members) repeated = repeated || m.first == key;
        } else {
          if (!key_index.active()) key_index.index_all(members);
          key_hash = JsonKeyIndex::hash_of(key);
          repeated = key_index.contains(members, key, key_hash);
        }
        if (repeated) {
          pos_ = key_pos;
          fail("duplicate key `" + key + "`");
          return false;
        }
      }
      skip_ws();
      if (pos_ >= s_.size() || s_[pos_] != ':') {
        fail("expected `:`");
        return false;
      }
      ++pos_;
      skip_ws();
      Value v;
      if (!value(v, depth)) return false;
      members.emplace_back(std::move(key), std::move(v));
      if (key_index.active()) key_index.add(members.size() - 1, key_hash);
      skip_ws();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        out = Value::make_object(std::move(members));
        return true;
      }
      fail("expected `,` or `}`");
      return false;
    }
  }

  std::string_view s_;
  ParseOptions opt_;
  std::size_t pos_ = 0;
  Error error_;
};

}  // namespace

Result<Value> parse(std::string_view text, const ParseOptions& options) { return Parser(text, options).run(); }

std::string describe_position(std::string_view text, std::size_t offset) {
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

void append_string(std::string& out, std::string_view s) {
  out.push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

void append_f32(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
  out += t;
  if (t.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void append_u64(std::string& out, std::uint64_t v) { out += std::to_string(v); }
void append_i64(std::string& out, std::int64_t v) { out += std::to_string(v); }

namespace {
void write_value(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::null: out += "null"; break;
    case Value::Kind::boolean: out += v.as_bool() ? "true" : "false"; break;
    case Value::Kind::number: out += v.number_text(); break;
    case Value::Kind::string: append_string(out, v.as_string()); break;
    case Value::Kind::array: {
      out.push_back('[');
      bool first = true;
      for (const Value& e : v.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        write_value(out, e);
      }
      out.push_back(']');
      break;
    }
    case Value::Kind::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [k, e] : v.as_object()) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, k);
        out.push_back(':');
        write_value(out, e);
      }
      out.push_back('}');
      break;
    }
  }
}
}  // namespace

std::string to_compact_text(const Value& v) {
  std::string out;
  write_value(out, v);
  return out;
}

}  // namespace tamsel::json
