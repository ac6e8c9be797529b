#pragma once
// Widget identifiers: 64-bit hashes of a salt path, separate from the labels a
// widget shows, so that a translated label never changes a widget's identity
// (and the memory, focus and log entries that hang on it).

#include <cstdint>
#include <functional>
#include <string_view>

namespace tamsel::ui {

class Id {
 public:
  constexpr Id() = default;
  // The identifier of a fixed name (e.g. "layer_name").
  static constexpr Id from_name(std::string_view name) { return Id(hash_bytes(kSeed, name)); }
  static constexpr Id from_value(std::uint64_t value) { return Id(value ? value : 1); }

  // A child identifier: this one combined with a name or a number.
  constexpr Id with(std::string_view name) const { return Id(hash_bytes(mix(value_ ^ 0x6e61u), name)); }
  constexpr Id with(std::uint64_t n) const { return Id(mix(value_ ^ mix(n + 0x9e3779b97f4a7c15ull))); }

  constexpr std::uint64_t value() const { return value_; }
  constexpr bool is_null() const { return value_ == 0; }
  friend constexpr bool operator==(Id, Id) = default;

 private:
  static constexpr std::uint64_t kSeed = 0xcbf29ce484222325ull;
  constexpr explicit Id(std::uint64_t v) : value_(v ? v : 1) {}
  static constexpr std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
  }
  static constexpr std::uint64_t hash_bytes(std::uint64_t h, std::string_view s) {
    for (char c : s) {
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3ull;
    }
    return mix(h ^ s.size());
  }
  std::uint64_t value_ = 0;
};

}  // namespace tamsel::ui

template <>
struct std::hash<tamsel::ui::Id> {
  std::size_t operator()(tamsel::ui::Id id) const noexcept { return static_cast<std::size_t>(id.value()); }
};
