#include "document/format/save_worker.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <limits>

namespace tamsel::format {

namespace {

// PNG allows sides up to 2^31 - 1.
constexpr uint32_t kMaxPngSide = 0x7FFF'FFFF;

void put_u32_be(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void put_chunk(Bytes& out, const char (&type)[5], std::span<const uint8_t> data) {
  put_u32_be(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = ::crc32(0L, Z_NULL, 0);
  crc = ::crc32_z(crc, out.data() + start, out.size() - start);
  put_u32_be(out, static_cast<uint32_t>(crc));
}

Status write_whole_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return make_error(ErrorCode::io, "could not open thumbnail file");
  size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ::close(fd);
      return make_error(ErrorCode::io, "could not write thumbnail file");
    }
    off += static_cast<size_t>(w);
  }
  if (::close(fd) != 0) return make_error(ErrorCode::io, "could not write thumbnail file");
  return ok_status();
}

}  // namespace

Result<Bytes> encode_rgba_png(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide) {
    return make_error(ErrorCode::invalid, "thumbnail size is out of range");
  }
  const uint64_t row = uint64_t{width} * 4;
  if (row > std::numeric_limits<uint64_t>::max() / height || rgba.size() != row * height) {
    return make_error(ErrorCode::invalid, "thumbnail pixels do not match its size");
  }
  // Every row behind filter byte 0 (none).
  Bytes raw;
  raw.reserve(static_cast<size_t>((row + 1) * height));
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint8_t* p = rgba.data() + y * row;
    raw.insert(raw.end(), p, p + row);
  }
  uLongf zlen = ::compressBound(static_cast<uLong>(raw.size()));
  Bytes z(zlen);
  if (::compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    return make_error(ErrorCode::io, "thumbnail compression failed");
  }
  z.resize(zlen);
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  put_u32_be(ihdr, width);
  put_u32_be(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", z);
  put_chunk(out, "IEND", {});
  return out;
}

BackgroundSaveResult run_background_save(BackgroundSaveJob job) {
  auto written = write_native_document_file(job.destination, job.document);
  if (!written) return BackgroundSaveFailed{written.error().message};
  // The document is safe on disk; its thumbnail is a convenience whose
  // failure is not the save's.
  if (job.thumbnail) {
    const SaveThumbnail& t = *job.thumbnail;
    if (auto png = encode_rgba_png(t.rgba, t.width, t.height)) {
      (void)write_whole_file(t.png_path, *png);
    }
  }
  return BackgroundSaveSaved{std::move(*written)};
}

std::string export_readback_message(std::string_view detail) {
  return "it did not read back correctly (" + std::string(detail) +
         "). It may be damaged, so export it again.";
}
std::string export_format_unreadable(std::string_view e) {
  return export_readback_message("its format could not be read (" + std::string(e) + ")");
}
std::string export_header_undecodable(std::string_view e) {
  return export_readback_message("its header did not decode (" + std::string(e) + ")");
}
std::string export_reopen_failed(std::string_view e) {
  return export_readback_message("it could not be reopened (" + std::string(e) + ")");
}
std::string export_read_failed(std::string_view e) { return export_readback_message(e); }
std::string export_pdf_trailer_missing() {
  return export_readback_message("its completed PDF trailer is missing");
}
std::string export_archive_unparsable(std::string_view e) {
  return export_readback_message("its archive did not parse (" + std::string(e) + ")");
}
std::string export_openraster_stack_missing() { return export_readback_message("it has no stack.xml"); }
std::string export_openraster_stack_unparsable(std::string_view e) {
  return export_readback_message("its stack.xml did not parse (" + std::string(e) + ")");
}

std::optional<uint32_t> read_u32_be_at(std::span<const uint8_t> b, size_t pos) {
  if (pos > b.size() || b.size() - pos < 4) return std::nullopt;
  return uint32_t{b[pos]} << 24 | uint32_t{b[pos + 1]} << 16 | uint32_t{b[pos + 2]} << 8 |
         uint32_t{b[pos + 3]};
}

}  // namespace tamsel::format
