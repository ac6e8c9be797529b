#pragma once
// JSON reading and writing of our own: the texts we read (dock layouts, vector
// artwork, graphic styles, the update manifest) need exact number forms,
// duplicate-key refusal, a depth limit and error texts with positions.
// Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace tamsel::json {

class Value;
using Array = std::vector<Value>;
using Object = std::vector<std::pair<std::string, Value>>;  // keys in text order

// A parsed value. Numbers keep their source text so that integer and float
// readers can apply their own rules.
class Value {
 public:
  enum class Kind : std::uint8_t { null, boolean, number, string, array, object };

  Value() = default;
  static Value make_null() { return Value(); }
  static Value make_bool(bool b);
  static Value make_number(std::string text);
  static Value make_string(std::string s);
  static Value make_array(Array a);
  static Value make_object(Object o);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::null; }
  bool as_bool() const { return bool_; }
  const std::string& number_text() const { return text_; }
  const std::string& as_string() const { return text_; }
  const Array& as_array() const { return array_; }
  const Object& as_object() const { return object_; }

  // The value under `key` of an object, or nullptr.
  const Value* find(std::string_view key) const;

  // Where the value starts in the text it was parsed from (bytes); 0 for
  // values built by hand. `describe_position` turns it into a line and column.
  std::size_t offset() const { return offset_; }
  void set_offset(std::size_t offset) { offset_ = offset; }

  // Number conversions; nothing when the text is not of that form or range.
  // An integer form has no fraction and no exponent.
  bool is_integer_form() const;
  std::optional<std::uint64_t> as_u64() const;
  std::optional<std::int64_t> as_i64() const;
  std::optional<double> as_double() const;

 private:
  Kind kind_ = Kind::null;
  bool bool_ = false;
  std::size_t offset_ = 0;
  std::string text_;  // number text or string contents
  Array array_;
  Object object_;
};

struct ParseOptions {
  // Arrays and objects nested deeper than this fail.
  std::size_t max_depth = 127;
  // A key repeated in one object fails unless this is set.
  bool allow_duplicate_keys = false;
};

// Parses one JSON text (white space around it allowed). Errors read
// "{what} at line {l}, column {c}" and carry ErrorCode::parse. Time grows
// linearly with the text, also for objects with many keys.
Result<Value> parse(std::string_view text, const ParseOptions& options = {});

// "line {l}, column {c}" of a byte offset into `text` (both counted from 1).
std::string describe_position(std::string_view text, std::size_t offset);

// Writers for compact JSON built by hand.
void append_string(std::string& out, std::string_view s);       // quoted, escaped
void append_f32(std::string& out, float v);                     // shortest round trip; null when not finite
void append_u64(std::string& out, std::uint64_t v);
void append_i64(std::string& out, std::int64_t v);
std::string to_compact_text(const Value& v);

}  // namespace tamsel::json
