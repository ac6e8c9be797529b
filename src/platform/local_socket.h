#pragma once
// Local (AF_UNIX) stream sockets between processes of the same machine. The
// listener's socket file is created with mode 0600, and the peer of every
// connection can be identified (user and process) by the system.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "platform/unique_fd.h"

namespace tamsel::platform {

struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

class LocalStream {
 public:
  LocalStream() = default;
  explicit LocalStream(UniqueFd fd) : fd_(std::move(fd)) {}

  // Connects without waiting for the server to accept. Fails at once when no
  // server listens at `path` or its queue is full.
  static Result<LocalStream> connect(const std::filesystem::path& path);

  Result<PeerCredentials> peer() const;

  // Writes every byte, continuing after partial writes and interruptions. A
  // write that accepts no bytes before `deadline` fails.
  Status write_all(std::span<const std::uint8_t> bytes, Instant deadline);

  // Reads until the peer closes its end, at most `limit` bytes; more is an
  // error (ErrorCode::limit). Gives up at `deadline` (ErrorCode::timeout).
  Result<std::vector<std::uint8_t>> read_to_end(size_t limit, Instant deadline, size_t chunk = 4096);

  // Waits until the peer closes its end (ErrorCode::timeout at `deadline`).
  Status wait_for_close(Instant deadline);

  void shutdown_write();
  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
};

class LocalListener {
 public:
  // Listens at `path`. A socket file left there by an ended process is
  // removed first; anything else at the path (a file, folder or link) makes
  // the call fail.
  static Result<LocalListener> bind(const std::filesystem::path& path, int backlog = 8);

  LocalListener() = default;
  LocalListener(LocalListener&&) noexcept = default;
  LocalListener& operator=(LocalListener&&) noexcept = default;
  ~LocalListener();

  // Waits up to `wait` for a client; nothing when none came.
  Result<std::optional<LocalStream>> accept(Duration wait);

  const std::filesystem::path& path() const { return path_; }

 private:
  UniqueFd fd_;
  std::filesystem::path path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

}  // namespace tamsel::platform
