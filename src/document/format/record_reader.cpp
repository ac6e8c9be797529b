#include "document/format/record_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/system_error_text.h"

namespace tamsel::format {

Error size_limit_error() { return make_error(ErrorCode::limit, kSizeLimitText); }
Error fill_buffer_error() { return make_error(ErrorCode::io, kFillBufferText); }

Error invalid_bool_error(uint8_t b) {
  return make_error(ErrorCode::parse,
                    "invalid u8 while decoding bool, expected 0 or 1, found " + std::to_string(b));
}

Error invalid_tag_error(uint8_t t) {
  return make_error(ErrorCode::parse, "tag for enum is not valid, found " + std::to_string(t));
}

Error invalid_variant_error(uint64_t index, uint64_t count) {
  return make_error(ErrorCode::parse, "invalid value: integer `" + std::to_string(index) +
                                          "`, expected variant index 0 <= i < " +
                                          std::to_string(count));
}

Error record_check_error(std::string text) { return make_error(ErrorCode::invalid, std::move(text)); }

FileSource::FileSource(int fd, size_t buffer_size) : fd_(fd), buffer_(buffer_size) {}

Result<std::span<const uint8_t>> FileSource::next_window() {
  if (pos_ < len_) {
    std::span<const uint8_t> w(buffer_.data() + pos_, len_ - pos_);
    pos_ = len_;
    return w;
  }
  auto got = read_direct(buffer_.data(), buffer_.size());
  if (!got) return got.error();
  len_ = *got;
  pos_ = len_;
  return std::span<const uint8_t>(buffer_.data(), len_);
}

Result<size_t> FileSource::read_direct(uint8_t* dst, size_t n) {
  for (;;) {
    const ssize_t r = ::read(fd_, dst, n);
    if (r >= 0) return static_cast<size_t>(r);
    if (errno == EINTR) continue;
    return make_error(ErrorCode::io, "io error: " + platform::errno_text(errno));
  }
}

RecordReader::RecordReader(std::span<const uint8_t> slice)
    : cur_(slice.data()), end_(slice.data() + slice.size()), budget_(slice.size()) {}

RecordReader::RecordReader(std::span<const uint8_t> replay, ByteSource* source, uint64_t budget)
    : cur_(replay.data()),
      end_(replay.data() + replay.size()),
      source_(source),
      budget_(budget),
      replaying_(true) {}

RecordReader::~RecordReader() {
  if (source_ && !replaying_ && cur_ != end_) source_->give_back(static_cast<size_t>(end_ - cur_));
}

Status RecordReader::read_slow(uint8_t* dst, size_t n) { return take(dst, n); }

Status RecordReader::take(uint8_t* dst, size_t n) {
  while (n > 0) {
    size_t avail = static_cast<size_t>(end_ - cur_);
    if (avail > 0) {
      const size_t k = std::min(avail, n);
      std::memcpy(dst, cur_, k);
      cur_ += k;
      dst += k;
      n -= k;
      continue;
    }
    if (!source_) return fill_buffer_error();
    replaying_ = false;
    const size_t direct = source_->direct_threshold();
    if (direct > 0 && n >= direct) {
      auto got = source_->read_direct(dst, n);
      if (!got) return got.error();
      if (*got == 0) return fill_buffer_error();
      dst += *got;
      n -= *got;
      continue;
    }
    auto w = source_->next_window();
    if (!w) return w.error();
    if (w->empty()) return fill_buffer_error();
    cur_ = w->data();
    end_ = w->data() + w->size();
  }
  return ok_status();
}

Result<bool> RecordReader::read_bool() {
  auto b = read_u8();
  if (!b) return b.error();
  if (*b > 1) return invalid_bool_error(*b);
  return *b == 1;
}

Result<bool> RecordReader::read_option_tag() {
  auto b = read_u8();
  if (!b) return b.error();
  if (*b > 1) return invalid_tag_error(*b);
  return *b == 1;
}

Result<uint32_t> RecordReader::read_variant_index(uint32_t count) {
  uint8_t raw[4];
  if (auto s = read_exact(raw, 4); !s) return s.error();
  const uint32_t i = uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 |
                     uint32_t(raw[3]) << 24;
  if (i >= count) return invalid_variant_error(i, count);
  return i;
}

Result<uint64_t> RecordReader::read_u64() {
  uint8_t raw[8];
  if (auto s = read_exact(raw, 8); !s) return s.error();
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = v << 8 | raw[k];
  return v;
}

Status RecordReader::read_string(std::string& out) {
  auto len = read_u64();
  if (!len) return len.error();
  return read_string_body(*len, out);
}

Status RecordReader::read_string_body(uint64_t len, std::string& out) {
  if (budget_ < len) return size_limit_error();
  budget_ -= len;
  out.clear();
  out.resize(static_cast<size_t>(len));
  if (auto s = take(reinterpret_cast<uint8_t*>(out.data()), out.size()); !s) {
    out = std::string();
    return s;
  }
  auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(out.data()), out.size());
  if (std::string why = utf8_error_text(bytes); !why.empty()) {
    out = std::string();
    return make_error(ErrorCode::parse, "string is not valid utf8: " + why);
  }
  return ok_status();
}

Status RecordReader::read_bytes(std::vector<uint8_t>& out) {
  auto len = read_u64();
  if (!len) return len.error();
  return read_bytes_body(*len, out);
}

Status RecordReader::read_bytes_body(uint64_t len, std::vector<uint8_t>& out) {
  out.clear();
  uint64_t left = len;
  out.reserve(static_cast<size_t>(std::min(left, kMaxReserveBytes)));
  // Each byte is charged as it is read; reading in chunks of at most 1 MiB
  // gives the same failure as byte by byte while storage grows only with data.
  while (left > 0) {
    if (budget_ == 0) {
      out = std::vector<uint8_t>();
      return size_limit_error();
    }
    const uint64_t chunk = std::min({left, budget_, kMaxReserveBytes});
    const size_t old = out.size();
    out.resize(old + static_cast<size_t>(chunk));
    budget_ -= chunk;
    if (auto s = take(out.data() + old, static_cast<size_t>(chunk)); !s) {
      out = std::vector<uint8_t>();
      return s;
    }
    left -= chunk;
  }
  return ok_status();
}

Status RecordReader::finish_slice() {
  if (cur_ != end_ || budget_ != 0) return record_check_error(kTrailingBytesText);
  return ok_status();
}

}  // namespace tamsel::format
