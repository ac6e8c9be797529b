#include "paint/pixel_premultiply.h"

#include <algorithm>
#include <array>

#include "common/panic.h"
#include "document/adjustment_color.h"
#include "document/pixel_kernels.h"
#include "paint/pixel_loops.h"

namespace tamsel::paint {
namespace {

using PremulTable = std::array<std::uint8_t, 65536>;  // entry a * 256 + c

// Every output depends only on (colour byte, alpha byte), so a table built
// from the float formula gives exactly the formula's bytes.
const PremulTable& premultiply_table() {
  static const PremulTable table = [] {
    PremulTable t{};
    for (unsigned a = 0; a < 256; ++a) {
      const float alpha = static_cast<float>(a) / 255.0f;
      for (unsigned c = 0; c < 256; ++c) {
        std::uint8_t v = static_cast<std::uint8_t>(c);
        if (a == 0) {
          v = 0;
        } else if (a < 255) {
          const float lin = document::srgb_decode(static_cast<float>(c) / 255.0f) * alpha;
          v = document::unit_to_byte(document::srgb_encode(lin));
        }
        t[a * 256 + c] = v;
      }
    }
    return t;
  }();
  return table;
}

const PremulTable& unpremultiply_table() {
  static const PremulTable table = [] {
    PremulTable t{};
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned c = 0; c < 256; ++c) {
        std::uint8_t px[4] = {static_cast<std::uint8_t>(c), 0, 0, static_cast<std::uint8_t>(a)};
        document::unpremultiply_srgb_pixel(px);
        t[a * 256 + c] = px[0];
      }
    }
    return t;
  }();
  return table;
}

void apply_premul_table(const PremulTable& t, std::uint8_t* px) {
  const std::size_t row = std::size_t(px[3]) * 256;
  px[0] = t[row + px[0]];
  px[1] = t[row + px[1]];
  px[2] = t[row + px[2]];
}

void check_pixel_view(std::span<std::uint8_t> pixel) {
  if (pixel.size() < 4) panic("pixel view shorter than 4 bytes");
}

}  // namespace

void premultiply_srgb_pixel(std::span<std::uint8_t> pixel) {
  check_pixel_view(pixel);
  apply_premul_table(premultiply_table(), pixel.data());
}

void unpremultiply_srgb_pixel(std::span<std::uint8_t> pixel) {
  check_pixel_view(pixel);
  apply_premul_table(unpremultiply_table(), pixel.data());
}

void par_premultiply_pixels(std::span<std::uint8_t> pixels) {
  const PremulTable& t = premultiply_table();
  for_each_rgba_pixel(pixels, [&t](std::uint64_t, std::uint8_t* px) { apply_premul_table(t, px); });
}

void par_unpremultiply_pixels(std::span<std::uint8_t> pixels) {
  const PremulTable& t = unpremultiply_table();
  for_each_rgba_pixel(pixels, [&t](std::uint64_t, std::uint8_t* px) { apply_premul_table(t, px); });
}

}  // namespace tamsel::paint
