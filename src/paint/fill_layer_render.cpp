#include "paint/fill_layer_render.h"

#include <algorithm>
#include <span>
#include <type_traits>
#include <variant>

#include "paint/pixel_gradient.h"
#include "paint/pixel_pattern.h"
#include "paint/pixel_premultiply.h"

namespace tamsel::paint {

std::vector<std::uint8_t> render_fill_layer_rgba(const document::FillLayerSettings& settings, std::uint32_t width,
                                                 std::uint32_t height, document::Rgb8 main) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 0);
  std::visit(
      [&](const auto& fill) {
        using T = std::decay_t<decltype(fill)>;
        if constexpr (std::is_same_v<T, document::SolidFillSettings>) {
          for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = fill.color.r;
            pixels[i + 1] = fill.color.g;
            pixels[i + 2] = fill.color.b;
            pixels[i + 3] = fill.color.a;
          }
        } else if constexpr (std::is_same_v<T, document::GradientFillSettings>) {
          const GradientRamp ramp = ramp_from_gradient_stops(fill.stops.stops, (fill.stops.reverse & 1) != 0, main);
          const auto shape = static_cast<GradientShape>(std::min<std::uint8_t>(fill.shape, 4));
          render_gradient_fill(pixels, width, height, {fill.start_x, fill.start_y}, {fill.end_x, fill.end_y}, ramp,
                               shape, fill.dither != 0);
        } else {
          PatternFillSettings pattern;
          pattern.pixels = fill.pixels;
          pattern.width = fill.width;
          pattern.height = fill.height;
          pattern.scale = fill.scale;
          pattern.offset_x = fill.offset_x;
          pattern.offset_y = fill.offset_y;
          render_pattern_fill(pixels, width, height, pattern);
        }
      },
      settings.kind);
  // The kernels give straight colour; layer tiles hold premultiplied pixels.
  par_premultiply_pixels(pixels);
  return pixels;
}

}  // namespace tamsel::paint
