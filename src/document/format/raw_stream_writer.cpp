#include "document/format/raw_stream_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "document/format/zip_container.h"
#include "platform/system_error_text.h"

namespace tamsel::format {

BufferedFileSink::BufferedFileSink(int fd, size_t capacity, Progress progress)
    : fd_(fd),
      buffer_(new uint8_t[capacity]),
      capacity_(capacity),
      progress_(std::move(progress)) {}

Status BufferedFileSink::write_through(const uint8_t* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd_, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return make_error(ErrorCode::io, "io error: " + platform::errno_text(errno));
    }
    if (w == 0) {
      failed_ = true;
      return make_error(ErrorCode::io, "io error: failed to write whole buffer");
    }
    data += w;
    n -= static_cast<size_t>(w);
    handed_ += static_cast<uint64_t>(w);
    if (progress_) progress_(handed_);
  }
  return ok_status();
}

Status BufferedFileSink::flush() {
  if (failed_) return make_error(ErrorCode::io, "io error: an earlier write failed");
  const size_t n = used_;
  used_ = 0;
  return write_through(buffer_.get(), n);
}

Status BufferedFileSink::write(const uint8_t* data, size_t n) {
  if (failed_) return make_error(ErrorCode::io, "io error: an earlier write failed");
  if (n == 0) return ok_status();
  if (capacity_ - used_ > n) {
    std::memcpy(buffer_.get() + used_, data, n);
    used_ += n;
    total_ += n;
    return ok_status();
  }
  if (auto st = flush(); !st) return st;
  if (n < capacity_) {
    std::memcpy(buffer_.get(), data, n);
    used_ = n;
  } else if (auto st = write_through(data, n); !st) {
    return st;
  }
  total_ += n;
  return ok_status();
}

Status write_raw_document_payload(const VersionedDocument& document, ByteSink& out) {
  return encode_record(document.record, out, WireContext{document.version});
}

Result<Bytes> raw_stream_bytes(const VersionedDocument& document) {
  VectorSink sink(Bytes(kStreamMarker.begin(), kStreamMarker.end()));
  if (auto st = write_raw_document_payload(document, sink); !st) return st.error();
  return sink.take();
}

}  // namespace tamsel::format
