#pragma once
// The preferences record kept in "settings.toml".
// (Minimal shape; the full record with its nested records grows here.)

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tamsel::settings {

// Present only when this run works on backup or temporary default preferences
// after a read failure. Shared by the settings writer and the notice text;
// every field is read and changed under `mutex`.
struct SettingsRecovery {
  mutable std::mutex mutex;
  // The settings writer's record of the recovery file it created (its identity), empty at start.
  std::optional<std::string> recovery_file_identity;
  std::filesystem::path primary_path;
  std::string explanation;
  // The private recovery file, or the text saying why no name could be made.
  std::optional<std::filesystem::path> recovery_path;
  std::string recovery_unavailable_reason;
  // Filled by the settings writer while it saves.
  bool recovery_written = false;
  std::optional<std::string> last_save_error;
};

struct Settings {
  std::optional<std::string> locale;
  std::shared_ptr<SettingsRecovery> recovery;  // not stored in the file
};

}  // namespace tamsel::settings
