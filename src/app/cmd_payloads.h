#pragma once
// Reading a command's payload as the value its code carries. A payload of
// the wrong kind reads as absent, and the command then does nothing.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/app_command.h"

namespace tamsel::app {

// A whole number (an index, an id, an 8-bit choice) or a flag.
inline std::optional<std::int64_t> payload_integer(const commands::AppCommand& c) {
  if (const auto* v = std::get_if<std::int64_t>(&c.payload)) return *v;
  if (const auto* b = std::get_if<bool>(&c.payload)) return *b ? 1 : 0;
  return std::nullopt;
}

// An 8-bit value; a number outside 0..255 reads as absent.
inline std::optional<std::uint8_t> payload_byte(const commands::AppCommand& c) {
  const auto v = payload_integer(c);
  if (!v || *v < 0 || *v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*v);
}

// An id or an index; a negative number reads as absent.
inline std::optional<std::uint64_t> payload_id(const commands::AppCommand& c) {
  const auto v = payload_integer(c);
  if (!v || *v < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*v);
}

// A real number (a whole number counts too).
inline std::optional<double> payload_real(const commands::AppCommand& c) {
  if (const auto* v = std::get_if<double>(&c.payload)) return *v;
  if (const auto* i = std::get_if<std::int64_t>(&c.payload)) return static_cast<double>(*i);
  return std::nullopt;
}

// A text or a path.
inline std::optional<std::string> payload_text(const commands::AppCommand& c) {
  if (const auto* t = std::get_if<std::optional<std::string>>(&c.payload)) return *t;
  if (const auto* p = std::get_if<std::filesystem::path>(&c.payload)) return p->string();
  return std::nullopt;
}

inline std::optional<std::filesystem::path> payload_path(const commands::AppCommand& c) {
  if (const auto* p = std::get_if<std::filesystem::path>(&c.payload)) return *p;
  if (const auto* t = std::get_if<std::optional<std::string>>(&c.payload); t && *t) return std::filesystem::path(**t);
  if (const auto* o = std::get_if<commands::OutputTarget>(&c.payload)) return std::filesystem::path(o->path);
  return std::nullopt;
}

// The numbers of a several-number payload; none unless there are exactly
// `count` of them and each is a finite number.
inline std::optional<std::vector<double>> payload_values(const commands::AppCommand& c, std::size_t count) {
  const auto* v = std::get_if<commands::ValuesPayload>(&c.payload);
  if (!v || v->values.size() != count) return std::nullopt;
  for (const double x : v->values) {
    if (!std::isfinite(x)) return std::nullopt;
  }
  return v->values;
}

// `v` within lo..hi; a value that is not a number takes `fallback`.
inline float clamp_real(double v, float lo, float hi, float fallback) {
  if (std::isnan(v)) return fallback;
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<float>(v);
}

}  // namespace tamsel::app
