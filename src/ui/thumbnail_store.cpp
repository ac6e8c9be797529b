#include "ui/thumbnail_store.h"

#include <string>

namespace tamsel::ui {

tamsel::TextureHandle StoreThumbnailTextures::load_texture(std::string_view name, const RgbaImage& image) {
  // Both are straight-alpha sRGB RGBA8 rows without padding.
  ColorImage copy{image.width, image.height, image.pixels};
  TextureHandle handle = store_->load(std::string(name), std::move(copy));
  const tamsel::TextureHandle id = handle.id();
  live_.insert_or_assign(id, std::move(handle));
  return id;
}

void StoreThumbnailTextures::release_texture(tamsel::TextureHandle handle) { live_.erase(handle); }

}  // namespace tamsel::ui
