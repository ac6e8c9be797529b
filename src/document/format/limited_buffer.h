#pragma once
// LimitedDocumentBuffer: an in-memory byte sink with a hard size limit. A
// document too large for its limit, or a buffer that cannot grow, becomes an
// ordinary write error instead of an oversized result or an aborted process.
// Single-threaded: owned by the encode call that created it.

#include <cstdint>

#include "document/format/byte_sink.h"

namespace tamsel::format {

// The limit of a Book page's embedded raw stream, marker included.
inline constexpr uint64_t kBookPageStreamLimit = 134'217'728;

class LimitedDocumentBuffer final : public ByteSink {
 public:
  explicit LimitedDocumentBuffer(uint64_t limit) : limit_(limit) {}

  // Length + n above the limit: "io error: document exceeds the {} MiB safety
  // limit"; no memory: "io error: not enough memory to encode document". A
  // failed write leaves the buffer as it was; a zero-length write never fails.
  Status write(const uint8_t* data, size_t n) override;
  using ByteSink::write;

  uint64_t limit() const { return limit_; }
  uint64_t size() const { return bytes_.size(); }
  uint64_t capacity() const { return bytes_.capacity(); }
  const Bytes& bytes() const { return bytes_; }
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
  uint64_t limit_;
};

// The text "document exceeds the {} MiB safety limit" for a limit in bytes.
std::string limit_exceeded_text(uint64_t limit);

}  // namespace tamsel::format
