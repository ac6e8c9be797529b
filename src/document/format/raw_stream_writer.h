#pragma once
// The raw native stream: "KELVARIN" then one document record in the layout of
// its format version (the version is the record's first field). Nothing
// follows the record. The record streams through a buffered sink straight
// into the staging file, with no copy of the encoded document in memory.
//
// Threading: a sink belongs to the one save that created it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/result.h"
#include "document/format/byte_sink.h"
#include "document/format/version_select.h"

namespace tamsel::format {

inline constexpr size_t kRawStreamBufferSize = 262'144;

// A buffered writer over an open file. A value that fits the spare room is
// copied into the buffer; any other first hands the buffered bytes to the
// file, then is buffered when it fits an empty buffer or written straight
// through. Failures read "io error: " and the system's text ("failed to write
// whole buffer" when a write accepts no byte); after a failure nothing more is
// written.
class BufferedFileSink final : public ByteSink {
 public:
  // Called with the running total handed to the file after every write call.
  using Progress = std::function<void(uint64_t written)>;

  explicit BufferedFileSink(int fd, size_t capacity = kRawStreamBufferSize,
                            Progress progress = {});
  Status write(const uint8_t* data, size_t n) override;
  using ByteSink::write;
  // Hands the buffered bytes to the file (no sync).
  Status flush();
  // Bytes accepted so far, buffered or written.
  uint64_t total() const { return total_; }

 private:
  Status write_through(const uint8_t* data, size_t n);

  int fd_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_;
  size_t used_ = 0;
  uint64_t total_ = 0;
  uint64_t handed_ = 0;
  Progress progress_;
  bool failed_ = false;
};

// Writes the record of `document` in the layout of its version (bytes 8 on of
// the stream). Stops at the first error and returns it unchanged; does not flush.
Status write_raw_document_payload(const VersionedDocument& document, ByteSink& out);

// The whole raw stream in memory: the marker and the payload, or the encoder's
// error (only a record check can fail in memory).
Result<Bytes> raw_stream_bytes(const VersionedDocument& document);

}  // namespace tamsel::format
