#pragma once
// The texture stores of the preview images panels draw every frame: keyed
// maps (layer, mask, object, cel, frame, Book page and home screen thumbnails)
// and lists (brush and brush creator thumbnails, the brush ribbon). A
// thumbnail is uploaded once, when its pixels change; replacing or dropping a
// handle releases the texture once no copy of it is left.
//
// Every image is checked before it reaches the GPU: an image without pixels
// or whose buffer does not hold width x height x 4 bytes gets no texture, and
// one larger than kMaxPreviewSide on a side is scaled down to fit.
//
// Thread use: UI thread only, like the texture store.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/thumbnail_textures.h"
#include "ui/texture_store.h"

namespace tamsel::ui {

inline constexpr std::uint32_t kMaxPreviewSide = 4096;

// An image owned by its caller: straight-alpha RGBA, 4 bytes a pixel.
struct OwnedImage {
  std::vector<std::uint8_t> rgba;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// True when `bytes` is exactly width x height x 4 with both sides above 0;
// sizes whose product would overflow never match.
bool rgba_buffer_matches(std::size_t bytes, std::uint64_t width, std::uint64_t height);

// The store image of unmultiplied RGBA pixels: none when a side is 0 or the
// buffer's length is not width x height x 4; scaled down (nearest pixel) when
// a side exceeds kMaxPreviewSide.
std::optional<ColorImage> preview_color_image(std::span<const std::uint8_t> rgba, std::uint64_t width,
                                              std::uint64_t height);

// A preview texture: linear filtering both ways (the renderer clamps to the
// edge and makes no mipmaps); an invalid image gives an empty handle.
TextureHandle load_preview_texture(TextureStore& store, std::string name, std::span<const std::uint8_t> rgba,
                                   std::uint64_t width, std::uint64_t height);

using ThumbnailMap = std::unordered_map<std::uint64_t, TextureHandle>;

struct ThumbnailTextureStores {
  ThumbnailMap mask_thumbnails;        // "mask_thumb"
  ThumbnailMap layer_thumbnails;       // "layer_thumb"
  ThumbnailMap object_thumbnails;      // "object_thumb"
  ThumbnailMap cel_thumbnails;         // "cel_thumb"
  ThumbnailMap frame_thumbnails;       // "frame_thumb"
  ThumbnailMap book_page_thumbnails;   // "book_thumb"
  ThumbnailMap home_thumbnails;        // "home_thumb"
  std::vector<TextureHandle> brush_thumbnails;          // "brush_thumb", index = the caller's order
  std::vector<TextureHandle> brush_creator_thumbnails;  // "wizard_thumb"
  std::optional<TextureHandle> brush_ribbon;            // "brush_ribbon"
};

// Puts a new texture under `key` (releasing the key's previous one); an
// invalid image leaves the key without a texture.
void load_keyed_thumbnail(TextureStore& store, ThumbnailMap& map, std::string_view name, std::uint64_t key,
                          std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

void load_layer_thumbnail_texture(ThumbnailTextureStores& stores, TextureStore& store, std::uint64_t key,
                                  std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
void load_book_thumbnail_texture(ThumbnailTextureStores& stores, TextureStore& store, std::uint64_t key,
                                 std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
void load_home_thumbnail_texture(ThumbnailTextureStores& stores, TextureStore& store, std::uint64_t key,
                                 std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

// A home thumbnail, stored under its path hash (the work's `home_thumbnail_key`).
void load_home_thumbnail_message(ThumbnailTextureStores& stores, TextureStore& store,
                                 const HomeThumbnailMessage& message);

// Replace the whole list: position i holds image i's texture (an empty handle
// for an invalid image, so positions keep matching the caller's list).
void load_brush_thumbnail_texture(ThumbnailTextureStores& stores, TextureStore& store,
                                  const std::vector<OwnedImage>& images);
void load_wizard_thumbnail_texture(ThumbnailTextureStores& stores, TextureStore& store,
                                   const std::vector<OwnedImage>& images);
// Replaces the ribbon; an invalid image leaves none.
void load_brush_ribbon_texture(ThumbnailTextureStores& stores, TextureStore& store, const OwnedImage& image);

// Keeps in `cel_thumbnails` exactly the keys listed.
void retain_thumbnail_textures(ThumbnailTextureStores& stores, std::span<const std::uint64_t> keys);
void clear_frame_thumbnail_textures(ThumbnailTextureStores& stores);
void clear_book_page_thumbnail_textures(ThumbnailTextureStores& stores);
void clear_cel_thumbnail_textures(ThumbnailTextureStores& stores);
void remove_book_page_thumbnail_texture(ThumbnailTextureStores& stores, std::uint64_t key);

}  // namespace tamsel::ui
