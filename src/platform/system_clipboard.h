#pragma once
// The system clipboard as the pixel clipboard uses it: clear it, offer an
// image to other applications, and take the image another application offers.
// Images cross it as PNG data; the service checks a foreign image's header
// (edge length, size overflow) and caps the transfer before anything is
// decoded, so a hostile offer cannot make us allocate more than the largest
// image we paste.
//
// `open_x11_clipboard` (x11_clipboard.h) gives the service of the X window
// system; tests use a fake of the same interface.

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"

namespace tamsel::platform {

// Foreign images wider or taller than this are refused before decoding.
inline constexpr std::uint32_t kClipboardImageEdgeLimit = 8192;

// An image taken from the system clipboard. When an edge is past
// `kClipboardImageEdgeLimit`, `over_edge_limit` is set and `rgba` is empty:
// only the header was read, so the caller can say how large it was.
struct ClipboardImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4, straight alpha, top row first
  bool over_edge_limit = false;
};

class SystemClipboard {
 public:
  virtual ~SystemClipboard() = default;
  // Nobody offers anything afterwards (an image we offered is withdrawn).
  virtual Status clear() = 0;
  // Offers the image (straight-alpha RGBA8, width x height x 4 bytes) to other
  // applications until another one takes the clipboard.
  virtual Status set_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) = 0;
  // The image on the clipboard. Errors: `not_found` when it holds no image,
  // `parse` when the offered data is not a readable PNG image, `limit` when
  // the transfer was larger than the cap, `timeout` when the owner did not
  // answer in time.
  virtual Result<ClipboardImage> get_image() = 0;
};

}  // namespace tamsel::platform
