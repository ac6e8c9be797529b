#include "document/format/limited_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace tamsel::format {

std::string limit_exceeded_text(uint64_t limit) {
  return "document exceeds the " + std::to_string(limit / 1'048'576) + " MiB safety limit";
}

Status LimitedDocumentBuffer::write(const uint8_t* data, size_t n) {
  if (n == 0) return ok_status();
  const uint64_t len = bytes_.size();
  if (n > limit_ || len > limit_ - n) {
    return make_error(ErrorCode::limit, "io error: " + limit_exceeded_text(limit_));
  }
  if (bytes_.capacity() - len < n) {
    // Grow geometrically so many small writes stay linear, but never reserve
    // past the limit: the buffer's memory stays bounded by it.
    const uint64_t need = len + n;
    const uint64_t grown = std::max<uint64_t>(need, std::min<uint64_t>(limit_, len * 2 + 64));
    try {
      bytes_.reserve(static_cast<size_t>(grown));
    } catch (const std::bad_alloc&) {
      return make_error(ErrorCode::io, "io error: not enough memory to encode document");
    } catch (const std::length_error&) {
      return make_error(ErrorCode::io, "io error: not enough memory to encode document");
    }
  }
  bytes_.insert(bytes_.end(), data, data + n);
  return ok_status();
}

}  // namespace tamsel::format
