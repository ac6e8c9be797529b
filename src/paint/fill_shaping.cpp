#include "paint/fill_shaping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "document/adjustment_color.h"

namespace tamsel::paint {

namespace {

// A working rectangle as a sub-image of the canvas.
struct ShapingWindow {
  std::uint64_t x0 = 0, y0 = 0, w = 0, h = 0;
  std::uint64_t canvas(std::uint64_t x, std::uint64_t y, std::uint64_t width) const {
    return (y0 + y) * width + x0 + x;
  }
};

ShapingWindow shaping_window_around(PixelRect r, std::uint64_t grow, std::uint64_t width, std::uint64_t height) {
  ShapingWindow win;
  win.x0 = r.x0 > grow ? r.x0 - grow : 0;
  win.y0 = r.y0 > grow ? r.y0 - grow : 0;
  const std::uint64_t x1 = std::min(width - 1, r.x1 + grow), y1 = std::min(height - 1, r.y1 + grow);
  win.w = x1 - win.x0 + 1;
  win.h = y1 - win.y0 + 1;
  return win;
}

std::optional<PixelRect> shaping_bounds_in(std::span<const std::uint8_t> mask, std::uint64_t width,
                                           const ShapingWindow& win) {
  FillBounds b;
  for (std::uint64_t y = 0; y < win.h; ++y) {
    for (std::uint64_t x = 0; x < win.w; ++x) {
      if (mask[win.canvas(x, y, width)]) b.add(win.x0 + x, win.y0 + y);
    }
  }
  if (!b.found) return std::nullopt;
  return PixelRect{b.min_x, b.min_y, b.max_x, b.max_y};
}

}  // namespace

std::vector<std::pair<std::uint64_t, std::uint64_t>> fill_seed_pixels(const SymmetrySettings& symmetry,
                                                                      std::uint64_t x, std::uint64_t y,
                                                                      std::uint64_t width, std::uint64_t height) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seeds;
  if (symmetry.mode == SymmetryMode::off) {
    if (x < width && y < height) seeds.emplace_back(x, y);
    return seeds;
  }
  const std::uint64_t copies = symmetry_image_count(symmetry);
  const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
  for (std::uint64_t n = 0; n < copies; ++n) {
    const SymmetryImage img = map_point_through_symmetry(symmetry, n, cx, cy, 0.0f);
    // Negative, non-finite and far-off images cannot name a canvas pixel.
    if (!(img.x >= 0.0f) || !(img.y >= 0.0f)) continue;
    if (!(img.x < static_cast<float>(width)) || !(img.y < static_cast<float>(height))) continue;
    const auto sx = static_cast<std::uint64_t>(img.x), sy = static_cast<std::uint64_t>(img.y);
    if (sx >= width || sy >= height) continue;
    if (std::find(seeds.begin(), seeds.end(), std::pair{sx, sy}) != seeds.end()) continue;
    seeds.emplace_back(sx, sy);
  }
  return seeds;
}

float pixel_lightness_over_white(const std::uint8_t* rgba, bool premultiplied) {
  const float r = document::srgb_decode(rgba[0] / 255.0f), g = document::srgb_decode(rgba[1] / 255.0f),
              b = document::srgb_decode(rgba[2] / 255.0f);
  const float l = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  const float a = rgba[3] / 255.0f;
  return premultiplied ? std::min(1.0f, l + 1.0f - a) : 1.0f - a * (1.0f - l);
}

std::optional<PixelRect> expand_fill_region(std::span<std::uint8_t> mask, std::uint64_t width,
                                            std::uint64_t height, PixelRect rect, std::int32_t expand,
                                            std::uint8_t mode, std::span<const std::uint8_t> source,
                                            bool premultiplied, float seed_lightness) {
  const auto area = checked_area(width, height);
  if (!area || mask.size() < *area || rect.x0 > rect.x1 || rect.y0 > rect.y1 || rect.x1 >= width ||
      rect.y1 >= height) {
    return std::nullopt;
  }
  if (expand == 0) return shaping_bounds_in(mask, width, shaping_window_around(rect, 0, width, height));
  const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(expand))),
                                                  kFillExpandLimit);
  const std::uint32_t reach = static_cast<std::uint32_t>(3 * n);
  const ShapingWindow win = shaping_window_around(rect, n + 2, width, height);
  const bool with_source = source.size() >= *area * 4;
  const auto lightness = [&](std::uint64_t canvas_index) {
    return with_source ? pixel_lightness_over_white(&source[canvas_index * 4], premultiplied) : 1.0f;
  };

  if (expand < 0) {
    // Distance to the nearest outside pixel, the window's border counting as
    // outside: sources are the outside pixels of a copy framed by one ring.
    const std::uint64_t fw = win.w + 2, fh = win.h + 2;
    std::vector<std::uint8_t> outside(fw * fh, 1);
    for (std::uint64_t y = 0; y < win.h; ++y) {
      for (std::uint64_t x = 0; x < win.w; ++x) outside[(y + 1) * fw + x + 1] = mask[win.canvas(x, y, width)] ? 0 : 1;
    }
    const std::vector<std::uint16_t> d = chamfer_distance_map(outside, fw, fh);
    for (std::uint64_t y = 0; y < win.h; ++y) {
      for (std::uint64_t x = 0; x < win.w; ++x) {
        std::uint8_t& m = mask[win.canvas(x, y, width)];
        if (m && d[(y + 1) * fw + x + 1] <= reach) m = 0;
      }
    }
    return shaping_bounds_in(mask, width, win);
  }

  std::vector<std::uint8_t> region(win.w * win.h);
  for (std::uint64_t y = 0; y < win.h; ++y) {
    for (std::uint64_t x = 0; x < win.w; ++x) region[y * win.w + x] = mask[win.canvas(x, y, width)] ? 1 : 0;
  }
  const auto expand_mode = static_cast<FillExpandMode>(mode <= 2 ? mode : 0);
  if (expand_mode != FillExpandMode::under_line) {
    const std::vector<std::uint16_t> d = chamfer_distance_map(region, win.w, win.h);
    for (std::uint64_t y = 0; y < win.h; ++y) {
      for (std::uint64_t x = 0; x < win.w; ++x) {
        const std::uint64_t k = y * win.w + x;
        if (region[k] || d[k] > reach) continue;
        const std::uint64_t c = win.canvas(x, y, width);
        // To darkest keeps only grown pixels darker than the clicked one.
        if (expand_mode == FillExpandMode::to_darkest && lightness(c) >= seed_lightness) continue;
        mask[c] = 1;
      }
    }
    return shaping_bounds_in(mask, width, win);
  }

  // Under line: grow into the line only while the distance to the line's
  // edge keeps rising, so the fill stops at the line's centre.
  std::vector<std::uint8_t> line(win.w * win.h, 0), not_line(win.w * win.h, 0);
  for (std::uint64_t y = 0; y < win.h; ++y) {
    for (std::uint64_t x = 0; x < win.w; ++x) {
      const std::uint64_t k = y * win.w + x;
      line[k] = !region[k] && lightness(win.canvas(x, y, width)) < seed_lightness - 0.06f ? 1 : 0;
      not_line[k] = line[k] ? 0 : 1;
    }
  }
  const std::vector<std::uint16_t> e = chamfer_distance_map(not_line, win.w, win.h);
  std::vector<std::uint8_t> added(win.w * win.h, 0);
  std::deque<std::uint64_t> queue;
  for (std::uint64_t y = 0; y < win.h; ++y) {
    for (std::uint64_t x = 0; x < win.w; ++x) {
      const std::uint64_t k = y * win.w + x;
      if (!line[k] || e[k] > reach) continue;
      const bool touches = (x > 0 && region[k - 1]) || (x + 1 < win.w && region[k + 1]) ||
                           (y > 0 && region[k - win.w]) || (y + 1 < win.h && region[k + win.w]);
      if (!touches) continue;
      added[k] = 1;
      queue.push_back(k);
    }
  }
  while (!queue.empty()) {
    const std::uint64_t k = queue.front();
    queue.pop_front();
    const std::uint64_t x = k % win.w, y = k / win.w;
    const auto visit = [&](std::uint64_t j) {
      if (!line[j] || added[j] || e[j] <= e[k] || e[j] > reach) return;
      added[j] = 1;
      queue.push_back(j);
    };
    if (x > 0) visit(k - 1);
    if (x + 1 < win.w) visit(k + 1);
    if (y > 0) visit(k - win.w);
    if (y + 1 < win.h) visit(k + win.w);
  }
  for (std::uint64_t y = 0; y < win.h; ++y) {
    for (std::uint64_t x = 0; x < win.w; ++x) {
      if (added[y * win.w + x]) mask[win.canvas(x, y, width)] = 1;
    }
  }
  return shaping_bounds_in(mask, width, win);
}

std::vector<std::uint8_t> fill_edge_alpha(std::span<const std::uint8_t> mask, std::uint64_t width,
                                          std::uint64_t height, PixelRect rect, std::uint8_t aa) {
  const std::uint64_t rw = rect.x1 - rect.x0 + 1, rh = rect.y1 - rect.y0 + 1;
  std::vector<std::uint8_t> alpha(rw * rh, 0);
  const bool soft = aa >= 1 && aa <= 3;
  if (!soft) {
    for (std::uint64_t y = 0; y < rh; ++y) {
      for (std::uint64_t x = 0; x < rw; ++x) alpha[y * rw + x] = mask[(rect.y0 + y) * width + rect.x0 + x] ? 255 : 0;
    }
    return alpha;
  }
  // Pixels farther than r + 1 from every outside pixel are opaque anyway, so
  // the distances are taken over the rectangle grown by r + 1 only; a chamfer
  // path between two pixels stays inside their bounding box, so the result
  // equals the whole canvas's map.
  const float r = static_cast<float>(aa);
  const ShapingWindow win = shaping_window_around(rect, aa + 1u, width, height);
  std::vector<std::uint8_t> outside(win.w * win.h);
  for (std::uint64_t y = 0; y < win.h; ++y) {
    for (std::uint64_t x = 0; x < win.w; ++x) outside[y * win.w + x] = mask[win.canvas(x, y, width)] ? 0 : 1;
  }
  const std::vector<std::uint16_t> d = chamfer_distance_map(outside, win.w, win.h);
  const std::uint64_t ox = rect.x0 - win.x0, oy = rect.y0 - win.y0;
  for (std::uint64_t y = 0; y < rh; ++y) {
    for (std::uint64_t x = 0; x < rw; ++x) {
      const std::uint64_t k = (oy + y) * win.w + ox + x;
      if (outside[k]) continue;
      const float v = std::clamp((static_cast<float>(d[k]) / 3.0f - 1.0f + 0.5f) / r, 0.0f, 1.0f);
      alpha[y * rw + x] = static_cast<std::uint8_t>(std::floor(v * 255.0f + 0.5f));
    }
  }
  return alpha;
}

std::array<std::uint8_t, 4> fill_gradient_color(const std::vector<settings::ToolGradientStop>& stops, float t,
                                                settings::RgbColor color) {
  const auto rgba_of = [&color](const settings::ToolGradientStop& s) {
    const settings::RgbColor c = s.use_main ? color : s.color;
    return std::array<float, 4>{float(c.r), float(c.g), float(c.b), float(s.alpha)};
  };
  const auto to_bytes = [](const std::array<float, 4>& c) {
    std::array<std::uint8_t, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(std::clamp(std::round(c[i]), 0.0f, 255.0f));
    return out;
  };
  if (stops.empty()) return {color.r, color.g, color.b, 255};
  if (t <= stops.front().pos) return to_bytes(rgba_of(stops.front()));
  if (t >= stops.back().pos) return to_bytes(rgba_of(stops.back()));
  std::size_t upper = 1;
  while (upper + 1 < stops.size() && stops[upper].pos < t) ++upper;
  const settings::ToolGradientStop& lo = stops[upper - 1];
  const settings::ToolGradientStop& hi = stops[upper];
  const float f = std::clamp((t - lo.pos) / std::max(hi.pos - lo.pos, 1.1920929e-07f), 0.0f, 1.0f);
  const std::array<float, 4> a = rgba_of(lo), b = rgba_of(hi);
  std::array<float, 4> mix{};
  for (std::size_t i = 0; i < 4; ++i) mix[i] = a[i] + (b[i] - a[i]) * f;
  return to_bytes(mix);
}

std::vector<std::uint8_t> fill_paint_image(std::span<const std::uint8_t> mask, std::uint64_t width, PixelRect rect,
                                           std::span<const std::uint8_t> alpha, settings::RgbColor color,
                                           const std::vector<settings::ToolGradientStop>* stops) {
  const std::uint64_t rw = rect.x1 - rect.x0 + 1, rh = rect.y1 - rect.y0 + 1;
  std::vector<std::uint8_t> image(rw * rh * 4, 0);
  const bool gradient = stops && !stops->empty();
  std::vector<std::array<std::uint8_t, 4>> columns;
  if (gradient) {
    columns.reserve(rw);
    const float span = static_cast<float>(std::max<std::uint64_t>(rw, 2) - 1);
    for (std::uint64_t x = 0; x < rw; ++x) columns.push_back(fill_gradient_color(*stops, static_cast<float>(x) / span, color));
  }
  for (std::uint64_t y = 0; y < rh; ++y) {
    for (std::uint64_t x = 0; x < rw; ++x) {
      if (!mask[(rect.y0 + y) * width + rect.x0 + x]) continue;
      const std::uint8_t a = alpha[y * rw + x];
      std::uint8_t* p = &image[(y * rw + x) * 4];
      if (gradient) {
        const auto& c = columns[x];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = static_cast<std::uint8_t>(std::uint32_t{a} * c[3] / 255);
      } else {
        p[0] = color.r;
        p[1] = color.g;
        p[2] = color.b;
        p[3] = a;
      }
    }
  }
  return image;
}

}  // namespace tamsel::paint
