#pragma once
// "crash.log" in the settings folder: an append-only plain-text log with one
// entry per panic and one-line records (the session-start line, progress of
// long operations, memory warnings). Capped at 524,288 bytes: a record that
// finds the log larger restarts it from a truncation line.
//
// Any thread may append or panic. There is no lock: each call opens the file
// in append mode, writes and closes it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/panic.h"

namespace tamsel::app {

inline constexpr std::uint64_t kCrashLogCap = 524'288;
inline constexpr std::string_view kCrashLogTruncationLine = "(truncated: exceeded the crash-log size cap)\n";
inline constexpr std::string_view kPanicMarker = "===== Tamsel panic @ unix ";

// The folder the log lives in; tests point it elsewhere. By default the
// settings folder.
void set_crash_log_folder_for_tests(std::optional<std::filesystem::path> folder);

// "crash.log" in the settings folder (created with its parents, mode 0700,
// failure ignored), or nothing when there is no settings folder.
std::optional<std::filesystem::path> crash_log_path();
// The same path only when the file exists and is a regular file; creates nothing.
std::optional<std::filesystem::path> crash_log_location();

// Appends "[<unix seconds>] headroom=n/a | <message>\n". Never fails.
void append_crash_log(std::string_view message);

// Writes one panic entry (marker, location, message, anchor, backtrace).
void write_panic_to_crash_log(const PanicInfo& info);

// Installs the process-wide panic hook: the crash-log entry first, then the
// hook that was installed before. Called once by `main`.
void install_panic_logger();

// Whole seconds since 1970 from the system clock; 0 for a clock set before 1970.
std::uint64_t unix_time_seconds();

// The decimal time stamp after the last panic marker in `log_text`, if any.
std::optional<std::uint64_t> last_panic_time(std::string_view log_text);

}  // namespace tamsel::app
