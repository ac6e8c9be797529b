#include "document/color_lookup.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>

namespace tamsel::document {
namespace {

std::string num(std::uint64_t v) { return std::to_string(v); }

Error parse_error(std::string text) { return make_error(ErrorCode::parse, std::move(text)); }

// Describes the first ill-formed UTF-8 sequence, or returns nothing.
std::optional<std::string> utf8_problem(std::span<const std::uint8_t> s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const std::uint8_t c = s[i];
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return "invalid byte 0x" + std::string(1, "0123456789ABCDEF"[c >> 4]) +
             std::string(1, "0123456789ABCDEF"[c & 15]) + " at offset " + num(i);
    }
    if (n - i < len) return "incomplete sequence at offset " + num(i);
    for (std::size_t k = 1; k < len; ++k) {
      const std::uint8_t t = s[i + k];
      if ((t & 0xC0) != 0x80) return "invalid sequence at offset " + num(i);
      cp = (cp << 6) | (t & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return "invalid sequence at offset " + num(i);
    i += len;
  }
  return std::nullopt;
}

// Length in bytes of the Unicode white-space character at the start of `s`, or 0.
std::size_t white_space_at(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c < 0x80) return 0;
  auto b = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
  if (c == 0xE2 && b(1) == 0x80) {
    const unsigned t = b(2);
    if ((t >= 0x80 && t <= 0x8A) || t == 0xA8 || t == 0xA9 || t == 0xAF) return 3;
  }
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  return 0;
}

std::size_t utf8_char_len(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  return 2;
}

std::vector<std::string_view> split_tokens(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t w;
    while (i < s.size() && (w = white_space_at(s.substr(i))) > 0) i += w;
    if (i >= s.size()) break;
    const std::size_t start = i;
    while (i < s.size() && white_space_at(s.substr(i)) == 0)
      i += utf8_char_len(static_cast<unsigned char>(s[i]));
    out.push_back(s.substr(start, std::min(i, s.size()) - start));
  }
  return out;
}

enum class NumberRead { ok, invalid, non_finite };

NumberRead read_number(std::string_view token, float& out) {
  std::string_view t = token;
  if (!t.empty() && t[0] == '+') {
    t.remove_prefix(1);
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) return NumberRead::invalid;
  }
  if (t.empty()) return NumberRead::invalid;
  float v = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ptr != t.data() + t.size()) return NumberRead::invalid;
  if (ec == std::errc::result_out_of_range) {
    // Overflow reads as an infinity; underflow as zero.
    const bool tiny = t.find("e-") != std::string_view::npos || t.find("E-") != std::string_view::npos;
    if (!tiny) return NumberRead::non_finite;
    out = 0;
    return NumberRead::ok;
  }
  if (ec != std::errc()) return NumberRead::invalid;
  if (!std::isfinite(v)) return NumberRead::non_finite;
  out = v;
  return NumberRead::ok;
}

Result<float> parse_number(std::string_view token, std::size_t line, std::string_view subject) {
  float v = 0;
  switch (read_number(token, v)) {
    case NumberRead::ok:
      return v;
    case NumberRead::invalid:
      return parse_error("Color Lookup " + std::string(subject) + " has an invalid number on line " +
                         num(line));
    case NumberRead::non_finite:
      break;
  }
  return parse_error("Color Lookup " + std::string(subject) + " has a non-finite number on line " +
                     num(line));
}

std::optional<std::uint64_t> read_unsigned(std::string_view t) {
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    if (v > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

std::string limit_text(std::string_view what, std::size_t length) {
  return std::string(what) + " is " + num(length) + " bytes; the limit is " +
         num(kColorLookupCubeLimit);
}

}  // namespace

std::string_view identity_cube_text() {
  return "TITLE \"Tamsel Identity\"\n"
         "LUT_3D_SIZE 2\n"
         "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
}

ColorLookupParams default_color_lookup_params() {
  ColorLookupParams p;
  p.name = "Identity";
  p.file_name = "identity.cube";
  const std::string_view text = identity_cube_text();
  p.cube.assign(text.begin(), text.end());
  return p;
}

Result<std::array<float, 3>> parse_three_numbers(std::span<const std::string_view> tokens,
                                                 std::size_t line, std::string_view subject) {
  if (tokens.size() != 3)
    return parse_error("Color Lookup " + std::string(subject) + " on line " + num(line) +
                       " needs exactly three numbers");
  std::array<float, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    Result<float> v = parse_number(tokens[i], line, subject);
    if (!v) return std::move(v).error();
    out[i] = *v;
  }
  return out;
}

Result<CubeLut> parse_cube_lut(std::span<const std::uint8_t> bytes) {
  if (auto problem = utf8_problem(bytes))
    return parse_error("Color Lookup cube is not UTF-8: " + *problem);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  CubeLut lut;
  bool have_size = false;
  std::uint64_t needed = 0;
  std::size_t line_no = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t lf = text.find('\n', pos);
    std::string_view line = text.substr(pos, lf == std::string_view::npos ? text.size() - pos : lf - pos);
    const bool last = lf == std::string_view::npos;
    pos = last ? text.size() + 1 : lf + 1;
    if (last && line.empty() && line_no > 0) break;  // text ended with a line feed
    ++line_no;
    if (!line.empty() && line.back() == '\r' && !last) line.remove_suffix(1);
    if (line.size() > kColorLookupLineLimit)
      return parse_error("Color Lookup line " + num(line_no) + " is " + num(line.size()) +
                         " bytes; the limit is " + num(kColorLookupLineLimit));
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const std::vector<std::string_view> tokens = split_tokens(line);
    if (tokens.empty()) continue;
    const std::string_view key = tokens[0];
    const std::span<const std::string_view> rest(tokens.data() + 1, tokens.size() - 1);

    if (key == "TITLE") continue;
    if (key == "DOMAIN_MIN" || key == "DOMAIN_MAX") {
      auto v = parse_three_numbers(rest, line_no, key);
      if (!v) return std::move(v).error();
      (key == "DOMAIN_MIN" ? lut.domain_min : lut.domain_max) = *v;
      continue;
    }
    if (key == "LUT_3D_SIZE") {
      std::optional<std::uint64_t> n;
      if (rest.size() == 1 && !have_size) n = read_unsigned(rest[0]);
      if (!n) return parse_error("Color Lookup has an invalid LUT_3D_SIZE on line " + num(line_no));
      if (*n < 2 || *n > kCubeMaxEdge)
        return parse_error("Color Lookup cube edge " + num(*n) + " is outside 2..=" +
                           num(kCubeMaxEdge));
      have_size = true;
      lut.size = static_cast<std::uint32_t>(*n);
      needed = *n * *n * *n;
      try {
        lut.samples.reserve(static_cast<std::size_t>(needed));
      } catch (const std::bad_alloc&) {
        return parse_error("not enough memory for Color Lookup cube samples");
      }
      continue;
    }
    if (key == "LUT_1D_SIZE" || key == "LUT_1D_INPUT_RANGE")
      return parse_error("Color Lookup contains a 1D LUT on line " + num(line_no) +
                         "; only 3D cubes are supported");
    if (key == "LUT_3D_INPUT_RANGE") {
      if (rest.size() != 2)
        return parse_error("Color Lookup LUT_3D_INPUT_RANGE on line " + num(line_no) +
                           " needs two numbers");
      auto lo = parse_number(rest[0], line_no, "LUT_3D_INPUT_RANGE minimum");
      if (!lo) return std::move(lo).error();
      auto hi = parse_number(rest[1], line_no, "LUT_3D_INPUT_RANGE maximum");
      if (!hi) return std::move(hi).error();
      lut.domain_min = {*lo, *lo, *lo};
      lut.domain_max = {*hi, *hi, *hi};
      continue;
    }
    // Any other first token is a sample line.
    if (!have_size)
      return parse_error("Color Lookup sample appears before LUT_3D_SIZE on line " + num(line_no));
    if (lut.samples.size() >= needed)
      return parse_error("Color Lookup cube has more than " + num(needed) +
                         " samples; first extra sample is on line " + num(line_no));
    auto v = parse_three_numbers(tokens, line_no, "sample");
    if (!v) return std::move(v).error();
    lut.samples.push_back(*v);
  }

  if (!have_size) return parse_error("Color Lookup cube has no LUT_3D_SIZE");
  if (lut.samples.size() < needed) {
    const std::string n = num(lut.size);
    return parse_error("Color Lookup cube has " + num(lut.samples.size()) + " samples; a " + n +
                       "x" + n + "x" + n + " cube needs " + num(needed));
  }
  for (int c = 0; c < 3; ++c) {
    if (!(lut.domain_max[c] > lut.domain_min[c]))
      return parse_error("Color Lookup DOMAIN_MAX must exceed DOMAIN_MIN on channel " +
                         std::to_string(c));
  }
  return lut;
}

Result<ColorLookupParams> build_color_lookup_adjustment(
    std::string name, std::string file_name, std::vector<std::uint8_t> cube,
    std::optional<std::vector<std::uint8_t>> profile, std::uint8_t dither,
    std::uint8_t data_order_bgr, std::uint8_t table_order_bgr) {
  if (name.size() > kColorLookupNameLimit || file_name.size() > kColorLookupNameLimit)
    return make_error(ErrorCode::limit, "Color Lookup name is too long; the limit is " +
                                            num(kColorLookupNameLimit) + " bytes");
  if (cube.size() > kColorLookupCubeLimit)
    return make_error(ErrorCode::limit, limit_text("Color Lookup cube", cube.size()));
  {
    Result<CubeLut> parsed = parse_cube_lut(cube);
    if (!parsed) return std::move(parsed).error();
  }
  if (profile && profile->size() > kColorLookupCubeLimit)
    return make_error(ErrorCode::limit, limit_text("Color Lookup profile", profile->size()));
  ColorLookupParams p;
  p.name = std::move(name);
  p.file_name = std::move(file_name);
  p.cube = std::move(cube);
  p.profile = std::move(profile);
  p.dither = dither;
  p.data_order_bgr = data_order_bgr;
  p.table_order_bgr = table_order_bgr;
  return p;
}

}  // namespace tamsel::document
