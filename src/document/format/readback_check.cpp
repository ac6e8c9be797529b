#include "document/format/readback_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "document/format/format_checks.h"
#include "document/format/record_codec.h"
#include "document/format/zip_container.h"
#include "platform/system_error_text.h"

namespace tamsel::format {

namespace {

using platform::errno_text;

constexpr uint64_t kLocalHeader = 30;
constexpr uint64_t kCentralHeader = 46;
constexpr uint64_t kEndRecord = 22;

uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32_at(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A reason, or nothing: each step below gives one.
struct Fail {
  std::string reason;
};

// Reads exactly n bytes: interrupted reads are retried, an early end is an
// error ("failed to fill whole buffer").
std::optional<std::string> read_exact(int fd, uint8_t* out, size_t n) {
  while (n > 0) {
    const ssize_t r = ::read(fd, out, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno_text(errno);
    }
    if (r == 0) return std::string("failed to fill whole buffer");
    out += r;
    n -= static_cast<size_t>(r);
  }
  return std::nullopt;
}

std::string zip_io(std::string_view label, std::string_view err) {
  return "its native ZIP " + std::string(label) + " could not be read (" + std::string(err) + ")";
}

// Reads n bytes with a labelled failure.
std::optional<Fail> read_labelled(int fd, uint8_t* out, size_t n, std::string_view label) {
  if (auto e = read_exact(fd, out, n)) return Fail{zip_io(label, *e)};
  return std::nullopt;
}

std::optional<Fail> seek_labelled(int fd, uint64_t pos, std::string_view label) {
  if (::lseek(fd, static_cast<off_t>(pos), SEEK_SET) < 0) return Fail{zip_io(label, errno_text(errno))};
  return std::nullopt;
}

Result<uint64_t> position(int fd, std::string_view label) {
  const off_t p = ::lseek(fd, 0, SEEK_CUR);
  if (p < 0) return make_error(ErrorCode::io, zip_io(label, errno_text(errno)));
  return static_cast<uint64_t>(p);
}

struct LocalEntry {
  uint32_t crc = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
  std::string_view name;
};

std::optional<Fail> check_container(int fd, uint64_t size, const std::array<uint8_t, 8>& head) {
  // The mimetype entry: the 8 bytes already read start its local header.
  std::array<uint8_t, kLocalHeader> h{};
  std::memcpy(h.data(), head.data(), head.size());
  if (auto f = read_labelled(fd, h.data() + 8, kLocalHeader - 8, "mimetype header")) return f;
  if (u16_at(&h[6]) != 0 || u16_at(&h[8]) != 0 || u16_at(&h[26]) != 8 || u16_at(&h[28]) != 0 ||
      u32_at(&h[18]) != kContainerMimetype.size() || u32_at(&h[22]) != kContainerMimetype.size()) {
    return Fail{"its native ZIP mimetype entry header is malformed"};
  }
  LocalEntry mimetype{u32_at(&h[14]), kContainerMimetype.size(), 0, "mimetype"};
  std::array<uint8_t, 20> buf{};
  if (auto f = read_labelled(fd, buf.data(), 8, "mimetype name")) return f;
  if (std::memcmp(buf.data(), "mimetype", 8) != 0) {
    return Fail{"its native ZIP does not name the required mimetype entry first"};
  }
  if (auto f = read_labelled(fd, buf.data(), 20, "mimetype payload")) return f;
  if (std::memcmp(buf.data(), kContainerMimetype.data(), 20) != 0) {
    return Fail{"its native ZIP carries the wrong mimetype"};
  }

  // The manifest entry, second.
  auto manifest_offset = position(fd, "manifest position");
  if (!manifest_offset) return Fail{manifest_offset.error().message};
  if (auto f = read_labelled(fd, h.data(), kLocalHeader, "manifest header")) return f;
  const uint32_t msize = u32_at(&h[22]);
  if (u32_at(&h[0]) != kZipLocalSig || u16_at(&h[6]) != 0 || u16_at(&h[8]) != 0 || msize < 12 ||
      u32_at(&h[18]) != msize || u16_at(&h[26]) != 12 || u16_at(&h[28]) != 0) {
    return Fail{"its native ZIP manifest entry header is malformed"};
  }
  LocalEntry manifest{u32_at(&h[14]), msize, *manifest_offset, "manifest.bin"};
  std::array<uint8_t, 12> name{};
  if (auto f = read_labelled(fd, name.data(), 12, "manifest name")) return f;
  if (std::memcmp(name.data(), "manifest.bin", 12) != 0) {
    return Fail{"its native ZIP does not carry the manifest second"};
  }
  auto data_start = position(fd, "manifest position");
  if (!data_start) return Fail{data_start.error().message};
  // Offsets are far below 2^63 here, so the sum cannot wrap.
  const uint64_t data_end = *data_start + msize;
  if (data_end > size) return Fail{"its native ZIP manifest runs past the file"};
  std::array<uint8_t, 12> prefix{};
  if (auto f = read_labelled(fd, prefix.data(), 12, "manifest prefix")) return f;
  if (std::memcmp(prefix.data(), kStreamMarker.data(), 8) != 0) {
    return Fail{"its native ZIP manifest does not start with a Tamsel header"};
  }
  if (const uint32_t v = u32_at(&prefix[8]); v != kCurrentFormatVersion) {
    return Fail{"its native ZIP manifest has version " + std::to_string(v) + ", expected " +
                std::to_string(kCurrentFormatVersion)};
  }

  // The end record, exactly 22 bytes before the end.
  if (size < kEndRecord) return Fail{"its native ZIP is too short for an end record"};
  const uint64_t dir_end = size - kEndRecord;
  if (auto f = seek_labelled(fd, dir_end, "end-record position")) return f;
  std::array<uint8_t, kEndRecord> e{};
  if (auto f = read_labelled(fd, e.data(), kEndRecord, "end record")) return f;
  const uint16_t entries = u16_at(&e[10]);
  const uint64_t dir_size = u32_at(&e[12]);
  const uint64_t dir_offset = u32_at(&e[16]);
  if (u32_at(&e[0]) != kZipEndSig || u16_at(&e[4]) != 0 || u16_at(&e[6]) != 0 || entries < 2 ||
      u16_at(&e[8]) != entries || u16_at(&e[20]) != 0 || dir_offset + dir_size != dir_end ||
      dir_size < kCentralHeader * entries || dir_offset < data_end) {
    return Fail{"its native ZIP central directory is malformed"};
  }

  // The central directory: framing of every record, and the first two
  // compared with the local entries read above.
  uint64_t at = dir_offset;
  for (uint32_t i = 0; i < entries; ++i) {
    const std::string index = std::to_string(i);
    if (at + kCentralHeader > dir_end) {
      return Fail{"its native ZIP central-directory record " + index + " has a truncated header"};
    }
    if (auto f = seek_labelled(fd, at, "central-directory position")) return f;
    std::array<uint8_t, kCentralHeader> c{};
    if (auto f = read_labelled(fd, c.data(), kCentralHeader, "central-directory header")) return f;
    if (u32_at(&c[0]) != kZipCentralSig) {
      return Fail{"its native ZIP central-directory record " + index + " is malformed"};
    }
    const uint64_t name_len = u16_at(&c[28]);
    const uint64_t next = at + kCentralHeader + name_len + u16_at(&c[30]) + u16_at(&c[32]);
    if (next > dir_end) {
      return Fail{"its native ZIP central-directory record " + index + " runs past the directory"};
    }
    if (i < 2) {
      const LocalEntry& want = i == 0 ? mimetype : manifest;
      if (name_len != want.name.size() || u16_at(&c[8]) != 0 || u16_at(&c[10]) != 0 ||
          u32_at(&c[16]) != want.crc || u32_at(&c[20]) != want.size ||
          u32_at(&c[24]) != want.size || u32_at(&c[42]) != want.offset) {
        return Fail{"its native ZIP central entry for " + std::string(want.name) + " is malformed"};
      }
      std::array<uint8_t, 12> got{};
      if (auto f = read_labelled(fd, got.data(), want.name.size(), "central-directory entry name")) {
        return f;
      }
      if (std::memcmp(got.data(), want.name.data(), want.name.size()) != 0) {
        return Fail{"its native ZIP central directory does not name " + std::string(want.name) +
                    " correctly"};
      }
    }
    at = next;
  }
  if (at != dir_end) {
    return Fail{"its native ZIP central-directory records do not fill the declared directory"};
  }
  return std::nullopt;
}

}  // namespace

std::string readback_failure_text(std::string_view reason) {
  return "the file did not read back correctly (" + std::string(reason) +
         "). Nothing was saved, so the previous version is intact. Please save again, ideally "
         "somewhere else.";
}

Status verify_staged_native_file(int fd) {
  const off_t written_pos = ::lseek(fd, 0, SEEK_CUR);
  if (written_pos < 0) {
    return make_error(ErrorCode::io,
                      "the staged file's length could not be read (" + errno_text(errno) + ")");
  }
  const auto written = static_cast<uint64_t>(written_pos);
  if (::lseek(fd, 0, SEEK_SET) < 0) {
    return make_error(ErrorCode::io,
                      "the staged file could not be rewound (" + errno_text(errno) + ")");
  }
  const auto fail = [](std::string reason) {
    return make_error(ErrorCode::io, readback_failure_text(reason));
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail("its size could not be read (" + errno_text(errno) + ")");
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size != written) {
    return fail("it is " + std::to_string(size) + " bytes on disk but " + std::to_string(written) +
                " were written");
  }
  std::array<uint8_t, 8> head{};
  if (read_exact(fd, head.data(), head.size())) return fail("it does not start with a Tamsel header");
  if (u32_at(head.data()) != kZipLocalSig) {
    if (std::memcmp(head.data(), kStreamMarker.data(), 8) != 0) {
      return fail("it does not start with a Tamsel header");
    }
    std::array<uint8_t, 4> v{};
    if (read_exact(fd, v.data(), v.size())) return fail("its version could not be read");
    if (auto st = check_native_format_version(u32_at(v.data())); !st) {
      return fail("its version is not one this build reads (" + st.error().message + ")");
    }
    return ok_status();
  }
  if (auto f = check_container(fd, size, head)) return fail(f->reason);
  return ok_status();
}

}  // namespace tamsel::format
