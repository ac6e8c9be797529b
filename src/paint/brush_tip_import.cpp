#include "paint/brush_tip_import.h"

#include <algorithm>
#include <span>
#include <utility>

#include "paint/brushlib_shared.h"

namespace tamsel::paint {

TipImage brush_tip_mask_from_image(const RgbaImage& image) {
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  if (count == 0 || image.pixels.size() < count * 4) return {};
  auto mask = brush_tip_mask_from_image(std::span(image.pixels.data(), count * 4), image.width, image.height);
  if (!mask.ok()) return {};
  TipImage tip;
  tip.pixels = std::move(mask->pixels);
  tip.width = mask->width;
  tip.height = mask->height;
  return tip;
}

bool tip_mask_has_coverage(const TipImage& tip) {
  return std::any_of(tip.pixels.begin(), tip.pixels.end(), [](std::uint8_t v) { return v != 0; });
}

}  // namespace tamsel::paint
