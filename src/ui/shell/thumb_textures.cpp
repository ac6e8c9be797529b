#include "ui/shell/thumb_textures.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace tamsel::ui {

namespace {

void thumb_load_list(TextureStore& store, std::vector<TextureHandle>& list, std::string_view name,
                     const std::vector<OwnedImage>& images) {
  std::vector<TextureHandle> fresh;
  fresh.reserve(images.size());
  for (const OwnedImage& image : images) {
    fresh.push_back(load_preview_texture(store, std::string(name), image.rgba, image.width, image.height));
  }
  list = std::move(fresh);  // releases every handle of the old list
}

}  // namespace

bool rgba_buffer_matches(std::size_t bytes, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return false;
  // width x height x 4 without overflow: both sides fit in 32 bits first.
  constexpr std::uint64_t kSideCap = std::numeric_limits<std::uint32_t>::max();
  if (width > kSideCap || height > kSideCap) return false;
  if (width * height > std::numeric_limits<std::uint64_t>::max() / 4) return false;
  return bytes == width * height * 4;
}

std::optional<ColorImage> preview_color_image(std::span<const std::uint8_t> rgba, std::uint64_t width,
                                              std::uint64_t height) {
  if (!rgba_buffer_matches(rgba.size(), width, height)) return std::nullopt;

  if (width <= kMaxPreviewSide && height <= kMaxPreviewSide) {
    return ColorImage{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      std::vector<std::uint8_t>(rgba.begin(), rgba.end())};
  }
  // A big preview keeps its aspect within the side limit; the full pixels
  // stay with their owner.
  const double scale = static_cast<double>(kMaxPreviewSide) / static_cast<double>(std::max(width, height));
  const auto out_w = static_cast<std::uint32_t>(std::max<double>(1.0, static_cast<double>(width) * scale));
  const auto out_h = static_cast<std::uint32_t>(std::max<double>(1.0, static_cast<double>(height) * scale));
  ColorImage out{out_w, out_h, std::vector<std::uint8_t>(std::size_t{out_w} * out_h * 4)};
  for (std::uint32_t y = 0; y < out_h; ++y) {
    const std::uint64_t sy = std::min<std::uint64_t>(height - 1, (std::uint64_t{y} * height) / out_h);
    for (std::uint32_t x = 0; x < out_w; ++x) {
      const std::uint64_t sx = std::min<std::uint64_t>(width - 1, (std::uint64_t{x} * width) / out_w);
      const std::uint8_t* src = rgba.data() + (sy * width + sx) * 4;
      std::copy(src, src + 4, out.rgba.data() + (std::size_t{y} * out_w + x) * 4);
    }
  }
  return out;
}

TextureHandle load_preview_texture(TextureStore& store, std::string name, std::span<const std::uint8_t> rgba,
                                   std::uint64_t width, std::uint64_t height) {
  std::optional<ColorImage> image = preview_color_image(rgba, width, height);
  if (!image) return {};
  return store.load(std::move(name), std::move(*image),
                    TextureOptions{TextureFilter::linear, TextureFilter::linear});
}

void load_keyed_thumbnail(TextureStore& store, ThumbnailMap& map, std::string_view name, std::uint64_t key,
                          std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  TextureHandle handle = load_preview_texture(store, std::string(name), rgba, width, height);
  if (!handle.is_valid()) {
    map.erase(key);
    return;
  }
  map.insert_or_assign(key, std::move(handle));
}

void load_layer_thumbnail_texture(ThumbnailTextureStores& stores, TextureStore& store, std::uint64_t key,
                                  std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  load_keyed_thumbnail(store, stores.layer_thumbnails, "layer_thumb", key, rgba, width, height);
}

void load_book_thumbnail_texture(ThumbnailTextureStores& stores, TextureStore& store, std::uint64_t key,
                                 std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  load_keyed_thumbnail(store, stores.book_page_thumbnails, "book_thumb", key, rgba, width, height);
}

void load_home_thumbnail_texture(ThumbnailTextureStores& stores, TextureStore& store, std::uint64_t key,
                                 std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  load_keyed_thumbnail(store, stores.home_thumbnails, "home_thumb", key, rgba, width, height);
}

void load_home_thumbnail_message(ThumbnailTextureStores& stores, TextureStore& store,
                                 const HomeThumbnailMessage& message) {
  load_home_thumbnail_texture(stores, store, message.path_hash, message.image.pixels, message.image.width, message.image.height);
}

void load_brush_thumbnail_texture(ThumbnailTextureStores& stores, TextureStore& store,
                                  const std::vector<OwnedImage>& images) {
  thumb_load_list(store, stores.brush_thumbnails, "brush_thumb", images);
}

void load_wizard_thumbnail_texture(ThumbnailTextureStores& stores, TextureStore& store,
                                   const std::vector<OwnedImage>& images) {
  thumb_load_list(store, stores.brush_creator_thumbnails, "wizard_thumb", images);
}

void load_brush_ribbon_texture(ThumbnailTextureStores& stores, TextureStore& store, const OwnedImage& image) {
  TextureHandle handle = load_preview_texture(store, "brush_ribbon", image.rgba, image.width, image.height);
  if (handle.is_valid()) {
    stores.brush_ribbon = std::move(handle);
  } else {
    stores.brush_ribbon.reset();
  }
}

void retain_thumbnail_textures(ThumbnailTextureStores& stores, std::span<const std::uint64_t> keys) {
  const std::unordered_set<std::uint64_t> keep(keys.begin(), keys.end());
  std::erase_if(stores.cel_thumbnails, [&](const auto& entry) { return !keep.contains(entry.first); });
}

void clear_frame_thumbnail_textures(ThumbnailTextureStores& stores) { stores.frame_thumbnails.clear(); }

void clear_book_page_thumbnail_textures(ThumbnailTextureStores& stores) { stores.book_page_thumbnails.clear(); }

// An animation display setting changed: every cel preview is drawn afresh.
void clear_cel_thumbnail_textures(ThumbnailTextureStores& stores) { stores.cel_thumbnails.clear(); }

void remove_book_page_thumbnail_texture(ThumbnailTextureStores& stores, std::uint64_t key) {
  stores.book_page_thumbnails.erase(key);
}

}  // namespace tamsel::ui
