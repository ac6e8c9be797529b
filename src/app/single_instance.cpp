#include "app/single_instance.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "common/utf.h"
#include "platform/local_socket.h"
#include "platform/message_box.h"
#include "platform/process_info.h"
#include "platform/runtime_dir.h"
#include "platform/system_error_text.h"

namespace tamsel::app {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::uint64_t instance_hash(std::string_view canonical_path) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char16_t unit : utf8_to_utf16(canonical_path)) {
    for (unsigned char byte : {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)}) {
      h ^= byte;
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

std::string instance_hash_text(std::uint64_t hash) {
  static const char* digits = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i) {
    s[i] = digits[hash & 0xF];
    hash >>= 4;
  }
  return s;
}

std::string session_tag_from(std::string_view source) {
  std::string out;
  // Characters, not bytes: a multi-byte character maps to one "_".
  std::u16string units = utf8_to_utf16(source);
  for (size_t i = 0; i < units.size() && out.size() < 48; ++i) {
    char16_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) ++i;  // one character, two units
    char mapped = '_';
    if (c >= 'A' && c <= 'Z') mapped = static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') mapped = static_cast<char>(c);
    if (mapped == '_' && !out.empty() && out.back() == '_') continue;
    out += mapped;
  }
  size_t b = out.find_first_not_of('_');
  if (b == std::string::npos) return "unknown";
  size_t e = out.find_last_not_of('_');
  return out.substr(b, e - b + 1);
}

namespace {

// An X display name is [host]:number[.screen]; every screen of one display,
// and the local socket written as "unix:", is the same display server.
std::string same_display_key(std::string_view display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::string(display);
  std::string_view host = display.substr(0, colon);
  std::string_view number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  if (host == "unix") host = {};
  return std::string(host) + ":" + std::string(number);
}

}  // namespace

std::string session_tag_source(uid_t uid, const char* x_display, const char* wayland_display) {
  std::string source = std::to_string(uid);
  if (x_display && *x_display) {
    source += "-" + same_display_key(x_display);
  } else if (wayland_display && *wayland_display) {
    source += "-";
    source += wayland_display;
  }
  return source;
}

std::string session_tag() {
  return session_tag_from(session_tag_source(::getuid(), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")));
}

InstanceNames instance_names(const fs::path& folder, std::string_view tag, std::uint64_t hash) {
  std::string h = instance_hash_text(hash);
  std::string t(tag);
  return {folder / ("tamsel-single-instance-" + t + "-" + h + ".lock"),
          folder / ("tamsel-open-session-" + t + "-" + h + ".sock")};
}

std::vector<std::uint8_t> encode_instance_request(const InstanceRequest& request) {
  if (std::holds_alternative<FocusRequest>(request)) return {'f', 'o', 'c', 'u', 's'};
  std::vector<std::uint8_t> out{'o', 'p', 'e', 'n', '\n'};
  for (char16_t u : utf8_to_utf16(std::get<OpenFileRequest>(request).path)) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

std::optional<InstanceRequest> decode_instance_request(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kInstanceRequestLimit) return std::nullopt;
  static constexpr std::uint8_t focus[] = {'f', 'o', 'c', 'u', 's'};
  static constexpr std::uint8_t open[] = {'o', 'p', 'e', 'n', '\n'};
  if (bytes.size() == 5 && std::equal(bytes.begin(), bytes.end(), focus)) return FocusRequest{};
  if (bytes.size() > 5 && std::equal(open, open + 5, bytes.begin()) && (bytes.size() - 5) % 2 == 0) {
    std::u16string units;
    units.reserve((bytes.size() - 5) / 2);
    for (size_t i = 5; i < bytes.size(); i += 2) units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return OpenFileRequest{utf16_to_utf8(units)};
  }
  return std::nullopt;
}

InstanceRequest request_for_argument(const std::optional<std::string>& first_argument) {
  if (!first_argument || first_argument->empty()) return FocusRequest{};
  std::error_code ec;
  fs::path p(*first_argument);
  if (!fs::is_regular_file(p, ec)) return FocusRequest{};
  fs::path abs = fs::absolute(p, ec);
  if (ec) return OpenFileRequest{*first_argument};
  return OpenFileRequest{abs.lexically_normal().string()};
}

struct PendingForward {
  platform::LocalStream stream;
};

Forwarder::Forwarder(fs::path socket_path, std::string own_executable)
    : socket_path_(std::move(socket_path)), own_executable_(std::move(own_executable)) {}
Forwarder::~Forwarder() = default;

ForwardResult Forwarder::attempt(std::span<const std::uint8_t> request, Instant deadline) {
  if (pending_) {
    // The request went out before; the server has taken it once it closes the connection.
    Status closed = pending_->stream.wait_for_close(deadline);
    if (closed) {
      pending_.reset();
      return ForwardResult::delivered;
    }
    if (closed.error().code != ErrorCode::timeout) pending_.reset();
    return ForwardResult::retry;
  }
  auto stream = platform::LocalStream::connect(socket_path_);
  if (!stream) return ForwardResult::retry;
  auto peer = stream->peer();
  if (!peer || peer->uid != platform::current_user_id()) return ForwardResult::retry;
  auto server_exe = platform::executable_path_of(peer->pid);
  if (!server_exe) return ForwardResult::retry;
  if (fs::path(*server_exe) != fs::path(own_executable_)) return ForwardResult::foreign_server;
  if (!stream->write_all(request, deadline)) return ForwardResult::retry;
  stream->shutdown_write();
  Status closed = stream->wait_for_close(deadline);
  if (closed) return ForwardResult::delivered;
  if (closed.error().code == ErrorCode::timeout) {
    pending_ = std::make_unique<PendingForward>(PendingForward{std::move(stream).value()});
  }
  return ForwardResult::retry;
}

ClaimEnvironment default_claim_environment() {
  ClaimEnvironment env;
  env.executable_path = [] { return platform::canonical_executable_path(); };
  env.runtime_folder = [] { return platform::private_runtime_dir(); };
  env.session_tag = [] { return session_tag(); };
  env.show_error = [](const std::string& text) { platform::show_error_message_box("Tamsel", text); };
  return env;
}

namespace {
// Linux has no Task Manager: its counterpart on the desktops here is the system monitor.
constexpr const char* kNotResponding =
    "Tamsel is already running but not responding. Close it from the taskbar or the system monitor, then try "
    "again.";
}

std::optional<InstanceGuard> claim_single_instance(const std::optional<std::string>& first_argument,
                                                   const ClaimEnvironment& env) {
  auto exe = env.executable_path();
  if (!exe) {
    env.show_error("Tamsel could not identify its executable path (" + exe.error().message +
                   "). Try restarting your computer.");
    return std::nullopt;
  }
  const std::uint64_t hash = instance_hash(exe.value());
  auto folder = env.runtime_folder();
  if (!folder) {
    env.show_error("Tamsel could not start its single-instance guard (" + folder.error().message +
                   "). Try restarting your computer.");
    return std::nullopt;
  }
  InstanceNames names = instance_names(folder.value(), env.session_tag(), hash);
  auto lock = platform::LockFile::open(names.lock_path);
  if (!lock) {
    env.show_error("Tamsel could not start its single-instance guard (system error: " + lock.error().message +
                   "). Try restarting your computer.");
    return std::nullopt;
  }
  auto primary = [&]() {
    return InstanceGuard{InstanceRole::primary, std::move(lock).value(), names.socket_path};
  };
  auto independent = [&]() { return InstanceGuard{InstanceRole::independent, {}, names.socket_path}; };

  switch (lock->try_lock()) {
    case platform::LockAttempt::locked: return primary();
    case platform::LockAttempt::failed: env.show_error(kNotResponding); return std::nullopt;
    case platform::LockAttempt::held_elsewhere: break;
  }

  const std::vector<std::uint8_t> request = encode_instance_request(request_for_argument(first_argument));
  Forwarder forwarder(names.socket_path, exe.value());

  // First phase: the running instance may still be starting its server.
  const Instant first_deadline = MonotonicClock::now() + env.first_phase;
  for (;;) {
    ForwardResult r = forwarder.attempt(request, first_deadline);
    if (r == ForwardResult::delivered) return std::nullopt;
    if (r == ForwardResult::foreign_server) return independent();
    Instant now = MonotonicClock::now();
    if (now >= first_deadline) break;
    std::this_thread::sleep_for(std::min<Duration>(first_deadline - now, 50ms));
  }

  // Second phase: the running instance may be ending; watch the lock too.
  const Instant second_deadline = MonotonicClock::now() + env.second_phase;
  while (MonotonicClock::now() < second_deadline) {
    switch (lock->lock_within(50ms, 10ms)) {
      case platform::LockAttempt::locked: return primary();
      case platform::LockAttempt::failed: env.show_error(kNotResponding); return std::nullopt;
      case platform::LockAttempt::held_elsewhere: break;
    }
    Instant until = std::min<Instant>(second_deadline, MonotonicClock::now() + 100ms);
    ForwardResult r = forwarder.attempt(request, until);
    if (r == ForwardResult::delivered) return std::nullopt;
    if (r == ForwardResult::foreign_server) return independent();
  }

  ForwardResult last = forwarder.attempt(request, MonotonicClock::now() + 50ms);
  if (last == ForwardResult::delivered) return std::nullopt;
  if (last == ForwardResult::foreign_server) return independent();
  if (lock->try_lock() == platform::LockAttempt::locked) return primary();
  env.show_error(kNotResponding);
  return std::nullopt;
}

void single_instance_pipe_server(const fs::path& socket_path, const std::function<bool(InstanceRequest)>& post,
                                 const std::function<bool()>& keep_running, uid_t allowed_uid) {
  while (keep_running()) {
    auto listener = platform::LocalListener::bind(socket_path);
    if (!listener) {
      std::this_thread::sleep_for(50ms);
      continue;
    }
    while (keep_running()) {
      auto accepted = listener->accept(200ms);
      if (!accepted) {
        std::this_thread::sleep_for(50ms);
        break;  // make a new listener
      }
      if (!accepted->has_value()) continue;
      platform::LocalStream client = std::move(**accepted);
      auto peer = client.peer();
      if (!peer || peer->uid != allowed_uid) continue;  // closing drops the peer unheard
      // A client that never finishes must not block every later launch.
      auto bytes = client.read_to_end(kInstanceRequestLimit, MonotonicClock::now() + 5s);
      client = platform::LocalStream();  // disconnect: the sender sees its request taken
      if (!bytes) continue;
      auto request = decode_instance_request(bytes.value());
      if (!request) continue;
      if (!post(std::move(*request))) return;
    }
  }
}

}  // namespace tamsel::app
