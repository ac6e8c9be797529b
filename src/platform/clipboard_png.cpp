#include "platform/clipboard_png.h"

#include <png.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>

namespace tamsel::platform {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t kPngEdgeMax = 0x7fffffffu;

std::uint32_t png_header_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

Error png_parse_error(std::string what) { return make_error(ErrorCode::parse, "PNG image: " + std::move(what)); }

}  // namespace

Result<PngImageSize> read_png_image_size(std::span<const std::uint8_t> png) {
  // Signature, then the IHDR chunk: length 13, type, width, height.
  if (png.size() < 8 + 8 + 13 || std::memcmp(png.data(), kPngSignature.data(), kPngSignature.size()) != 0) {
    return png_parse_error("no PNG signature and header");
  }
  if (png_header_u32(png, 8) != 13 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
    return png_parse_error("the header chunk is missing");
  }
  const PngImageSize size{png_header_u32(png, 16), png_header_u32(png, 20)};
  if (size.width == 0 || size.height == 0 || size.width > kPngEdgeMax || size.height > kPngEdgeMax) {
    return png_parse_error("the header gives the size " + std::to_string(size.width) + "x" +
                           std::to_string(size.height));
  }
  return size;
}

Result<std::vector<std::uint8_t>> encode_clipboard_png(std::uint32_t width, std::uint32_t height,
                                                       std::span<const std::uint8_t> rgba) {
  if (width == 0 || height == 0 || width > kPngEdgeMax || height > kPngEdgeMax ||
      rgba.size() / 4 / width != height || rgba.size() != std::size_t{width} * height * 4) {
    return make_error(ErrorCode::invalid, "PNG image: the pixels do not match the size " + std::to_string(width) +
                                              "x" + std::to_string(height));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  // Clipboard images are written while the user waits: speed over size.
  image.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    return make_error(ErrorCode::unknown, "PNG image: " + message);
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    return make_error(ErrorCode::unknown, "PNG image: " + message);
  }
  out.resize(size);
  return out;
}

Result<ClipboardImage> decode_clipboard_png(std::span<const std::uint8_t> png, std::uint32_t edge_limit) {
  Result<PngImageSize> size = read_png_image_size(png);
  if (!size) return std::move(size).error();
  ClipboardImage out;
  out.width = size->width;
  out.height = size->height;
  if (size->width > edge_limit || size->height > edge_limit) {
    out.over_edge_limit = true;
    return out;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    const std::string message = image.message;
    png_image_free(&image);
    return png_parse_error(message);
  }
  // libpng read the same header; anything else means the data is not what it said.
  if (image.width != size->width || image.height != size->height) {
    png_image_free(&image);
    return png_parse_error("the header could not be read");
  }
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    return png_parse_error(message);
  }
  return out;
}

}  // namespace tamsel::platform
