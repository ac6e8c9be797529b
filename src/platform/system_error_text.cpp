#include "platform/system_error_text.h"

#include <cstring>

namespace tamsel::platform {
std::string errno_text(int err) {
  char buf[256];
  // GNU strerror_r returns the message pointer (which may or may not be buf).
  const char* msg = strerror_r(err, buf, sizeof buf);
  return msg ? std::string(msg) : std::string("error ") + std::to_string(err);
}
}  // namespace tamsel::platform
