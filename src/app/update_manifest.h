#pragma once
// The update manifest "latest.signed.json" once its envelope is verified: the
// release it describes, read strictly and checked member by member before any
// of it is used. A checked manifest is the release entry that the update
// status carries. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tamsel::app {

// A release for another platform: checked and carried along, never fetched.
struct MacosRelease {
  std::string version;
  std::string url;
  std::string sha256;
  friend bool operator==(const MacosRelease&, const MacosRelease&) = default;
};

struct Manifest {
  std::string version;
  std::string url;     // where the installer is downloaded
  std::string sha256;  // the installer's checksum
  std::int64_t issued_at = 0;
  std::string notes;
  std::optional<MacosRelease> macos;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};

inline constexpr std::size_t kMaxManifestNesting = 64;
inline constexpr std::size_t kMaxReleaseNotesBytes = 32768;

// "the update info was nested too deeply" when brackets outside strings nest
// deeper than kMaxManifestNesting.
Status check_manifest_nesting(std::string_view payload);

// Reads the payload: an object (members in any order, unknown ones ignored,
// none repeated) or an array in the order version, url, sha256, issued_at,
// notes, macos. Errors read "the update info was malformed ({error})", the
// error naming the member and its line and column.
Result<Manifest> read_manifest(std::string_view payload);

// The checks of a read manifest, in order: issue time, version, download
// address (on `update_domain`), checksum, notes, then the macOS entry.
Status check_manifest(const Manifest& manifest, std::string_view update_domain);

// The three steps above in order.
Result<Manifest> read_checked_manifest(std::string_view payload, std::string_view update_domain);

}  // namespace tamsel::app
