#include "paint/pixel_premultiply.h"

#include <algorithm>
#include <array>

#include "common/panic.h"
#include "document/pixel_kernels.h"
#include "document/srgb_profile.h"
#include "paint/pixel_loops.h"

namespace tamsel::paint {
namespace {

using PremulTable = std::array<std::uint8_t, 65536>;  // entry c * 256 + a

// Every output depends only on (colour byte, alpha byte), so tables built from
// the float formulas give exactly the formulas' bytes. Premultiplying is the
// shared linear-light scale table except at alpha 255, which keeps the pixel;
// unpremultiplying is the document's unscale table (alpha 0 and 255 keep it).
const PremulTable& premultiply_table() { return document::linear_light_scale_table(); }

const PremulTable& unpremultiply_table() { return document::linear_light_unscale_table(); }

void apply_premul_table(const PremulTable& t, std::uint8_t* px) {
  const std::uint8_t a = px[3];
  if (a == 255) return;
  px[0] = t[std::size_t(px[0]) * 256 + a];
  px[1] = t[std::size_t(px[1]) * 256 + a];
  px[2] = t[std::size_t(px[2]) * 256 + a];
}

void check_premul_pixel_view(std::span<std::uint8_t> pixel) {
  if (pixel.size() < 4) panic("pixel view shorter than 4 bytes");
}

}  // namespace

void premultiply_srgb_pixel(std::span<std::uint8_t> pixel) {
  check_premul_pixel_view(pixel);
  apply_premul_table(premultiply_table(), pixel.data());
}

void unpremultiply_srgb_pixel(std::span<std::uint8_t> pixel) {
  check_premul_pixel_view(pixel);
  apply_premul_table(unpremultiply_table(), pixel.data());
}

void par_premultiply_pixels(std::span<std::uint8_t> pixels) {
  const PremulTable& t = premultiply_table();
  for_each_rgba_pixel(pixels, [&t](std::uint64_t, std::uint8_t* px) { apply_premul_table(t, px); });
}

void par_unpremultiply_pixels(std::span<std::uint8_t> pixels) { document::unpremultiply_srgb_pixels(pixels); }

}  // namespace tamsel::paint
