#include "io/save_steps.h"

#include <string_view>
#include <utility>

#include "document/format/save_worker.h"
#include "platform/staging_file.h"

namespace tamsel::io {

std::optional<std::vector<std::uint8_t>> thumbnail_png_step(const RgbaImage& thumbnail) {
  Result<format::Bytes> png = format::encode_rgba_png(thumbnail.pixels, thumbnail.width, thumbnail.height);
  if (!png.ok()) return std::nullopt;
  return std::move(png).value();
}

Result<ImageAndThumbnailPng> image_and_thumbnail_png(const RgbaImage& image,
                                                     const DocumentThumbnailRender& render_thumbnail) {
  Result<format::Bytes> image_png = format::encode_rgba_png(image.pixels, image.width, image.height);
  if (!image_png.ok()) return std::move(image_png).error();
  ImageAndThumbnailPng out{std::move(image_png).value(), std::nullopt};
  const std::optional<RgbaImage> thumbnail = render_thumbnail ? render_thumbnail() : std::nullopt;
  if (!thumbnail) return out;
  Result<format::Bytes> thumbnail_png = format::encode_rgba_png(thumbnail->pixels, thumbnail->width, thumbnail->height);
  if (!thumbnail_png.ok()) return std::move(thumbnail_png).error();
  out.thumbnail_png = std::move(thumbnail_png).value();
  return out;
}

Status staged_write_step(const std::filesystem::path& destination, std::vector<std::uint8_t>&& bytes) {
  const std::vector<std::uint8_t> owned = std::move(bytes);
  return platform::save_bytes_via_staging_file(
      destination, std::string_view(reinterpret_cast<const char*>(owned.data()), owned.size()));
}

}  // namespace tamsel::io
