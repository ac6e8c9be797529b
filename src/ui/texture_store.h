#pragma once
// The named texture store of a GUI context: straight-alpha RGBA8 images that
// widgets draw (thumbnails, brush previews, icons). Loading or replacing an
// image queues its pixels; the renderer takes the queued changes with
// `take_delta` before it draws the frame. A texture lives while any copy of its
// `TextureHandle` does; dropping the last copy queues its release.
//
// Thread use: the store belongs to the UI thread; handles may be copied and
// dropped on any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/geometry.h"

namespace tamsel::ui {

using TextureId = std::uint64_t;
// The id of the font atlas; store textures start above it.
inline constexpr TextureId kFontAtlasTextureId = 1;

// Largest side of a stored image, in pixels.
inline constexpr std::uint32_t kMaxTextureSide = 8192;

// Straight (unmultiplied) alpha RGBA8, rows top to bottom, no padding.
struct ColorImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  // True when the pixel buffer holds exactly width x height pixels and the
  // sides are within kMaxTextureSide.
  bool is_well_formed() const;
};

enum class TextureFilter : std::uint8_t { nearest, linear };

struct TextureOptions {
  TextureFilter magnification = TextureFilter::linear;
  TextureFilter minification = TextureFilter::linear;
  friend bool operator==(const TextureOptions&, const TextureOptions&) = default;
};

// A queued upload of a whole image.
struct TextureUpload {
  TextureId id = 0;
  std::shared_ptr<const ColorImage> image;
  TextureOptions options;
};

struct TexturesDelta {
  std::vector<TextureUpload> set;
  std::vector<TextureId> free;
  bool empty() const { return set.empty() && free.empty(); }
};

namespace detail {
struct TextureStoreShared;
struct TextureEntry;
}  // namespace detail

class TextureHandle {
 public:
  TextureHandle() = default;
  bool is_valid() const { return entry_ != nullptr; }
  TextureId id() const;
  const std::string& name() const;
  // Size in pixels.
  Vec2 size() const;
  // Replaces the image; a malformed image is a programming fault (panic).
  void set(ColorImage image, TextureOptions options = {});

 private:
  friend class TextureStore;
  explicit TextureHandle(std::shared_ptr<detail::TextureEntry> e) : entry_(std::move(e)) {}
  std::shared_ptr<detail::TextureEntry> entry_;
};

class TextureStore {
 public:
  TextureStore();
  ~TextureStore();
  TextureStore(const TextureStore&) = delete;
  TextureStore& operator=(const TextureStore&) = delete;

  // Stores an image under a debug name; a malformed image is a programming fault (panic).
  TextureHandle load(std::string name, ColorImage image, TextureOptions options = {});
  // The queued uploads and releases since the last call, oldest first; an
  // upload whose texture was released meanwhile is left out.
  TexturesDelta take_delta();
  // Every live texture as one upload each (for a renderer that starts afresh).
  std::vector<TextureUpload> snapshot() const;
  std::size_t live_count() const;

 private:
  std::shared_ptr<detail::TextureStoreShared> shared_;
};

}  // namespace tamsel::ui
