#pragma once
// The update check: a worker thread "update-check" fetches the signed update
// manifest over HTTPS, verifies and checks it, refuses one older than a
// manifest already seen, compares its version with this program's, and leaves
// the outcome in the update status slot. An automatic check never shows a
// failure; a check the user asked for does.
//
// `start_update_check` runs on the main thread; `run_update_check` is the
// worker's body (tests call it directly). Neither touches the application
// state: the slot is the only meeting point.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/update_services.h"
#include "app/update_status.h"

namespace tamsel::app {

inline constexpr std::uint64_t kAutomaticUpdateCheckIntervalSecs = 86400;
inline constexpr std::size_t kMaxManifestBytes = 65536;

// Whether the automatic check of a first window is due: never done, or done at
// least a day ago (`now` and `last_check` in seconds since 1970; a clock that
// went backwards counts as no time passed).
bool automatic_update_check_due(std::optional<std::uint64_t> last_check, std::uint64_t now);

// "https://{domain}/latest.signed.json".
std::string manifest_address(const UpdateConfig& config);

struct UpdateCheckJob {
  std::string manifest_address;
  std::optional<std::string> skipped_version;  // the automatic check's `update_skip_version`
  UpdateHandle handle;
  bool user_requested = false;
  UpdateServices services;
};

// Claims `worker_busy` (when taken, only asks for a redraw), stores Checking
// and starts the worker. Without an update configuration it contacts nothing:
// a user's request ends Failed with "updates are not configured in this
// build", an automatic one Idle.
void start_update_check(const UpdateHandle& handle, bool user_requested, std::optional<std::string> skipped_version,
                        UpdateServices services);

// The worker: stores Available, UpToDate, Idle or Failed, then clears
// `worker_busy` and asks for a redraw, whichever way it ends.
void run_update_check(UpdateCheckJob job);

// The issue-time floor, "manifest.floor" in "updates" in the settings folder:
// the highest manifest issue time accepted so far. Unreadable, longer than 32
// bytes, not UTF-8 or not a plain unsigned number (one "+" allowed, white
// space around it ignored): 0.
std::uint64_t parse_manifest_floor(std::string_view text);
std::uint64_t read_manifest_floor(const std::filesystem::path& settings_folder);
std::filesystem::path manifest_floor_path(const std::filesystem::path& settings_folder);

}  // namespace tamsel::app
