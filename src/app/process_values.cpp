#include "app/process_values.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "common/once_cell.h"
#include "common/utf.h"
#include "document/recovery_files.h"
#include "document/recovery_snapshots.h"

namespace tamsel::app {

std::uint64_t parse_autosave_interval(const char* raw) {
  if (!raw || !is_valid_utf8(raw)) return kDefaultAutosaveSecs;
  std::string_view s(raw);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return kDefaultAutosaveSecs;
  for (char c : s)
    if (c < '0' || c > '9') return kDefaultAutosaveSecs;
  std::uint64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return kDefaultAutosaveSecs;
  return v < 5 ? kDefaultAutosaveSecs : v;
}

std::uint64_t autosave_interval_secs() {
  static OnceCell<std::uint64_t> cell;
  return cell.get_or_init([] { return parse_autosave_interval(std::getenv("KELVARIN_AUTOSAVE_SECS")); });
}

bool parse_classic_save(const char* raw) {
  if (!raw) return false;
  return !(raw[0] == '\0' || std::strcmp(raw, "0") == 0);
}

bool classic_save_requested() {
  static OnceCell<bool> cell;
  return cell.get_or_init([] { return parse_classic_save(std::getenv("KELVARIN_CLASSIC_SAVE")); });
}

std::string format_session_id(std::uint64_t pid, std::uint64_t unix_nanos, std::uint64_t sequence) {
  return document::format_recovery_namespace(pid, unix_nanos, sequence);
}

// The recovery namespace that snapshot names carry is the session id.
const std::string& session_id() { return document::recovery_session_namespace(); }

const Result<std::shared_ptr<settings::ConfigLock>>& autosave_session_lock(
    const std::filesystem::path& recovery_folder) {
  static OnceCell<Result<std::shared_ptr<settings::ConfigLock>>> cell;
  return cell.get_or_init([&]() -> Result<std::shared_ptr<settings::ConfigLock>> {
    auto held = settings::lock_config_folder(recovery_folder, document::session_lock_file_name(session_id()), 2);
    if (!held) return held.error();
    return std::make_shared<settings::ConfigLock>(std::move(held).value());
  });
}

const Status& aac_encoder_startup() {
  static OnceCell<Status> cell;
  return cell.get_or_init([] { return ok_status(); });
}

HeldLockFiles& held_lock_files() {
  static HeldLockFiles* files = new HeldLockFiles();  // lives until exit, like every process-wide value
  return *files;
}

}  // namespace tamsel::app
