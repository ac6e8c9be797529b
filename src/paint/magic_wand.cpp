#include "paint/magic_wand.h"

#include <algorithm>

#include "paint/fill_mask.h"
#include "paint/fill_shaping.h"

namespace tamsel::paint {

std::uint64_t magic_wand_plane_bytes(std::uint64_t width, std::uint64_t height) {
  std::uint64_t pixels = 0, bytes = 0;
  if (__builtin_mul_overflow(width, height, &pixels) || __builtin_mul_overflow(pixels, kMagicWandBytesPerPixel, &bytes)) {
    return UINT64_MAX;
  }
  return bytes;
}

std::string magic_wand_budget_message(std::uint64_t needed, std::uint64_t budget) {
  const std::uint64_t mib = std::uint64_t{1} << 20;
  const std::uint64_t needed_mib = needed / mib + (needed % mib != 0 ? 1 : 0);
  return "The Magic Wand would need about " + std::to_string(needed_mib) + " MiB of working memory, above the " +
         std::to_string(budget / mib) + " MiB limit. Reduce the canvas size first.";
}

void solidify_region_interior(std::span<const std::uint8_t> region, std::span<std::uint8_t> coverage,
                              std::uint64_t width, std::uint64_t height) {
  const auto n = checked_area(width, height);
  if (!n || *n == 0 || region.size() != *n || coverage.size() != *n) return;
  // The distance map measures from its set pixels: here the pixels outside the region.
  std::vector<std::uint8_t> outside(*n);
  for (std::uint64_t i = 0; i < *n; ++i) outside[i] = region[i] ? 0 : 1;
  const std::vector<std::uint16_t> d = chamfer_distance_map(outside, width, height);
  if (d.size() != *n) return;
  for (std::uint64_t i = 0; i < *n; ++i) {
    if (region[i] && d[i] > 6) coverage[i] = 255;
  }
}

Result<MagicWandPlanes> magic_wand_region(const MagicWandRequest& r) {
  const auto n = checked_area(r.width, r.height);
  const auto image_bytes = checked_area(r.width, r.height, 4);
  if (!n || !image_bytes) return make_error(ErrorCode::limit, "The canvas is too large for the Magic Wand.");
  if (r.pixels.size() != *image_bytes) {
    return make_error(ErrorCode::invalid, "The Magic Wand's image does not match the canvas size.");
  }
  const std::uint64_t planes = magic_wand_plane_bytes(r.width, r.height);
  if (planes > r.budget_bytes) return make_error(ErrorCode::limit, magic_wand_budget_message(planes, r.budget_bytes));
  const FillBudget fill_budget{r.budget_bytes - planes};

  MagicWandPlanes out;
  out.coverage.assign(*n, 0);
  out.region.assign(*n, 0);
  std::vector<std::uint8_t> one;
  for (const auto& [sx, sy] : r.seeds) {
    auto found = compute_fill_mask(one, r.pixels, r.width, r.height, sx, sy, r.tolerance, {}, r.options,
                                   r.premultiplied, fill_budget);
    if (!found) return found.error();
    if (!found->found) continue;
    out.found = true;
    const PixelRect rect{found->min_x, found->min_y, found->max_x, found->max_y};
    const std::vector<std::uint8_t> alpha = fill_edge_alpha(one, r.width, r.height, rect, r.edge_aa);
    const std::uint64_t rw = rect.x1 - rect.x0 + 1;
    for (std::uint64_t y = rect.y0; y <= rect.y1; ++y) {
      for (std::uint64_t x = rect.x0; x <= rect.x1; ++x) {
        const std::uint64_t i = y * r.width + x;
        std::uint8_t& c = out.coverage[i];
        c = std::max(c, alpha[(y - rect.y0) * rw + (x - rect.x0)]);
        if (one[i]) out.region[i] = 1;
      }
    }
  }
  one.clear();
  one.shrink_to_fit();
  solidify_region_interior(out.region, out.coverage, r.width, r.height);
  return out;
}

}  // namespace tamsel::paint
