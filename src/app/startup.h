#pragma once
// The pieces of the start-up sequence that `main` runs before the event loop:
// the build id and the session-start line. (The preference load with its
// backup and recovery rules is the settings store's `load_startup_settings`.)

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>

namespace tamsel::app {

// Trimmed text of "build-id.txt", or "unstamped" when missing or blank.
std::string build_id_from_text(const std::optional<std::string>& text);
// Reads "build-id.txt" beside the running executable.
std::string read_build_id();

std::string session_start_line(std::string_view build_id, std::uint64_t pid, bool input_trace);

}  // namespace tamsel::app
