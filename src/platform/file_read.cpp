#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/system_error_text.h"
#include "platform/unique_fd.h"

namespace tamsel::platform {

Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return make_error(ErrorCode::io, errno_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return make_error(ErrorCode::io, errno_text(errno));
  if (!S_ISREG(st.st_mode)) return make_error(ErrorCode::invalid, "not a regular file");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > max_bytes) return make_error(ErrorCode::limit, "larger than " + std::to_string(max_bytes) + " bytes");
  // One byte more than measured, so a file that grows meanwhile is noticed.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_error(ErrorCode::io, errno_text(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > size) return make_error(ErrorCode::io, "changed while being read");
  bytes.resize(got);
  return bytes;
}

}  // namespace tamsel::platform
