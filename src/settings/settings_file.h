#pragma once
// Finding, loading and saving "settings.toml", its ".bak" twin and the private
// recovery file of a run whose primary file was unusable. Saving runs on the UI
// thread; `settings_folder` may be asked from any thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "settings/settings.h"

namespace tamsel::settings {

struct SettingsLoadOutcome {
  enum class Kind { Missing, Loaded, Failed };
  Kind kind = Kind::Missing;
  Settings settings;        // when loaded: read and normalised
  std::string message;      // when failed: one sentence for the user
  std::string detail;       // when failed: the reader's own description, for the log
};

// Reads one settings file: Missing, Loaded, or Failed with "Could not read
// {path}: {error}." (invalid UTF-8 included) or "The settings file {path} could
// not be parsed.".
SettingsLoadOutcome load_settings_file(const std::filesystem::path& path);

// The start-up load: primary, then ".bak", then defaults, attaching the
// recovery state when the primary file was unusable. Leftover staging files of
// a killed save are removed from the folder first.
Settings load_startup_settings();
// The same for an explicit primary path (nothing: defaults, silently).
Settings load_startup_settings_at(const std::optional<std::filesystem::path>& primary);

// The per-user settings folder ($XDG_CONFIG_HOME/Tamsel, else ~/.config/Tamsel),
// resolved once per process (running the legacy-folder migration); nothing when
// no folder can be determined.
const std::optional<std::filesystem::path>& settings_folder();

// Resolution of the settings folder under a given base folder: uses "Tamsel"
// when anything stands there, else migrates "kelvarin" under the migration lock.
std::optional<std::filesystem::path> resolve_settings_folder_in(const std::filesystem::path& base);

// "settings.toml" in the settings folder (the folder is created, mode 0700).
std::optional<std::filesystem::path> settings_file_path();

// The path with ".bak" appended to its file name.
std::filesystem::path settings_backup_path(const std::filesystem::path& settings_path);

// Saves the whole record: "settings directory is unavailable" without a folder.
Status save_settings(const Settings& settings);
// The same, dropping a failure.
void save_settings_quietly(const Settings& settings);
// Ordinary run: the primary file, then the backup with the same bytes (its
// failure ignored). Recovery run: only the private recovery file.
Status write_settings_file(const Settings& settings, const std::filesystem::path& settings_path);

// The explanatory note of a recovery run; nothing for an ordinary run.
std::optional<std::string> settings_recovery_note(const std::shared_ptr<SettingsRecovery>& recovery);

// Copies a folder tree: folders (mode 0700) and regular files (mode 0600) only;
// symbolic links, FIFOs, sockets and devices are skipped, never followed or
// opened. The first error stops the walk; what was copied stays.
Status copy_folder_tree(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace tamsel::settings
