#pragma once
// Process-wide values built once, on first use, by whichever thread asks
// first; they never change afterwards.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "common/result.h"
#include "settings/config_lock.h"

namespace tamsel::app {

inline constexpr std::uint64_t kDefaultAutosaveSecs = 120;

// KELVARIN_AUTOSAVE_SECS: an optional "+" and decimal digits that fit 64 bits,
// at least 5; anything else gives 120.
std::uint64_t parse_autosave_interval(const char* raw);
std::uint64_t autosave_interval_secs();

// KELVARIN_CLASSIC_SAVE: unset, empty or exactly "0" is off; anything else on.
bool parse_classic_save(const char* raw);
bool classic_save_requested();

// "<pid>-<ns since 1970 in hex>-<sequence in hex>".
std::string format_session_id(std::uint64_t pid, std::uint64_t unix_nanos, std::uint64_t sequence);
const std::string& session_id();

// Whether input events are traced: always off.
constexpr bool input_trace_enabled() { return false; }

// Seconds per tick of the pen timestamps (nanoseconds of the monotonic clock).
constexpr double performance_counter_period() { return 1e-9; }

// The lock ".autosave-session-<session id>.lock" that marks this run's
// recovery files as alive: taken (waiting at most 2 s) in the first folder
// asked for and held until exit, or the lock's error text.
const Result<std::shared_ptr<settings::ConfigLock>>& autosave_session_lock(
    const std::filesystem::path& recovery_folder);

// Start-up of the system AAC encoder; nothing to start on this platform.
const Status& aac_encoder_startup();

// Session locks of other runs that this process has claimed, keyed by the
// recovery folder and the session id. Callers lock `mutex` for each access.
struct HeldLockFiles {
  std::mutex mutex;
  std::map<std::pair<std::filesystem::path, std::string>, settings::ConfigLock> locks;
};
HeldLockFiles& held_lock_files();

}  // namespace tamsel::app
