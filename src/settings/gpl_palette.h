#pragma once
// The swatch palettes' limits and the reader of GIMP palette files (".gpl"):
// a "GIMP Palette" header line, optional "Name:" and "Columns:" lines, "#"
// comments, and one colour per line as red, green and blue followed by an
// optional colour name.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "settings/settings.h"

namespace tamsel::settings {

// The most palettes the settings keep.
inline constexpr std::size_t kMaxSwatchPalettes = 64;
// The largest palette file read, in bytes, and the most colours one import holds.
inline constexpr std::size_t kGimpPaletteMaxBytes = 1048576;
inline constexpr std::size_t kGimpPaletteMaxColors = 4096;
// Longest display name, in characters (Unicode scalar values).
inline constexpr std::size_t kPaletteNameMaxChars = 128;

// Turns text from a file into a short single-line display name: Unicode white
// space trimmed from both ends, every run of white space and control
// characters inside becomes one space, and at most 128 characters are kept.
// Nothing when no usable character is left. Bytes that are not UTF-8 count as
// U+FFFD.
std::optional<std::string> clean_palette_name(std::string_view text);

// Reads the palette from the file's bytes; `file_stem` (the file name without
// its extension) names a palette that has no "Name:" line. Errors carry the
// message shown to the user as the body of the import notice.
Result<SwatchPalette> parse_gimp_palette(std::string_view bytes, std::string_view file_stem);

// Opens and reads at most 1 MiB (plus one byte to detect a larger file), then
// parses it.
Result<SwatchPalette> read_gimp_palette(const std::filesystem::path& path);

}  // namespace tamsel::settings
