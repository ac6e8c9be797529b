#pragma once
// The pieces of the start-up sequence that `main` runs before the event loop:
// the build id, the session-start line and the preference load with its
// backup and recovery rules. Main thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace tamsel::app {

// Trimmed text of "build-id.txt", or "unstamped" when missing or blank.
std::string build_id_from_text(const std::optional<std::string>& text);
// Reads "build-id.txt" beside the running executable.
std::string read_build_id();

std::string session_start_line(std::string_view build_id, std::uint64_t pid, bool input_trace);

// "settings-recovery-" + the 16 bytes as a 128-bit little-endian number in 32
// lowercase hexadecimal digits + ".toml".
std::string recovery_file_name(const std::array<std::uint8_t, 16>& bytes);

using RandomSource = std::function<Status(std::array<std::uint8_t, 16>&)>;
using SettingsLoader = std::function<settings::SettingsLoad(const std::filesystem::path&)>;

// The preferences for this run: the primary file, else its ".bak", else the
// defaults; after a read failure a SettingsRecovery (explanation and private
// recovery file beside "settings.toml") is attached. No primary path: defaults.
settings::Settings load_preferences(const std::optional<std::filesystem::path>& primary_path,
                                    const SettingsLoader& load, const RandomSource& random);

}  // namespace tamsel::app
