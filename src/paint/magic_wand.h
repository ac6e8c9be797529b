#pragma once
// The Magic Wand's region: the fill engine's regions from one or more seed
// pixels (the click and its symmetric images) gathered into one soft-edged
// coverage plane, with a solid interior: every region pixel more than two
// pixel steps (3-4 chamfer distance above 6) from the region's edge is fully
// covered, whatever the fill's edge softening gave it. The canvas border is
// not an edge.
//
// Memory: the planes (coverage, combined region, one fill's region, the
// inverted region and the 16-bit distance plane: 6 bytes per pixel) are
// charged to the budget before anything is allocated; what is left of the
// budget is the fill engine's.
// Threads: the calling thread; the fill engine's whole-image matching uses the pool.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "paint/fill_match.h"

namespace tamsel::paint {

inline constexpr std::uint64_t kMagicWandBudgetBytes = std::uint64_t{1} << 30;  // 1 GiB
inline constexpr std::uint64_t kMagicWandBytesPerPixel = 6;

struct MagicWandRequest {
  std::span<const std::uint8_t> pixels;  // canvas-sized RGBA8
  bool premultiplied = true;
  std::uint64_t width = 0, height = 0;
  std::span<const std::pair<std::uint64_t, std::uint64_t>> seeds;  // the click first
  std::uint8_t tolerance = 0;                                      // 0..100
  FillRegionOptions options;
  std::uint8_t edge_aa = 0;  // the fill's edge softening radius (0..3)
  std::uint64_t budget_bytes = kMagicWandBudgetBytes;
};

struct MagicWandPlanes {
  std::vector<std::uint8_t> coverage;  // width*height, 0..255
  std::vector<std::uint8_t> region;    // width*height, 1 inside any found region
  bool found = false;                  // some seed gave a region
};

// width*height*kMagicWandBytesPerPixel, saturating at UINT64_MAX.
std::uint64_t magic_wand_plane_bytes(std::uint64_t width, std::uint64_t height);

// The refusal text of a wand whose planes pass the budget.
std::string magic_wand_budget_message(std::uint64_t needed, std::uint64_t budget);

// The coverage and region planes of the seeds (see above). Fails with
// ErrorCode::limit when the planes or the fill pass the budget, and with
// ErrorCode::invalid when the image is not canvas-sized.
Result<MagicWandPlanes> magic_wand_region(const MagicWandRequest& request);

// Sets coverage 255 on every region pixel whose 3-4 chamfer distance from the
// nearest pixel outside the region is above 6. `region` and `coverage` are
// width*height bytes; nothing happens otherwise or on an empty canvas.
void solidify_region_interior(std::span<const std::uint8_t> region, std::span<std::uint8_t> coverage,
                              std::uint64_t width, std::uint64_t height);

}  // namespace tamsel::paint
