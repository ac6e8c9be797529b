#include "settings/gpl_palette.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/utf.h"

namespace tamsel::settings {
namespace {

Error gpl_error(std::string message) { return make_error(ErrorCode::parse, std::move(message)); }

bool gpl_all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A decimal integer with an optional sign; too many digits do not parse.
std::optional<std::int64_t> gpl_parse_signed(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  if (!gpl_all_digits(token)) return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), magnitude);
  if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
  constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(INT64_MAX);
  if (!negative && magnitude > kMaxPositive) return std::nullopt;
  if (negative && magnitude > kMaxPositive + 1) return std::nullopt;
  if (negative) return magnitude == kMaxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(magnitude);
}

// An unsigned 32-bit integer with an optional leading "+".
bool gpl_parses_u32(std::string_view token) {
  if (!token.empty() && token[0] == '+') token.remove_prefix(1);
  if (!gpl_all_digits(token)) return false;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && end == token.data() + token.size();
}

std::string gpl_line_prefix(std::size_t line_number) { return "line " + std::to_string(line_number) + ": "; }

bool gpl_is_name_separator(char32_t cp) {
  return is_unicode_white_space(cp) || cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

std::optional<std::string> clean_palette_name(std::string_view text) {
  const std::string trimmed = trim_unicode_white_space(text);
  std::string out;
  std::size_t written = 0;
  bool in_run = false;
  std::size_t pos = 0;
  while (pos < trimmed.size()) {
    char32_t cp = 0;
    pos += decode_utf8_at(trimmed, pos, cp);
    if (gpl_is_name_separator(cp)) {
      in_run = true;
      continue;
    }
    // A space is written only when it and the character after it both fit.
    if (in_run && written > 0 && written + 2 <= kPaletteNameMaxChars) {
      out.push_back(' ');
      ++written;
    }
    in_run = false;
    if (written >= kPaletteNameMaxChars) break;
    append_utf8(out, cp);
    ++written;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

Result<SwatchPalette> parse_gimp_palette(std::string_view bytes, std::string_view file_stem) {
  if (bytes.size() > kGimpPaletteMaxBytes) {
    return gpl_error("palette file is larger than the " + std::to_string(kGimpPaletteMaxBytes) + "-byte limit");
  }
  if (std::string fault = utf8_error_text(bytes); !fault.empty()) {
    return gpl_error("palette is not valid UTF-8: " + fault);
  }
  if (bytes.empty()) return gpl_error("palette file is empty");

  SwatchPalette palette;
  std::optional<std::string> name;
  std::size_t line_number = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find('\n', pos);
    std::string_view line = bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? bytes.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_number;

    if (line_number == 1) {
      if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
      if (trim_unicode_white_space(line) != "GIMP Palette") return gpl_error("missing GIMP Palette header on line 1");
      continue;
    }
    const std::string trimmed = trim_unicode_white_space(line);
    const std::string_view text = trimmed;
    if (text.empty() || text.front() == '#') continue;
    if (text.starts_with("Name:")) {
      if (auto cleaned = clean_palette_name(text.substr(5))) name = std::move(*cleaned);
      continue;
    }
    if (text.starts_with("Columns:")) {
      const auto tokens = split_at_unicode_white_space(text.substr(8));
      if (tokens.empty()) return gpl_error(gpl_line_prefix(line_number) + "Columns requires an integer");
      if (tokens.size() != 1 || !gpl_parses_u32(tokens[0])) {
        return gpl_error(gpl_line_prefix(line_number) + "invalid Columns value");
      }
      continue;
    }
    const auto tokens = split_at_unicode_white_space(text);
    if (tokens.size() < 3) return gpl_error(gpl_line_prefix(line_number) + "expected red, green, and blue values");
    static constexpr std::array<const char*, 3> kChannelNames{"red", "green", "blue"};
    std::array<std::uint8_t, 3> channels{};
    for (std::size_t c = 0; c < 3; ++c) {
      const auto value = gpl_parse_signed(tokens[c]);
      if (!value) {
        return gpl_error(gpl_line_prefix(line_number) + "invalid " + kChannelNames[c] + " value " +
                         std::string(tokens[c]));
      }
      if (*value < 0 || *value > 255) {
        return gpl_error(gpl_line_prefix(line_number) + kChannelNames[c] + " value " + std::to_string(*value) +
                         " is outside 0..255");
      }
      channels[c] = static_cast<std::uint8_t>(*value);
    }
    if (palette.colors.size() >= kGimpPaletteMaxColors) {
      return gpl_error("palette contains more than " + std::to_string(kGimpPaletteMaxColors) + " colors");
    }
    palette.colors.push_back(RgbColor{channels[0], channels[1], channels[2]});
  }
  if (palette.colors.empty()) return gpl_error("palette contains no colors");

  if (!name) name = clean_palette_name(file_stem);
  palette.name = name ? std::move(*name) : std::string("Imported palette");
  return palette;
}

Result<SwatchPalette> read_gimp_palette(const std::filesystem::path& path) {
  const std::string shown = path.string();
  // Non-blocking, so that a named pipe picked by mistake reads as empty
  // instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    return make_error(ErrorCode::io, "could not open " + shown + ": " + std::strerror(err));
  }
  std::string bytes(kGimpPaletteMaxBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      if (err == EAGAIN || err == EWOULDBLOCK) break;
      ::close(fd);
      return make_error(ErrorCode::io, "could not read " + shown + ": " + std::strerror(err));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(filled);
  // The name cleaning reads bytes of a file name that are not UTF-8 as U+FFFD.
  return parse_gimp_palette(bytes, path.stem().string());
}

}  // namespace tamsel::settings
