#pragma once
// Pattern fills: a pattern image tiled over a whole RGBA8 buffer, scaled and
// shifted, sampled bilinearly with neighbours that wrap around the pattern's
// edges so enlarged tiles join without seams. All four channels are
// interpolated alike on the stored bytes (no premultiplication).
//
// Threads: callable from any thread. Rows go to the data-parallel pool by the
// Share rule of `pixel_loops.h`; every row depends only on the settings, so
// the bytes are the same at any thread count.

#include <cstdint>
#include <span>

namespace tamsel::paint {

inline constexpr std::uint32_t kPatternMaxSide = 8192;
inline constexpr double kPatternMinScale = 1, kPatternMaxScale = 1000;
inline constexpr double kPatternMaxOffset = 1'000'000;

struct PatternFillSettings {
  std::span<const std::uint8_t> pixels;  // RGBA8, rows top to bottom, width x height x 4 bytes
  double scale = 100;                    // one pattern pixel in percent of a canvas pixel, 1..1000
  double offset_x = 0, offset_y = 0;     // the pattern origin on the canvas, |offset| <= 1,000,000
  std::uint32_t width = 0, height = 0;   // 1..8192 each
};

// Writes every pixel of `buffer` (width x height pixels). When the pattern's
// size, data length, scale or offsets are out of range, or the buffer's length
// is not width x 4 x height (height at least 1), nothing is written.
void render_pattern_fill(std::span<std::uint8_t> buffer, std::uint64_t width, std::uint64_t height,
                         const PatternFillSettings& pattern);

}  // namespace tamsel::paint
