#pragma once
// The rules every address, version text and checksum of the updater passes:
// which addresses may be requested at all, which belong to the update server,
// which version texts a release may carry and how versions are ordered, how a
// digest is written and compared, and how a failed request is worded.
// Pure functions; any thread.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/update_sha256.h"

namespace tamsel::app {

// The version of this program, as releases are compared with it.
inline constexpr std::string_view kRunningVersion = "0.9.0";

// 1 to 2,048 ASCII bytes, "https://", an authority of host labels and an
// optional port 1..65535 (no user part, no brackets), no fragment, and a path
// and query of visible characters other than " < > \ and `.
bool is_safe_update_address(std::string_view address);

// A safe address whose host (ASCII case ignored, port aside) is `update_domain`
// or one of its subdomains.
bool is_update_server_address(std::string_view address, std::string_view update_domain);

// An optional "v", one to three dot-separated decimal numbers, and an optional
// suffix after "-" or "+" of letters, digits, ".", "-" and "+"; 1 to 64 ASCII bytes.
bool is_valid_version_text(std::string_view text);

struct VersionTriple {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  friend auto operator<=>(const VersionTriple&, const VersionTriple&) = default;
};

// Never fails: pieces that are not numbers count as 0 (see the header comment
// of the rules above for the exact reading).
VersionTriple parse_version_triple(std::string_view text);

// True when `candidate` orders strictly after `installed`.
bool is_newer_version(std::string_view candidate, std::string_view installed);

// 64 lower-case hexadecimal digits.
std::string sha256_hex(const Sha256Digest& digest);

// The expected checksum, white space around it removed and letters lowered,
// equals the digest's text.
bool checksum_matches(std::string_view expected, const Sha256Digest& digest);

// 64 hexadecimal digits of either case, nothing else.
bool is_checksum_text(std::string_view text);

// A request that did not give a usable answer: an answer with a failure
// status (400 and above), or a transport failure named by `kind`
// ("Dns Failed", "Connection Failed", "Bad Status", "Bad Header",
// "Network Error", "Bad URL").
struct RequestFailure {
  std::optional<long> status;
  std::string kind;
};

// "the update server returned HTTP {status}" or "could not reach the update server ({kind})".
std::string describe_request_failure(const RequestFailure& failure);

}  // namespace tamsel::app
