#include "document/format/native_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "document/format/advanced_metadata.h"
#include "document/format/native_container.h"
#include "document/format/reader_checks.h"
#include "document/format/record_reader.h"
#include "platform/system_error_text.h"

namespace tamsel::format {

namespace {

constexpr const char* kNotNativeText = "not a Tamsel document";
constexpr uint8_t kZipSignature[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr uint64_t kMaxAllocation = uint64_t{std::numeric_limits<int64_t>::max()};

Error not_native() { return make_error(ErrorCode::parse, kNotNativeText); }

// Copies exactly n bytes out of the source's windows, handing the unread tail
// of the last window back. False when the source ends early or fails; the
// caller reports either as "not a Tamsel document".
bool pull_exact(ByteSource& src, uint8_t* dst, size_t n) {
  while (n > 0) {
    auto w = src.next_window();
    if (!w || w->empty()) return false;
    const size_t k = std::min(n, w->size());
    std::memcpy(dst, w->data(), k);
    src.give_back(w->size() - k);
    dst += k;
    n -= k;
  }
  return true;
}

enum class StoredForm { container, raw };

struct Framing {
  StoredForm form = StoredForm::raw;
  uint8_t head[8] = {};
  uint8_t version_bytes[4] = {};
  uint32_t version = 0;
};

// Steps shared by both readers up to the version check: the limit, the first
// eight bytes, the form, and for a raw stream its version.
Result<Framing> read_framing(ByteSource& src, uint64_t byte_limit) {
  Framing f;
  if (byte_limit < 8 || !pull_exact(src, f.head, 8)) return not_native();
  if (std::memcmp(f.head, kZipSignature, 4) == 0) {
    f.form = StoredForm::container;
    return f;
  }
  if (std::memcmp(f.head, kStreamMarker.data(), 8) != 0) return not_native();
  if (!pull_exact(src, f.version_bytes, 4)) return not_native();
  f.version = uint32_t(f.version_bytes[0]) | uint32_t(f.version_bytes[1]) << 8 |
              uint32_t(f.version_bytes[2]) << 16 | uint32_t(f.version_bytes[3]) << 24;
  if (auto st = check_native_format_version(f.version); !st) return st.error();
  return f;
}

// The container path's limits, checked before any buffer exists.
Status check_container_limit(uint64_t byte_limit) {
  if (byte_limit == std::numeric_limits<uint64_t>::max())
    return make_error(ErrorCode::limit, "document byte limit exceeds addressable memory");
  if (byte_limit + 1 > kMaxAllocation)
    return make_error(ErrorCode::limit, "not enough memory to read the document");
  return ok_status();
}

Error exceeds_limit() {
  return make_error(ErrorCode::limit, "native document exceeds its source byte limit");
}

// After the record has decoded: the canvas check, the carry into the
// version-70 form, and the stored-record checks.
Result<DecodedNativeDocument> finish_raw(DocFileV70 record, uint32_t stored_version) {
  // The checks of the late sections run here, before the canvas: the
  // advanced metadata (61+) now; the text layouts (60+) once they have theirs.
  if (auto st = check_advanced_metadata_size(record.advanced); !st) return st.error();
  DocFile& d = record.doc;
  auto canvas = check_canvas_header(d.tile_size, d.width, d.height, d.dpi);
  if (!canvas) return canvas.error();
  if (auto st = validate_artboards_and_export_sets(record.advanced.deliverables, canvas->width, canvas->height); !st)
    return st.error();
  d.format_version = kCurrentFormatVersion;
  d.vector_handles = {};  // decoded only to be skipped: no loaded part uses them
  if (auto st = check_stored_document(record, stored_version); !st) return st.error();
  DecodedNativeDocument out;
  out.record = std::move(record);
  out.stored_version = stored_version;
  out.canvas = *canvas;
  return out;
}

// The raw path after the framing: the record from the version bytes on.
Result<DecodedNativeDocument> read_raw(ByteSource& src, uint64_t byte_limit, const Framing& f) {
  // The flat layouts before the current document record are not read yet.
  if (f.version < kOldestReadableFormatVersion) {
    return make_error(ErrorCode::unsupported, "this build does not read documents of version " +
                                                  std::to_string(f.version));
  }
  Result<DocFileV70> record = [&] {
    RecordReader reader(std::span<const uint8_t>(f.version_bytes, 4), &src, byte_limit);
    return decode_doc_file_version(reader, f.version);
  }();
  if (!record) return record.error();
  return finish_raw(std::move(*record), f.version);
}

// Closes a descriptor when it goes out of scope; declared first in a scope so
// that it runs after every other release.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

}  // namespace

Result<DocFileV70> decode_doc_file_version(RecordReader& reader, uint32_t version) {
  DocFileV70 out;
  // The field table holds every layout: a version's record is the fields
  // whose version is not above it, so versions that added nothing on the
  // wire (30, 32-35, 39, 41, 45, 64, 65) read the record before them.
  if (auto st = decode_value(reader, out, WireContext{version}); !st)
    return make_error(ErrorCode::parse, "decode failed: " + st.error().message);
  return out;
}

Result<DecodedNativeDocument> read_native_document_from_memory(std::span<const uint8_t> source,
                                                               uint64_t byte_limit) {
  MemorySource src(source);
  auto framing = read_framing(src, byte_limit);
  if (!framing) return framing.error();
  if (framing->form == StoredForm::raw) return read_raw(src, byte_limit, *framing);
  // The bytes are already in memory: the container reader borrows them.
  if (auto st = check_container_limit(byte_limit); !st) return st.error();
  if (source.size() > byte_limit) return exceeds_limit();
  return read_native_container(source);
}

namespace {

// The file reader with what follows the read: `finish` runs on the decoded
// record while the file is still open, and the descriptor is closed after
// everything else has been released.
template <class Finish>
auto read_from_file(int fd, uint64_t byte_limit, Finish&& finish)
    -> decltype(finish(std::declval<DecodedNativeDocument&&>())) {
  FdCloser closer(fd);
  auto decoded = [&]() -> Result<DecodedNativeDocument> {
    FileSource src(fd, kFileReadBuffer);
    auto framing = read_framing(src, byte_limit);
    if (!framing) return framing.error();
    if (framing->form == StoredForm::raw) return read_raw(src, byte_limit, *framing);

    if (auto st = check_container_limit(byte_limit); !st) return st.error();
    // One buffer of limit + 1 bytes, so that reading never reallocates and a
    // file longer than its measured length shows by one byte of excess.
    const uint64_t cap = byte_limit + 1;
    Bytes bytes;
    try {
      bytes.reserve(static_cast<size_t>(cap));
    } catch (const std::exception&) {
      return make_error(ErrorCode::limit, "not enough memory to read the document");
    }
    bytes.insert(bytes.end(), framing->head, framing->head + 8);
    while (bytes.size() < cap) {
      auto w = src.next_window();
      if (!w) return w.error();
      if (w->empty()) break;
      const size_t k = static_cast<size_t>(std::min<uint64_t>(w->size(), cap - bytes.size()));
      bytes.insert(bytes.end(), w->begin(), w->begin() + static_cast<ptrdiff_t>(k));
    }
    if (bytes.size() > byte_limit) return exceeds_limit();
    return read_native_container(bytes);
  }();
  if (!decoded) return decoded.error();
  return finish(std::move(*decoded));
}

Result<int> open_measured(const std::filesystem::path& path, uint64_t& length) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return make_error(ErrorCode::io, "io error: " + platform::errno_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return make_error(ErrorCode::io, "io error: " + platform::errno_text(err));
  }
  length = static_cast<uint64_t>(st.st_size);
  return fd;
}

}  // namespace

Result<DecodedNativeDocument> read_native_document_from_file(int fd, uint64_t byte_limit) {
  return read_from_file(fd, byte_limit,
                        [](DecodedNativeDocument&& d) -> Result<DecodedNativeDocument> {
                          return std::move(d);
                        });
}

Result<DecodedNativeDocument> read_native_document_at_path(const std::filesystem::path& path) {
  uint64_t length = 0;
  auto fd = open_measured(path, length);
  if (!fd) return fd.error();
  return read_native_document_from_file(*fd, length);
}

Status read_native_document_from_file_then(
    int fd, uint64_t byte_limit, const std::function<Status(DecodedNativeDocument&&)>& then) {
  return read_from_file(fd, byte_limit,
                        [&](DecodedNativeDocument&& d) { return then(std::move(d)); });
}

Result<DecodedNativeDocument> read_native_container(std::span<const uint8_t> container) {
  auto rebuilt = read_native_container_stream(container);
  if (!rebuilt) return rebuilt.error();
  // The rebuilt stream always begins with the marker; it is read on the raw
  // path directly, so a container can never lead to a second container.
  const Bytes& stream = rebuilt->raw_stream;
  MemorySource src(stream);
  auto framing = read_framing(src, stream.size());
  if (!framing) return framing.error();
  if (framing->form != StoredForm::raw) return not_native();
  auto doc = read_raw(src, stream.size(), *framing);
  if (!doc) return doc.error();
  std::vector<std::string> warnings = std::move(rebuilt->warnings);
  warnings.insert(warnings.end(), std::make_move_iterator(doc->warnings.begin()),
                  std::make_move_iterator(doc->warnings.end()));
  doc->warnings = std::move(warnings);
  return doc;
}

}  // namespace tamsel::format
