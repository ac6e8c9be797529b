#include "paint/rect_fill.h"

#include <algorithm>
#include <array>

#include "paint/fill_match.h"

namespace tamsel::paint {

bool fill_rect_opaque(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, std::uint32_t x0,
                      std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint32_t rgb) {
  if (width == 0 || height == 0) return false;
  const auto bytes = checked_area(width, height, 4);
  if (!bytes || *bytes != pixels.size()) return false;
  if (x1 >= width || y1 >= height || x0 > x1 || y0 > y1) return false;
  const std::array<std::uint8_t, 4> pixel = {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                                             static_cast<std::uint8_t>(rgb >> 16), 255};
  // One row is built and copied into the others.
  std::uint8_t* first = pixels.data() + (std::uint64_t{y0} * width + x0) * 4;
  const std::uint64_t row_bytes = (std::uint64_t{x1} - x0 + 1) * 4;
  for (std::uint64_t i = 0; i < row_bytes; i += 4) std::copy(pixel.begin(), pixel.end(), first + i);
  for (std::uint32_t y = y0 + 1; y <= y1; ++y)
    std::copy_n(first, row_bytes, pixels.data() + (std::uint64_t{y} * width + x0) * 4);
  return true;
}

}  // namespace tamsel::paint
