#pragma once
// The autosave folder and the names of what lives in it: recovery snapshots
// of document tabs ("tab<i>-<session>.kelvarin"), the recovery copy of an open
// Book ("book-<session>.tamselbook"), snapshots written after a graphics
// failure ("gpu-failure-<session>--<rest>" with either extension), their
// ".meta" sidecars naming the source document, and the lock file each running
// instance holds (".autosave-session-<session>.lock").
//
// Threads: pure name functions on any thread; `autosave_dir` asks the settings
// folder, which is worked out once per process.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tamsel::document {

inline constexpr std::string_view kSessionLockPrefix = ".autosave-session-";
inline constexpr std::string_view kSessionLockSuffix = ".lock";

// "autosave" in the settings folder; nothing when that folder is unknown.
std::optional<std::filesystem::path> autosave_dir();

// Whether `path` and `folder` both canonicalise and the path lies inside the
// folder (the folder itself included).
bool is_inside_folder(const std::filesystem::path& path, const std::filesystem::path& folder);
// The same against the autosave folder; false when it is unknown.
bool is_inside_autosave_dir(const std::filesystem::path& path);

// The form a process gives its session id: "<pid in decimal>-<nanoseconds
// since 1970 in lowercase hex>-<sequence in lowercase hex>", each part
// non-empty and within 64 bits.
bool is_valid_session_id(std::string_view text);

// ".autosave-session-" + id + ".lock".
std::string session_lock_file_name(std::string_view session_id);

// The session a recovery file belongs to, from its name: after "book-" for a
// ".tamselbook" Book copy, after the first "-" of a "tab..." ".kelvarin"
// snapshot, between "gpu-failure-" and "--" for either; only a valid id.
std::optional<std::string> recovery_session_id(const std::filesystem::path& file);

// The tab index of a file whose stem is "tab" + digits (an optional leading
// "+", within 64 bits) + "-" + anything.
std::optional<std::uint64_t> recovery_tab_index(const std::filesystem::path& file);

// The pair of files of one recovery snapshot: the document and its ".meta"
// companion naming the document's own file.
struct RecoveryPaths {
  std::filesystem::path document;
  std::filesystem::path meta;
};

// "tab<index>-<id>.kelvarin" and "tab<index>-<id>.meta" in `folder`.
RecoveryPaths tab_recovery_paths(const std::filesystem::path& folder, std::uint64_t tab_index,
                                 std::string_view recovery_id);
// "book-<id>.tamselbook" and "book-<id>.meta" in `folder`.
RecoveryPaths book_recovery_paths(const std::filesystem::path& folder, std::string_view recovery_id);

// Whether `name` is exactly a name the recovery code generates, so that a name
// read back from the settings or found in the folder may be opened, moved or
// deleted: "tab<decimal>-<id>.kelvarin", "book-<id>.tamselbook", or
// "gpu-failure-<id>--<rest>" with either extension, where <id> is a valid
// session id and <rest> letters, digits, '-' and '_' (no dot, no separator). With
// `with_meta` the same stems with ".meta" pass too.
bool is_generated_recovery_name(std::string_view name, bool with_meta = false);
// The same for a path: its folder is `folder` itself (no other component in
// between) and its file name is a generated one.
bool is_generated_recovery_path(const std::filesystem::path& path, const std::filesystem::path& folder,
                                bool with_meta = false);

// The autosave code's immediate snapshot: writes `data` (the document read back
// for a snapshot) into the autosave folder under `name`, which it completes
// with the session and extension, and records the document's path; fails with
// a text such as "the recovery directory is unavailable".
using SaveRecoverySnapshotNow = std::function<Status(
    std::span<const std::uint8_t> data, std::string_view name, const std::optional<std::filesystem::path>& document_path)>;

// The recovery copy the graphics-stopped dialog saves of tab `tab_index`: the
// name is "tab" + the index in decimal (the form `recovery_tab_index` reads
// back at the next start); gives the writer's result.
Status save_tab_recovery_copy(const SaveRecoverySnapshotNow& save_now, std::uint64_t tab_index,
                              const std::optional<std::filesystem::path>& document_path,
                              std::span<const std::uint8_t> data);

}  // namespace tamsel::document
