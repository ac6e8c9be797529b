#include "settings/gpl_palette_ops.h"

#include <algorithm>
#include <string>
#include <utility>

#include "settings/gpl_palette.h"

namespace tamsel::settings {
namespace {

bool gpl_ops_has_palette(const Settings& settings, std::uint64_t palette) {
  return palette < settings.swatch_palettes.size();
}

std::string gpl_ops_full_body(std::string_view last_words) {
  return "You already have " + std::to_string(kMaxSwatchPalettes) + " palettes, the most Tamsel keeps. " +
         std::string(last_words);
}

void gpl_ops_append_selected(Settings& settings, SwatchPalette palette) {
  settings.swatch_palettes.push_back(std::move(palette));
  settings.active_swatch_palette = settings.swatch_palettes.size() - 1;
}

}  // namespace

PaletteOutcome add_new_palette(Settings& settings) {
  if (settings.swatch_palettes.size() >= kMaxSwatchPalettes) {
    return {false, SettingsNotice{"Could not add palette", gpl_ops_full_body("Delete one and try again.")}};
  }
  SwatchPalette palette;
  palette.name = "Palette " + std::to_string(settings.swatch_palettes.size() + 1);
  gpl_ops_append_selected(settings, std::move(palette));
  return {true, std::nullopt};
}

PaletteOutcome import_gimp_palette(Settings& settings, const std::filesystem::path& path) {
  auto read = read_gimp_palette(path);
  if (!read) return {false, SettingsNotice{"Could not import palette", read.error().message}};
  return add_imported_palette(settings, std::move(read).value());
}

PaletteOutcome add_imported_palette(Settings& settings, SwatchPalette palette) {
  if (settings.swatch_palettes.size() >= kMaxSwatchPalettes) {
    return {false, SettingsNotice{"Could not import palette", gpl_ops_full_body("Delete one and import again.")}};
  }
  gpl_ops_append_selected(settings, std::move(palette));
  return {true, std::nullopt};
}

bool delete_palette(Settings& settings, std::uint64_t palette) {
  if (!gpl_ops_has_palette(settings, palette)) return false;
  auto& palettes = settings.swatch_palettes;
  palettes.erase(palettes.begin() + static_cast<std::ptrdiff_t>(palette));
  settings.active_swatch_palette =
      palettes.empty() ? 0 : std::min<std::uint64_t>(settings.active_swatch_palette, palettes.size() - 1);
  return true;
}

bool rename_palette(Settings& settings, std::uint64_t palette, std::string_view name) {
  std::string trimmed = trim_unicode_white_space(name);
  if (trimmed.empty() || !gpl_ops_has_palette(settings, palette)) return false;
  settings.swatch_palettes[palette].name = std::move(trimmed);
  return true;
}

bool select_palette(Settings& settings, std::uint64_t palette) {
  if (!gpl_ops_has_palette(settings, palette)) return false;
  settings.active_swatch_palette = palette;
  return true;
}

bool add_swatch(Settings& settings, RgbColor color) {
  if (!gpl_ops_has_palette(settings, settings.active_swatch_palette)) return false;
  settings.swatch_palettes[settings.active_swatch_palette].colors.push_back(color);
  return true;
}

bool delete_swatch(Settings& settings, std::uint64_t palette, std::uint64_t swatch) {
  if (!gpl_ops_has_palette(settings, palette)) return false;
  auto& colors = settings.swatch_palettes[palette].colors;
  if (swatch >= colors.size()) return false;
  colors.erase(colors.begin() + static_cast<std::ptrdiff_t>(swatch));
  return true;
}

bool set_swatch_color(Settings& settings, RgbColor color, std::uint64_t palette, std::uint64_t swatch) {
  if (!gpl_ops_has_palette(settings, palette)) return false;
  auto& colors = settings.swatch_palettes[palette].colors;
  if (swatch >= colors.size()) return false;
  colors[swatch] = color;
  return true;
}

}  // namespace tamsel::settings
