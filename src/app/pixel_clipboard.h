#pragma once
// The pixel clipboard: what Copy took from the selected pixels of the
// selected layers (or of the active layer's mask), kept in the application
// and offered to other applications through the system clipboard; and how
// Paste decides between it and an image another application placed there.
//
// Copy reads only the selection's bounding rectangle of each layer and keeps
// straight-alpha RGBA8. An image is shared with other applications only up to
// 8,300,000 pixels; larger copies stay inside with a canvas notice. Paste
// recognises its own image coming back by size and FNV-1a hash (and by the
// system clipboard still being ours); a foreign image past 8192 pixels on an
// edge, or one that cannot be read, is refused with a notice.
//
// UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/system_clipboard.h"

namespace tamsel::app {

struct AppState;

// One copied layer's own contribution (same size and layout as the image).
struct ClipboardLayer {
  std::string name;
  std::vector<std::uint8_t> pixels;
};

struct PixelClipboard {
  // width x height x 4 bytes, straight alpha, top row first: everything copied.
  std::vector<std::uint8_t> image;
  // One entry per copied layer when several layers gave pixels; else empty.
  std::vector<ClipboardLayer> layers;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // Canvas position of the image's top-left corner.
  std::uint64_t x = 0;
  std::uint64_t y = 0;
};

// What this application last placed on the system clipboard.
struct PublishedClipboardImage {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t hash = 0;  // clipboard_image_hash of the image bytes
  friend bool operator==(const PublishedClipboardImage&, const PublishedClipboardImage&) = default;
};

struct ClipboardState {
  std::optional<PixelClipboard> pixel_clipboard;
  std::optional<PublishedClipboardImage> published_clipboard_image;
  // The system clipboard; none when it could not be opened (no display).
  std::shared_ptr<platform::SystemClipboard> system;
};

// At most this many pixels are offered to other applications.
inline constexpr std::uint64_t kSharedClipboardPixels = 8'300'000;
// What Copy may hold while it reads the selected layers.
inline constexpr std::uint64_t kCopyBudgetBytes = std::uint64_t{4} << 30;

// 64-bit FNV-1a of the bytes.
std::uint64_t clipboard_image_hash(std::span<const std::uint8_t> bytes);

// The Copy command: the selected pixels (or the mask's, while the mask is
// edited) become the pixel clipboard, then are offered to other applications.
// In the Vector workspace the pixel clipboard is left alone.
void copy_to_clipboard(AppState& app);
// The pixel clipboard from the selected layers; true when something was copied.
bool copy_layer_pixels_to_clipboard(AppState& app);
// The pixel clipboard from the active layer's mask: grey (v, v, v) with the
// selection's coverage as alpha; true when something was copied.
bool copy_mask_to_clipboard(AppState& app);
// Offers the pixel clipboard's image to other applications (after every
// successful copy, Cut's included).
void publish_clipboard_image(AppState& app);
// Run first by both paste commands: adopts an image another application
// placed on the system clipboard; true when a pixel clipboard is ready to
// paste, false when the paste must stop.
bool take_system_clipboard_image(AppState& app);

}  // namespace tamsel::app
