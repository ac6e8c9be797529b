#include "app/image_import.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace tamsel::app {

Result<RgbaImage> load_image_file_for_import(const std::filesystem::path& path) {
  // Opened without blocking so a FIFO or device never holds the caller; only
  // a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return make_error(ErrorCode::io, "cannot read this image: " + std::system_category().message(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return make_error(ErrorCode::unsupported, "cannot read this image: not a regular file");
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    return make_error(ErrorCode::io, "cannot read this image: the file could not be opened");
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const auto fail = [&](ErrorCode code, std::string message) -> Result<RgbaImage> {
    png_image_free(&image);
    std::fclose(file);
    return make_error(code, std::move(message));
  };
  if (!png_image_begin_read_from_stdio(&image, file)) {
    return fail(ErrorCode::unsupported, std::string("cannot read this image: ") + image.message);
  }
  if (static_cast<std::uint64_t>(image.width) * image.height > kMaxImportPixels) {
    return fail(ErrorCode::limit, "the image is too large");
  }
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    return fail(ErrorCode::parse, std::string("cannot read this image: ") + image.message);
  }
  png_image_free(&image);
  std::fclose(file);
  return out;
}

}  // namespace tamsel::app
