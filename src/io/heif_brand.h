#pragma once
// The brand test of the image header probes: whether a file is HEIF or AVIF,
// and whether it is an image sequence, from its ISO base media "ftyp" box.
//
// Pure; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tamsel::io {

enum class HeifFamily : std::uint8_t { heif, avif };

struct HeifBrand {
  HeifFamily family = HeifFamily::heif;
  bool sequence = false;  // an image sequence rather than a still image
  friend bool operator==(const HeifBrand&, const HeifBrand&) = default;
};

// The ftyp box at the start of `bytes` (the first bytes of the file): its
// size must be a multiple of 4, at most 65,536 and the bytes given, and hold
// the header and two brand fields. Of its major and compatible brands, "mif1",
// "heic", "heix" (still) and "msf1", "hevc", "hevx" (sequence) count as HEIF,
// "avif" (still) and "avis" (sequence) as AVIF. The family is that of the
// first brand that counts, AVIF whenever an AVIF brand is listed; none when no
// brand counts or the box is not well formed.
std::optional<HeifBrand> sniff_heif_brand(std::span<const std::uint8_t> bytes);

// What the image import says when it refuses a sequence.
inline constexpr std::string_view kAnimatedHeifRefused =
    "Animated HEIF and AVIF are not supported. Export a still image as PNG or JPEG first.";

}  // namespace tamsel::io
