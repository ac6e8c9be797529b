#include "platform/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/system_error_text.h"

namespace tamsel::platform {
namespace {

Result<sockaddr_un> make_address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& s = path.native();
  if (s.size() + 1 > sizeof addr.sun_path) {
    return make_error(ErrorCode::invalid, "socket path too long: " + s);
  }
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return addr;
}

int poll_ms_until(Instant deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - MonotonicClock::now()).count();
  if (left < 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

// Waits for `events` on `fd` until `deadline`; true when ready.
Result<bool> wait_ready(int fd, short events, Instant deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int ms = poll_ms_until(deadline);
    int r = ::poll(&p, 1, ms);
    if (r > 0) return true;
    if (r == 0) {
      if (MonotonicClock::now() >= deadline) return false;
      continue;
    }
    if (errno == EINTR) continue;
    return make_error(ErrorCode::io, errno_text(errno));
  }
}

}  // namespace

Result<LocalStream> LocalStream::connect(const std::filesystem::path& path) {
  auto addr = make_address(path);
  if (!addr) return addr.error();
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return make_error(ErrorCode::io, errno_text(errno));
  while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr.value()), sizeof(sockaddr_un)) != 0) {
    if (errno == EINTR) continue;
    ErrorCode code = (errno == ENOENT || errno == ECONNREFUSED) ? ErrorCode::not_found
                     : errno == EAGAIN                         ? ErrorCode::busy
                                                               : ErrorCode::io;
    return make_error(code, errno_text(errno));
  }
  return LocalStream(std::move(fd));
}

Result<PeerCredentials> LocalStream::peer() const {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd_.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
    return make_error(ErrorCode::io, errno_text(errno));
  }
  return PeerCredentials{cred.pid, cred.uid, cred.gid};
}

Status LocalStream::write_all(std::span<const std::uint8_t> bytes, Instant deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd_.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      auto ready = wait_ready(fd_.get(), POLLOUT, deadline);
      if (!ready) return ready.error();
      if (!ready.value()) return make_error(ErrorCode::timeout, "the write was not accepted in time");
      continue;
    }
    return make_error(ErrorCode::io, n == 0 ? "the write accepted no bytes" : errno_text(errno));
  }
  return ok_status();
}

Result<std::vector<std::uint8_t>> LocalStream::read_to_end(size_t limit, Instant deadline, size_t chunk) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buf(chunk);
  for (;;) {
    ssize_t n = ::recv(fd_.get(), buf.data(), buf.size(), MSG_DONTWAIT);
    if (n == 0) return out;
    if (n > 0) {
      if (out.size() + static_cast<size_t>(n) > limit) return make_error(ErrorCode::limit, "request too large");
      out.insert(out.end(), buf.begin(), buf.begin() + n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      auto ready = wait_ready(fd_.get(), POLLIN, deadline);
      if (!ready) return ready.error();
      if (!ready.value()) return make_error(ErrorCode::timeout, "the peer did not finish in time");
      continue;
    }
    if (errno == ECONNRESET) return out;  // the peer closed its end abruptly
    return make_error(ErrorCode::io, errno_text(errno));
  }
}

Status LocalStream::wait_for_close(Instant deadline) {
  std::uint8_t b[64];
  for (;;) {
    ssize_t n = ::recv(fd_.get(), b, sizeof b, MSG_DONTWAIT);
    if (n == 0) return ok_status();
    if (n > 0) continue;  // nothing is expected back; ignore it
    if (errno == EINTR) continue;
    if (errno == ECONNRESET) return ok_status();
    if (errno != EAGAIN && errno != EWOULDBLOCK) return make_error(ErrorCode::io, errno_text(errno));
    auto ready = wait_ready(fd_.get(), POLLIN, deadline);
    if (!ready) return ready.error();
    if (!ready.value()) return make_error(ErrorCode::timeout, "the peer did not close in time");
  }
}

void LocalStream::shutdown_write() {
  if (fd_.valid()) ::shutdown(fd_.get(), SHUT_WR);
}

Result<LocalListener> LocalListener::bind(const std::filesystem::path& path, int backlog) {
  auto addr = make_address(path);
  if (!addr) return addr.error();

  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return make_error(ErrorCode::exists, path.string() + " exists and is not a socket");
    // A socket file stays behind when its server ends without cleaning up.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return make_error(ErrorCode::io, errno_text(errno));
  }

  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return make_error(ErrorCode::io, errno_text(errno));
  mode_t old = ::umask(0177);
  int r = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr.value()), sizeof(sockaddr_un));
  int err = errno;
  ::umask(old);
  if (r != 0) return make_error(err == EADDRINUSE ? ErrorCode::exists : ErrorCode::io, errno_text(err));
  ::chmod(path.c_str(), 0600);
  if (::listen(fd.get(), backlog) != 0) {
    err = errno;
    ::unlink(path.c_str());
    return make_error(ErrorCode::io, errno_text(err));
  }
  LocalListener l;
  l.fd_ = std::move(fd);
  l.path_ = path;
  if (::lstat(path.c_str(), &st) == 0) {
    l.dev_ = st.st_dev;
    l.ino_ = st.st_ino;
  }
  return l;
}

LocalListener::~LocalListener() {
  if (!fd_.valid()) return;
  // Remove our socket file, unless another server has already replaced it.
  struct stat st{};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(path_.c_str());
}

Result<std::optional<LocalStream>> LocalListener::accept(Duration wait) {
  auto ready = wait_ready(fd_.get(), POLLIN, MonotonicClock::now() + wait);
  if (!ready) return ready.error();
  if (!ready.value()) return std::optional<LocalStream>{};
  int c = ::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (c < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
      return std::optional<LocalStream>{};
    }
    return make_error(ErrorCode::io, errno_text(errno));
  }
  return std::optional<LocalStream>(LocalStream(UniqueFd(c)));
}

}  // namespace tamsel::platform
