#pragma once
// Staged file writes: a file is never written in place. The destination is
// inspected (a symbolic link, a folder or a read-only file is refused), a
// staging file with a random name is created exclusively beside it (mode 0600,
// never following links), the destination's mode and ACL are copied onto it,
// the bytes are written, flushed and read back, and only then is the staging
// file renamed over the destination, provided the destination is still the
// file that was inspected. A crash at any point leaves the destination whole.
//
// Every function is reentrant and may run on any thread for different
// destinations. Nothing here keeps global state except the test fault hook.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/unique_fd.h"

namespace tamsel::platform {

// The identity of an opened file: device, inode, size and modification time.
// Device and inode alone do not tell a file from the one that replaced it, as
// file systems hand a freed inode number to the next new file at once. The
// change time is not part of it: a new hard link alters it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of an open file, or "could not verify file identity".
Result<FileIdentity> file_identity_of_handle(int fd);
// True when both identities name the same file object (device and inode),
// whatever was written to it since, such as a staging file this process
// writes. Alone it cannot tell a file from one given its freed inode number.
bool same_file_object(const FileIdentity& a, const FileIdentity& b);

// The result of inspecting a destination.
struct SaveDestination {
  std::optional<FileIdentity> identity;  // present when a file stood there
  std::filesystem::path path;
  UniqueFd held;  // the existing destination, open for reading; taken at most once
};

// A newly created staging file, open for reading and writing.
struct StagingFile {
  std::filesystem::path path;
  UniqueFd file;
};

// 16 bytes of the system's random source as one little-endian 128-bit number,
// printed as 32 lowercase hexadecimal digits; or the random source's error text.
Result<std::string> random_hex_128();

// True for ".tamsel-tmp-" followed by exactly 32 lowercase hexadecimal digits.
bool is_staging_file_name(std::string_view name);

Result<SaveDestination> inspect_save_destination(const std::filesystem::path& destination);
Result<StagingFile> create_staging_file(const SaveDestination& destination);
// Copies the destination's permission bits, group (best effort) and access ACL
// onto the staging file; takes the held handle out of the record.
Status preserve_destination_acl(SaveDestination& destination, int staging_fd);
// Proves the destination is still the inspected file (else "destination changed
// while the save was being prepared: {path}"), then renames the staging file over
// it; with `write_through` the folder is flushed afterwards. A destination that
// was absent at inspection is published without replacing whatever appeared
// there since, except a symbolic link, which is itself replaced (never followed).
Status commit_staged_file(SaveDestination& destination, const std::filesystem::path& staging_path,
                          const std::filesystem::path& destination_path, bool write_through);

// Removes the staging file when the file now at its path is the one this save
// created (same device and inode, a regular file, not followed through a link) and gives
// "write failed: {text}"; otherwise leaves it and says so.
std::string fail_staged_write(const std::filesystem::path& staging_path, std::string_view text,
                              const std::optional<FileIdentity>& staging_identity);
inline std::string fail_staged_commit(const std::filesystem::path& staging_path, std::string_view text,
                                      const std::optional<FileIdentity>& staging_identity) {
  return fail_staged_write(staging_path, text, staging_identity);
}

// Writes every byte, retrying interrupted and short writes; a write that takes
// no byte is an error. The error is the system's text.
Status write_all(int fd, std::string_view bytes);
// fsync; "could not sync staging file: {error}" on failure.
Status sync_staging_file(int fd);
// Flushes the folder holding `file`, so a rename into it is on disk; the error
// is the system's text.
Status flush_folder_of(const std::filesystem::path& file);

// Inspects, stages, copies the ACL, writes, flushes, reads back and replaces the
// destination (write-through). Either the destination is replaced whole or it is
// left as it was.
Status save_bytes_via_staging_file(const std::filesystem::path& destination, std::string_view bytes);

// A staged save in progress, for callers that write and finish it themselves.
struct StagedSave {
  SaveDestination destination;
  StagingFile staging;
  std::optional<FileIdentity> staging_identity;
  std::filesystem::path destination_path;
};

// Inspects, creates the staging file, reads its identity and copies the ACL.
Result<StagedSave> prepare_staged_save(const std::filesystem::path& destination);
// Moves the written and flushed staging file to the destination without
// replacing anything there (renameat2 RENAME_NOREPLACE), then flushes the folder.
// On failure ends through `fail_staged_write`.
Status persist_staging_file(StagedSave& save);
// Ends a staged save through `fail_staged_write` with `text`; always an error text.
std::string abandon_staged_file(StagedSave&& save, std::string_view text);

// Deletes leftover staging files (exact name form, regular files) in `folder`
// whose writer is gone: a live writer holds an exclusive flock on its staging
// file until it has been published. Errors are ignored.
void remove_stale_staging_files(const std::filesystem::path& folder);

// Test seam: a hook consulted at fixed points of staged writes. A returned error
// makes that step fail with the error's message (for `random`, the random
// source fails with it). Process-wide; tests install and clear it.
enum class StagingStep { random, after_write, before_commit };
using StagingFaultHook = std::function<Status(StagingStep, const std::filesystem::path& staging_path)>;
void set_staging_fault_hook(StagingFaultHook hook);

}  // namespace tamsel::platform
