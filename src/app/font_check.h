#pragma once
// Whether a text layer names a font that is not installed, for the export
// check that lists what a chosen export cannot keep.
//
// Pure functions.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tamsel::app {

// One installed family: its name and which of its four faces exist (slot 0
// regular; a style asks for slot = first flag + 2 x second flag).
struct InstalledFontFamily {
  std::string name;
  std::array<bool, 4> faces{};
};

// True when the text draws something and no installed family of that name
// (ASCII letters compared without case, nothing trimmed) has the face the
// style asks for, its regular face or any other face.
bool text_font_missing(std::string_view text, std::string_view family, bool first_flag, bool second_flag,
                       std::span<const InstalledFontFamily> installed);

}  // namespace tamsel::app
