#include "platform/random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error_text.h"
#include "platform/unique_fd.h"

namespace tamsel::platform {

Status fill_system_random(std::span<std::uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (done == out.size()) return ok_status();

  // The older source, for kernels or sandboxes without getrandom.
  UniqueFd fd(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return make_error(ErrorCode::io, errno_text(errno));
  done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return make_error(ErrorCode::io, n == 0 ? "unexpected end of /dev/urandom" : errno_text(errno));
    done += static_cast<size_t>(n);
  }
  return ok_status();
}

}  // namespace tamsel::platform
