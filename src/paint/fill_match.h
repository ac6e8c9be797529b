#pragma once
// Fill matching and fill masks: the OKLab colour matcher (over grey and over
// white), its per-pixel memo with a one-time parallel evaluation of the whole
// image, the scanline fill, the 3-4 chamfer distance map and the soft coverage
// that blends a fill into anti-aliased line art.
//
// Images are RGBA8 (sRGB), row-major, width*height pixels; masks one byte per
// pixel. Entry points validate sizes, seeds and rectangles and give none
// instead of reading outside a buffer.
// Threads: the calling thread; only whole-image evaluation uses the pool.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"

namespace tamsel::paint {

struct OkLab {
  float l = 0, a = 0, b = 0;
};

struct FillMatcher {
  std::span<const uint8_t> selection;  // empty: no selection
  std::span<const uint8_t> pixels;
  OkLab seed_on_grey;
  OkLab seed_on_white;
  uint32_t seed_rgba = 0;
  float threshold = 0;
  bool premultiplied = false;
  bool exact_ok = false;
  bool seed_opaque = false;
};

struct FillBounds {
  bool found = false;
  uint64_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  void add(uint64_t x, uint64_t y);
  friend bool operator==(const FillBounds&, const FillBounds&) = default;
};

struct FillRegionOptions {
  uint32_t close_gap = 0;  // pixels
  uint8_t sample = 1;      // side of the seed window: 1, 3 or 5
  bool contiguous = true;
  bool wall_canvas_edge = false;
};

// The memory a fill may use; a fill that would need more is refused.
struct FillBudget {
  uint64_t bytes = uint64_t{1} << 30;  // 1 GiB
};

// Squared OKLab distance limit for a tolerance 0..100 (above 100 counts as 100).
float fill_threshold(uint8_t tolerance);

// None when the image is smaller than width*height*4 bytes, the selection is
// neither empty nor width*height bytes, or the seed lies outside the image.
std::optional<FillMatcher> prepare_fill_matcher(std::span<const uint8_t> pixels, uint64_t seed_index,
                                                uint8_t tolerance, std::span<const uint8_t> selection,
                                                bool premultiplied, uint64_t width, uint64_t height,
                                                uint8_t sample);

std::pair<OkLab, OkLab> pixel_oklab_pair(const FillMatcher& m, uint64_t index);
bool fill_pixel_matches(const FillMatcher& m, uint64_t index);

class FillMatchCache {
 public:
  FillMatchCache(const FillMatcher& matcher, uint64_t width, uint64_t height);
  bool matches(uint64_t index);
  uint64_t evaluated() const { return evaluated_; }
  bool bulk_done() const { return bulk_done_; }

 private:
  const FillMatcher& m_;
  std::vector<uint8_t> states_;  // 0 unknown, 1 no, 2 yes
  uint64_t evaluated_ = 0;
  uint64_t bulk_after_ = 0;
  bool bulk_pending_ = false;
  bool bulk_done_ = false;
};

// Evaluates every pixel into out[i] = 1 (match) or 0, on the pool for large images.
void evaluate_all_matches(const FillMatcher& m, uint64_t width, uint64_t height, std::span<uint8_t> out);

// 4-connected scanline fill from the seed into `mask` (width*height bytes).
// Fails only when its work stack would pass `stack_budget_bytes`.
Status fill_contiguous_region(FillBounds& bounds, std::span<uint8_t> mask, FillMatchCache& cache, uint64_t width,
                              uint64_t height, uint64_t seed_x, uint64_t seed_y,
                              uint64_t stack_budget_bytes = UINT64_MAX);

// 3-4 chamfer distance from the set pixels of `mask`; 65535 where unreachable.
std::vector<uint16_t> chamfer_distance_map(std::span<const uint8_t> mask, uint64_t width, uint64_t height);

struct PixelRect {
  uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
};

// Soft coverage bytes over `rect`: 255 for region pixels not colour-tested,
// distance-softened bytes for tested ones, 0 outside the region. None when a
// buffer, the seed or the rectangle is out of range.
std::optional<std::vector<uint8_t>> fill_region_in_rect(std::span<const uint8_t> pixels, uint64_t width,
                                                        uint64_t height, uint64_t seed_index, uint8_t tolerance,
                                                        bool premultiplied, uint8_t sample, PixelRect rect,
                                                        std::span<const uint8_t> region,
                                                        std::span<const uint8_t> tested);

// Checked width*height (and *bytes_per_pixel); none on overflow.
std::optional<uint64_t> checked_area(uint64_t width, uint64_t height, uint64_t bytes_per_pixel = 1);

}  // namespace tamsel::paint
