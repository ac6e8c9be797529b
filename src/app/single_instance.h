#pragma once
// One running instance per executable file, user and display. A second launch
// hands the file named on its command line (or a request to come to the
// front) to the running instance over a local socket and exits.
//
// The guard is a lock file held with flock for the life of the process; the
// system drops it when the process ends however it ends. Both the lock and the
// socket live in the per-user runtime folder and carry the session tag and the
// FNV-1a hash of the executable's canonical path, so copies installed in
// different places do not interfere. The server accepts only peers that run as
// the same user.
//
// Threads: the claim runs on the main thread before any other thread exists;
// the server runs on its own thread "tamsel-open-pipe" and reaches the UI
// thread only through the event proxy.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "platform/file_lock.h"

namespace tamsel::app {

inline constexpr std::size_t kInstanceRequestLimit = 262'144;

// FNV-1a (64-bit) over the path as UTF-16 code units, low byte first.
std::uint64_t instance_hash(std::string_view canonical_path);
// The hash as exactly 16 lowercase hexadecimal digits.
std::string instance_hash_text(std::uint64_t hash);

// The session tag made from a source text (see `session_tag`).
std::string session_tag_from(std::string_view source);
// What a session is here: the user and the display the windows open on. The
// source is the user id in decimal, then "-" and the display when there is
// one: DISPLAY without its screen number (":0.1" and "unix:0" are ":0"), else
// WAYLAND_DISPLAY. Launcher-specific variables such as a login-session id
// take no part, so launches with and without them meet.
std::string session_tag_source(uid_t uid, const char* x_display, const char* wayland_display);
// The session tag of this process, made from its user and display.
std::string session_tag();

struct InstanceNames {
  std::filesystem::path lock_path;    // "tamsel-single-instance-<tag>-<hash>.lock"
  std::filesystem::path socket_path;  // "tamsel-open-session-<tag>-<hash>.sock"
};
InstanceNames instance_names(const std::filesystem::path& folder, std::string_view tag, std::uint64_t hash);

struct FocusRequest {
  friend bool operator==(const FocusRequest&, const FocusRequest&) = default;
};
struct OpenFileRequest {
  std::string path;  // UTF-8; ill-formed UTF-16 in the request becomes U+FFFD
  friend bool operator==(const OpenFileRequest&, const OpenFileRequest&) = default;
};
using InstanceRequest = std::variant<FocusRequest, OpenFileRequest>;

// "focus", or "open", a line feed and the path as UTF-16LE code units.
std::vector<std::uint8_t> encode_instance_request(const InstanceRequest& request);
// Exactly "focus" → focus; "open\n" followed by at least one whole UTF-16 unit
// → open; anything else (including over-long requests) → nothing.
std::optional<InstanceRequest> decode_instance_request(std::span<const std::uint8_t> bytes);

// The request a second launch sends for its first argument: open with the
// path made absolute (dot segments resolved, links left alone) when the
// argument names an existing file, focus otherwise.
InstanceRequest request_for_argument(const std::optional<std::string>& first_argument);

enum class ForwardResult { delivered, retry, foreign_server };

// A connection whose request has been written but whose reading by the
// server is not confirmed yet; kept so a slow server is not sent duplicates.
struct PendingForward;

class Forwarder {
 public:
  Forwarder(std::filesystem::path socket_path, std::string own_executable);
  ~Forwarder();
  // One attempt, waiting at most until `deadline` for the server to take the
  // request (it closes the connection once it has read it all).
  ForwardResult attempt(std::span<const std::uint8_t> request, Instant deadline);

 private:
  std::filesystem::path socket_path_;
  std::string own_executable_;
  std::unique_ptr<PendingForward> pending_;
};

enum class InstanceRole { primary, independent };

struct InstanceGuard {
  InstanceRole role = InstanceRole::primary;
  platform::LockFile lock;  // held for the life of the process (primary only)
  std::filesystem::path socket_path;
};

// What the claim needs from the outside world; tests replace the folder,
// executable path and message sink.
struct ClaimEnvironment {
  std::function<Result<std::string>()> executable_path;
  std::function<Result<std::filesystem::path>()> runtime_folder;
  std::function<std::string()> session_tag;
  std::function<void(const std::string& text)> show_error;  // title "Tamsel"
  Duration first_phase = std::chrono::seconds(2);
  Duration second_phase = std::chrono::seconds(5);
};
ClaimEnvironment default_claim_environment();

// Either the guard (primary or independent), or nothing when this process
// must end with status 0 (the request was delivered, or a failure was shown).
std::optional<InstanceGuard> claim_single_instance(const std::optional<std::string>& first_argument,
                                                   const ClaimEnvironment& env = default_claim_environment());

// The server loop: accepts one request per connection from peers of the user
// `allowed_uid`, decodes it and hands it to `post`. Ends when `post` reports
// that the event loop is gone, or `keep_running` turns false.
void single_instance_pipe_server(const std::filesystem::path& socket_path,
                                 const std::function<bool(InstanceRequest)>& post,
                                 const std::function<bool()>& keep_running, uid_t allowed_uid);

}  // namespace tamsel::app
