#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "platform/system_error_text.h"

namespace tamsel::platform {

Result<LockFile> LockFile::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return make_error(ErrorCode::io, errno_text(errno));
  LockFile f;
  f.fd_.reset(fd);
  f.path_ = path;
  return f;
}

LockAttempt LockFile::try_lock() {
  if (held_) return LockAttempt::locked;
  if (!fd_.valid()) {
    last_errno_ = EBADF;
    return LockAttempt::failed;
  }
  for (;;) {
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return LockAttempt::locked;
    }
    if (errno == EINTR) continue;
    last_errno_ = errno;
    return errno == EWOULDBLOCK ? LockAttempt::held_elsewhere : LockAttempt::failed;
  }
}

LockAttempt LockFile::lock_within(Duration timeout, Duration step) {
  const Instant deadline = MonotonicClock::now() + timeout;
  for (;;) {
    LockAttempt a = try_lock();
    if (a != LockAttempt::held_elsewhere) return a;
    Instant now = MonotonicClock::now();
    if (now >= deadline) return a;
    std::this_thread::sleep_for(std::min<Duration>(step, deadline - now));
  }
}

void LockFile::close() {
  fd_.reset();
  held_ = false;
}

}  // namespace tamsel::platform
