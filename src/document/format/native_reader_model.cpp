#include "document/format/native_reader_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "document/format/native_reader.h"
#include "platform/system_error_text.h"

namespace tamsel::format {

namespace {

Result<LoadedDocumentModel> to_model(document::TileDevice& tiles, DecodedNativeDocument&& d) {
  auto model = decode_document_model(tiles, std::move(d.record), d.stored_version);
  if (!model) return model.error();
  std::vector<std::string> notices = std::move(d.warnings);
  notices.insert(notices.end(), std::make_move_iterator(model->notices.begin()),
                 std::make_move_iterator(model->notices.end()));
  model->notices = std::move(notices);
  return model;
}

}  // namespace

Result<LoadedDocumentModel> load_native_document_from_memory(document::TileDevice& tiles,
                                                              std::span<const uint8_t> source,
                                                              uint64_t byte_limit) {
  auto decoded = read_native_document_from_memory(source, byte_limit);
  if (!decoded) return decoded.error();
  return to_model(tiles, std::move(*decoded));
}

Result<LoadedDocumentModel> load_native_document_from_file(document::TileDevice& tiles, int fd,
                                                           uint64_t byte_limit) {
  std::optional<LoadedDocumentModel> out;
  auto st = read_native_document_from_file_then(fd, byte_limit, [&](DecodedNativeDocument&& d) {
    auto model = to_model(tiles, std::move(d));
    if (!model) return Status(model.error());
    out.emplace(std::move(*model));
    return ok_status();
  });
  if (!st) return st.error();
  return std::move(*out);
}

Result<LoadedDocumentModel> load_native_document_at_path(document::TileDevice& tiles,
                                                         const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return make_error(ErrorCode::io, "io error: " + platform::errno_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return make_error(ErrorCode::io, "io error: " + platform::errno_text(err));
  }
  return load_native_document_from_file(tiles, fd, static_cast<uint64_t>(st.st_size));
}

}  // namespace tamsel::format
