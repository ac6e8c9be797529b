#pragma once
// Finding, loading and saving "settings.toml". Callable from any thread.

#include <filesystem>
#include <optional>
#include <string>

#include "settings/settings.h"

namespace tamsel::settings {

struct SettingsLoad {
  enum class Kind { not_found, loaded, failed };
  Kind kind = Kind::not_found;
  Settings settings;        // when loaded
  std::string explanation;  // when failed: one sentence
};

// Reads one settings file: not found, loaded, or failed with "Could not read
// {path}: {error}." or "The settings file {path} could not be parsed.".
SettingsLoad load_settings_file(const std::filesystem::path& path);

// The per-user settings folder ($XDG_CONFIG_HOME/tamsel, else ~/.config/tamsel),
// worked out once per process; nothing when no folder can be determined.
const std::optional<std::filesystem::path>& settings_folder();

// Creates the settings folder (ignoring failure) and gives "settings.toml" in it.
std::optional<std::filesystem::path> settings_file_path();

}  // namespace tamsel::settings
