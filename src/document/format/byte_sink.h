#pragma once
// The byte sinks every record encoder writes through: one append operation.
// A sink's error text is already the encoder error text ("io error: ..."), so
// encoders pass it on unchanged and callers add their own prefix.
// Sinks are single-threaded; each belongs to the encode call that uses it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"

namespace tamsel::format {

using Bytes = std::vector<uint8_t>;

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Appends all n bytes or fails without appending any of them.
  virtual Status write(const uint8_t* data, size_t n) = 0;
  Status write(std::span<const uint8_t> s) { return write(s.data(), s.size()); }
};

// A growable in-memory buffer that never fails (allocation failure ends the
// process, as for any other container of the program).
class VectorSink final : public ByteSink {
 public:
  VectorSink() = default;
  explicit VectorSink(Bytes initial) : bytes_(std::move(initial)) {}
  Status write(const uint8_t* data, size_t n) override {
    bytes_.insert(bytes_.end(), data, data + n);
    return ok_status();
  }
  Bytes& bytes() { return bytes_; }
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Counts bytes without keeping them: the encoded size of a record is the count
// after encoding it into this sink.
class CountingSink final : public ByteSink {
 public:
  Status write(const uint8_t*, size_t n) override {
    count_ += n;
    return ok_status();
  }
  uint64_t count() const { return count_; }

 private:
  uint64_t count_ = 0;
};

}  // namespace tamsel::format
