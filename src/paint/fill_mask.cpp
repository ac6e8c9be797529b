#include "paint/fill_mask.h"

#include <algorithm>
#include <string>

#include "paint/gap_fill.h"

namespace tamsel::paint {

std::string fill_budget_message(uint64_t needed, uint64_t budget) {
  const uint64_t mib = uint64_t{1} << 20;
  return "This fill would need about " + std::to_string((needed + mib - 1) / mib) + " MiB of working memory, above the " +
         std::to_string(budget / mib) + " MiB limit. Fill a smaller area or lower the gap closing.";
}

Result<FillBounds> compute_fill_mask(std::vector<uint8_t>& mask, std::span<const uint8_t> pixels, uint64_t width,
                                     uint64_t height, uint64_t seed_x, uint64_t seed_y, uint8_t tolerance,
                                     std::span<const uint8_t> selection, FillRegionOptions options,
                                     bool premultiplied, FillBudget budget) {
  const auto n = checked_area(width, height);
  const auto bytes = checked_area(width, height, 4);
  if (!n || !bytes) return make_error(ErrorCode::limit, "The canvas is too large to fill.");
  if (pixels.size() < *bytes || (!selection.empty() && selection.size() != *n)) {
    return make_error(ErrorCode::invalid, "The fill's image or selection does not match the canvas size.");
  }
  // Mask, plus the match cache of contiguous fills.
  const uint64_t base = options.contiguous ? *n * 2 : *n;
  if (base > budget.bytes) return make_error(ErrorCode::limit, fill_budget_message(base, budget.bytes));
  if (mask.size() == *n) {
    std::fill(mask.begin(), mask.end(), uint8_t{0});
  } else {
    mask.assign(*n, 0);
  }
  FillBounds bounds;
  if (seed_x >= width || seed_y >= height) return bounds;
  const uint64_t seed = seed_y * width + seed_x;
  if (!options.contiguous) {
    const auto m = prepare_fill_matcher(pixels, seed, tolerance, selection, premultiplied, width, height,
                                        options.sample);
    if (!m) return bounds;
    evaluate_all_matches(*m, width, height, mask);
    for (uint64_t y = 0; y < height; ++y) {
      for (uint64_t x = 0; x < width; ++x) {
        if (mask[y * width + x]) bounds.add(x, y);
      }
    }
    return bounds;
  }
  if (options.close_gap > 0) {
    auto st = flood_fill_region(bounds, mask, pixels, width, height, seed_x, seed_y, tolerance, selection, options,
                                premultiplied, budget.bytes - base);
    if (!st) {
      std::fill(mask.begin(), mask.end(), uint8_t{0});
      return st.error();
    }
    return bounds;
  }
  const auto m = prepare_fill_matcher(pixels, seed, tolerance, selection, premultiplied, width, height,
                                      options.sample);
  if (!m) return bounds;
  FillMatchCache cache(*m, width, height);
  auto st = fill_contiguous_region(bounds, mask, cache, width, height, seed_x, seed_y, budget.bytes - base);
  if (!st) {
    std::fill(mask.begin(), mask.end(), uint8_t{0});
    return st.error();
  }
  return bounds;
}

}  // namespace tamsel::paint
