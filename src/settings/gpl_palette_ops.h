#pragma once
// The operations behind the swatch palette commands, over the palettes kept in
// the settings. Each returns whether it changed anything; the caller saves the
// settings after a change (a failed save is ignored, the change stays) and
// shows the notice when one is given.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "settings/gather.h"
#include "settings/settings.h"

namespace tamsel::settings {

struct PaletteOutcome {
  bool changed = false;
  std::optional<SettingsNotice> notice;
};

// Appends an empty palette "Palette N" and selects it; refused with a notice
// when 64 palettes are kept already.
PaletteOutcome add_new_palette(Settings& settings);
// Reads the GIMP palette at `path` and appends it as the selected palette; a
// read failure or a full list gives the "Could not import palette" notice.
PaletteOutcome import_gimp_palette(Settings& settings, const std::filesystem::path& path);
// The same with a palette already read.
PaletteOutcome add_imported_palette(Settings& settings, SwatchPalette palette);

bool delete_palette(Settings& settings, std::uint64_t palette);
// The name is trimmed; an empty one changes nothing.
bool rename_palette(Settings& settings, std::uint64_t palette, std::string_view name);
bool select_palette(Settings& settings, std::uint64_t palette);
// Appends to the selected palette.
bool add_swatch(Settings& settings, RgbColor color);
bool delete_swatch(Settings& settings, std::uint64_t palette, std::uint64_t swatch);
bool set_swatch_color(Settings& settings, RgbColor color, std::uint64_t palette, std::uint64_t swatch);

}  // namespace tamsel::settings
