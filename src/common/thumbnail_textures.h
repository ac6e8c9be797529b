#pragma once
// Small images that the interface shows (layer, mask and brush thumbnails)
// and the named texture store of the GUI toolkit they are loaded into. The
// areas that build the images see the store only through this interface; the
// toolkit implements it.
//
// Threads: the store belongs to the UI thread, like the GUI context.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

// Row-major RGBA8, 4 bytes a pixel, straight (not premultiplied) alpha,
// colours sRGB-encoded, no row padding: `pixels` holds width x height x 4 bytes.
struct RgbaImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

// A recent work's thumbnail for the home screen, decoded off the UI thread or
// rendered from the open document.
struct HomeThumbnailMessage {
  std::uint64_t path_hash = 0;  // the key of the recent entry it belongs to (a hash of its path)
  RgbaImage image;
};

// A texture of the store; 0 is never a loaded texture.
using TextureHandle = std::uint64_t;

class ThumbnailTextures {
 public:
  virtual ~ThumbnailTextures() = default;
  // Loads a copy of the image as a new texture under `name` (a label shared
  // by all textures of one kind, such as "layer_thumb"). The handle stays
  // valid until it is released.
  virtual TextureHandle load_texture(std::string_view name, const RgbaImage& image) = 0;
  // Frees a texture; the handle is not used again.
  virtual void release_texture(TextureHandle handle) = 0;
};

}  // namespace tamsel
