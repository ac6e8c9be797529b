#pragma once
// The bounded record decoder: a byte budget charged before every read, over a
// refillable byte window. A memory stream is one window that never refills; a
// file stream's window is its read buffer; the version bytes a stream reader
// has already taken are replayed as a small first window. One decoder thus
// serves the memory, file and container-entry forms with the same texts.
//
// Threading: a RecordReader and its source belong to one thread for one decode.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/utf.h"

namespace tamsel::format {

// Texts of the decode failures.
inline constexpr const char* kSizeLimitText = "the size limit has been reached";
inline constexpr const char* kFillBufferText = "io error: failed to fill whole buffer";
inline constexpr const char* kTrailingBytesText = "Slice had bytes remaining after deserialization";

// How many bytes of elements a list may reserve ahead of its data.
inline constexpr uint64_t kMaxReserveBytes = 1'048'576;

Error size_limit_error();
Error fill_buffer_error();
Error invalid_bool_error(uint8_t b);
Error invalid_tag_error(uint8_t t);
Error invalid_variant_error(uint64_t index, uint64_t count);
Error record_check_error(std::string text);

// The UTF-8 checks over raw bytes (see common/utf.h).
using tamsel::Utf8Fault;
inline std::optional<Utf8Fault> find_utf8_fault(std::span<const uint8_t> bytes) {
  return tamsel::find_utf8_fault({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}
// The text after "string is not valid utf8: " for bytes that are not UTF-8,
// or an empty string when they are.
inline std::string utf8_error_text(std::span<const uint8_t> bytes) {
  return tamsel::utf8_error_text({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// Where a decoder's bytes come from after its first window.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next bytes of the source; an empty span at the end of the data.
  virtual Result<std::span<const uint8_t>> next_window() = 0;
  // Hands the unread tail (the last n bytes) of the last window back.
  virtual void give_back(size_t n) = 0;
  // Reads up to n bytes straight into dst, bypassing the window, for large
  // blocks; returns 0 at the end of the data. Sources without a buffer of
  // their own return 0 from direct_threshold() and are never asked.
  virtual size_t direct_threshold() const { return 0; }
  virtual Result<size_t> read_direct(uint8_t*, size_t) { return size_t{0}; }
};

// A span of memory as a source: one window.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  Result<std::span<const uint8_t>> next_window() override {
    auto w = bytes_.subspan(pos_);
    pos_ = bytes_.size();
    return w;
  }
  void give_back(size_t n) override { pos_ -= n; }
  size_t position() const { return pos_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// An open file read through a buffer (256 KiB unless told otherwise). Reads
// interrupted by a signal are retried; other failures give "io error: " and
// the system's text. Does not own the descriptor.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(int fd, size_t buffer_size = 262'144);
  Result<std::span<const uint8_t>> next_window() override;
  void give_back(size_t n) override { pos_ -= n; }
  size_t direct_threshold() const override { return buffer_.size(); }
  Result<size_t> read_direct(uint8_t* dst, size_t n) override;

 private:
  int fd_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
};

class RecordReader {
 public:
  // Slice form: the bytes are the whole record; the budget is their length.
  explicit RecordReader(std::span<const uint8_t> slice);
  // Stream form: `replay` is yielded first (the version bytes already taken),
  // then `source`; the budget is the caller's byte limit.
  RecordReader(std::span<const uint8_t> replay, ByteSource* source, uint64_t budget);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  // Returns the unread part of the current window to the source.
  ~RecordReader();

  uint64_t budget() const { return budget_; }

  // Charges n bytes, then reads exactly n bytes into dst.
  Status read_exact(void* dst, size_t n) {
    if (budget_ < n) return size_limit_error();
    budget_ -= n;
    if (static_cast<size_t>(end_ - cur_) >= n) {
      std::memcpy(dst, cur_, n);
      cur_ += n;
      return ok_status();
    }
    return read_slow(static_cast<uint8_t*>(dst), n);
  }

  Result<uint8_t> read_u8() {
    if (budget_ < 1) return size_limit_error();
    if (cur_ != end_) {
      --budget_;
      return *cur_++;
    }
    uint8_t b = 0;
    if (auto s = read_exact(&b, 1); !s) return s.error();
    return b;
  }
  Result<bool> read_bool();
  Result<bool> read_option_tag();
  Result<uint32_t> read_variant_index(uint32_t count);
  Result<uint64_t> read_u64();

  // A String: the length is charged whole before its storage exists.
  Status read_string(std::string& out);
  // A byte string: storage grows at most 1 MiB ahead of the bytes read.
  Status read_bytes(std::vector<uint8_t>& out);
  // The same after their u64 length has been read (by a caller that checks it).
  Status read_string_body(uint64_t len, std::string& out);
  Status read_bytes_body(uint64_t len, std::vector<uint8_t>& out);

  // Slice form: fails with the trailing-bytes text when bytes are left.
  Status finish_slice();

 private:
  Status read_slow(uint8_t* dst, size_t n);
  // Reads n bytes already charged to the budget.
  Status take(uint8_t* dst, size_t n);

  const uint8_t* cur_ = nullptr;
  const uint8_t* end_ = nullptr;
  ByteSource* source_ = nullptr;
  uint64_t budget_ = 0;
  bool replaying_ = false;  // the current window is the replayed prefix
};

}  // namespace tamsel::format
