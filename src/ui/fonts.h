#pragma once
// UI font definitions: the font files the toolkit may draw with and, per
// family, the order in which their glyphs are tried (first file that has a
// character wins). `install_ui_fonts` builds the program's set; the caller hands
// it to `Context::set_fonts` in the same frame.
//
// Thread use: building definitions touches no shared state (any thread);
// installing them is the context's business (UI thread).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "ui/style.h"

namespace tamsel::ui {

// One font face: the file's bytes (shared, never copied per size), the face
// index inside a collection, and drawing adjustments.
struct FontData {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // null: the toolkit's built-in font
  int index = 0;
  float scale = 1.0f;
  float y_offset = 0.0f;
  // Weight axis ("wght") of a variable font; none: the face's default.
  std::optional<float> weight;
  friend bool operator==(const FontData&, const FontData&) = default;
};

struct FontDefinitions {
  std::map<std::string, FontData> font_data;
  std::map<FontFamily, std::vector<std::string>> families;

  // The toolkit's own set: its built-in text font in the proportional and
  // monospace families. The toolkit brings no emoji or symbol font.
  static FontDefinitions toolkit_default();
  friend bool operator==(const FontDefinitions&, const FontDefinitions&) = default;
};

// Keys of the fonts the program adds.
inline constexpr const char* kBuiltinTextFontKey = "builtin-text";
inline constexpr const char* kIconFontKey = "phosphor-icons";
inline constexpr const char* kSystemUiFontKey = "system-ui";
inline constexpr const char* kSystemUiSemiboldFontKey = "system-ui-semibold";
inline constexpr const char* kSystemCjkFontKey = "system-cjk";

// Font files larger than this are not read (the largest CJK collections are
// about 20 MiB).
inline constexpr std::uint64_t kMaxFontFileBytes = 64ull << 20;

// Reads a font file whole: regular files only (a symbolic link to one is
// followed), at most kMaxFontFileBytes, and face `face_index` must parse as a
// font. Errors name the path and the cause.
Result<std::vector<std::uint8_t>> read_font_file(const std::string& path, int face_index = 0);
// True when `bytes` hold a font whose face `face_index` parses.
bool is_usable_font(std::span<const std::uint8_t> bytes, int face_index = 0);

// Where `install_ui_fonts` looks; tests replace the file reader.
struct FontSources {
  // The bytes of a usable font file, or none when it cannot be read.
  std::function<std::optional<std::vector<std::uint8_t>>(const std::string& path)> read_file;
  // The WINDIR environment variable, when set.
  std::optional<std::string> windir;
  // The icon font's bytes (empty: no icon font).
  std::span<const std::uint8_t> icon_font;
};

// The real sources: files through `read_font_file`, WINDIR from the
// environment, and the icon font built into the program.
FontSources system_font_sources();

FontDefinitions install_ui_fonts();
FontDefinitions install_ui_fonts(const FontSources& sources);

// The icon font stored in the program (empty when the build had none).
std::span<const std::uint8_t> builtin_icon_font();

}  // namespace tamsel::ui
