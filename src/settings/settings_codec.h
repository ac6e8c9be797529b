#pragma once
// Reading and writing the text of "settings.toml". Pure functions; any thread.

#include <string>
#include <string_view>

#include "common/utf.h"
#include "common/result.h"
#include "settings/settings.h"

namespace tamsel::settings {

// Parses TOML text and reads the record from its root table: keys matched
// exactly, unknown keys skipped, absent keys at their defaults. No
// normalisation. A syntax error gives ErrorCode::parse; a value of the wrong
// form gives ErrorCode::invalid with the reader's message, the key path and the
// position, e.g. "invalid type: integer `1`, expected a boolean, for key
// `grid_on` at line 3, column 11".
Result<Settings> read_settings_text(std::string_view text);

// The document text of the record, in the fixed key order and layout. Fails
// for an unsigned 64-bit value above the TOML integer range or a path that is
// not valid UTF-8 ("path contains invalid UTF-8 characters").
Result<std::string> encode_settings(const Settings& settings);

// Variant names, in index order (also used by error texts and the UI).
std::string_view variant_name(BuiltinTheme v);
std::string_view variant_name(StatusReadout v);
std::string_view variant_name(LayersDensity v);
std::string_view variant_name(StylePickerTarget v);
std::string_view variant_name(PlaybackPolicy v);
std::string_view variant_name(AnimThumbSize v);
std::string_view variant_name(RecentKind v);
std::string_view variant_name(WatermarkCorner v);
std::string_view variant_name(AnimationScaleFilter v);
std::string_view variant_name(AnimationAudioMode v);
std::string_view variant_name(GradientShape v);

using tamsel::is_valid_utf8;

}  // namespace tamsel::settings
