#pragma once
// Small shared services: the run-length packing of retained pixels and its
// strict unpacking, the label and extension of an audio source, the file name
// of an embedded original, and the limits of a stored pattern fill.
// Threads: plain functions of their arguments.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tamsel::paint {

struct PixelRegion {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRegion&, const PixelRegion&) = default;
};

// RGBA8 pixels in the packed tile form: method 1 and (u32 run, 4-byte pixel)
// pairs, or method 0 and the raw bytes when runs would be longer.
struct PackedPixels {
  std::vector<uint8_t> bytes;
  PixelRegion region;
};

PackedPixels pack_pixels_rle(PixelRegion region, std::span<const uint8_t> rgba);
// Exactly width*height*4 bytes, or none for any malformed input.
std::optional<std::vector<uint8_t>> image_to_rgba8(const PackedPixels& packed);

// An audio track's source: a file, or embedded bytes with a stored name.
struct AudioFileSource {
  std::filesystem::path path;
};
struct AudioEmbeddedSource {
  std::string name = "audio";
};
using AudioSource = std::variant<AudioFileSource, AudioEmbeddedSource>;

// The track's label: the embedded name, or the file name of the path (the
// whole path when it has none).
std::string path_to_display_string(const AudioSource& source);
// The lower-case extension that picks the decoder; none without one.
std::optional<std::string> source_file_extension(const AudioSource& source);

// The stored name of an embedded original trimmed, or "smart-object-original".
std::string smart_object_original_name(std::string_view stored);

struct PatternFillLimits {
  std::span<const uint8_t> pixels;
  double scale = 1, offset_x = 0, offset_y = 0;
  uint32_t width = 0, height = 0;
};
// True when a stored pattern fill is usable.
bool check_embedded_image_limits(const PatternFillLimits& fill);

}  // namespace tamsel::paint
