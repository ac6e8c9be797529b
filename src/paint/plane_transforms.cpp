#include "paint/plane_transforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/panic.h"
#include "common/saturating_cast.h"
#include "paint/pixel_resample.h"
#include "paint/saturating_cast.h"

namespace tamsel::paint {

namespace {

void require_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h, std::uint64_t bpp) {
  if (src.size() < std::uint64_t(w) * h * bpp) panic("plane shorter than its size");
}

// Destination rows are written in order; each takes its pixels from one
// source column or row, walked forwards or backwards.
template <std::size_t Bpp>
std::vector<std::uint8_t> orient_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                       PlaneOrientation o) {
  require_plane(src, w, h, Bpp);
  const auto [dw, dh] = oriented_size(w, h, o);
  std::vector<std::uint8_t> out(std::uint64_t(dw) * dh * Bpp);
  if (dw == 0 || dh == 0) return out;
  const std::uint8_t* s = src.data();
  for (std::uint64_t y2 = 0; y2 < dh; ++y2) {
    std::uint8_t* row = out.data() + y2 * dw * Bpp;
    switch (o) {
      case PlaneOrientation::rotate_cw:
        // (x, y) -> (h - 1 - y, x): destination row y2 is source column y2, bottom up.
        for (std::uint64_t x2 = 0; x2 < dw; ++x2)
          std::memcpy(row + x2 * Bpp, s + ((h - 1 - x2) * std::uint64_t(w) + y2) * Bpp, Bpp);
        break;
      case PlaneOrientation::rotate_ccw:
        // (x, y) -> (y, w - 1 - x): destination row y2 is source column w - 1 - y2.
        for (std::uint64_t x2 = 0; x2 < dw; ++x2)
          std::memcpy(row + x2 * Bpp, s + (x2 * std::uint64_t(w) + (w - 1 - y2)) * Bpp, Bpp);
        break;
      case PlaneOrientation::rotate_180: {
        const std::uint8_t* srow = s + (h - 1 - y2) * std::uint64_t(w) * Bpp;
        for (std::uint64_t x2 = 0; x2 < dw; ++x2) std::memcpy(row + x2 * Bpp, srow + (w - 1 - x2) * Bpp, Bpp);
        break;
      }
      case PlaneOrientation::flip_horizontal: {
        const std::uint8_t* srow = s + y2 * std::uint64_t(w) * Bpp;
        for (std::uint64_t x2 = 0; x2 < dw; ++x2) std::memcpy(row + x2 * Bpp, srow + (w - 1 - x2) * Bpp, Bpp);
        break;
      }
      case PlaneOrientation::flip_vertical:
        std::memcpy(row, s + (h - 1 - y2) * std::uint64_t(w) * Bpp, std::uint64_t(dw) * Bpp);
        break;
    }
  }
  return out;
}

// The clipped span copy shared by both translations: source row y lands on
// destination row y + dy, its columns x on x + dx.
void copy_translated_rows(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                          std::vector<std::uint8_t>& out, std::uint32_t new_w, std::uint32_t new_h, std::int64_t dx,
                          std::int64_t dy, std::uint64_t bpp) {
  const std::int64_t x0 = std::max<std::int64_t>(0, dx);
  const std::int64_t x1 = std::min<std::int64_t>(new_w, dx + std::int64_t(w));
  const std::int64_t y0 = std::max<std::int64_t>(0, dy);
  const std::int64_t y1 = std::min<std::int64_t>(new_h, dy + std::int64_t(h));
  if (x1 <= x0 || y1 <= y0) return;
  const std::uint64_t span = std::uint64_t(x1 - x0) * bpp;
  for (std::int64_t y = y0; y < y1; ++y) {
    const std::uint8_t* from = src.data() + (std::uint64_t(y - dy) * w + std::uint64_t(x0 - dx)) * bpp;
    std::memcpy(out.data() + (std::uint64_t(y) * new_w + std::uint64_t(x0)) * bpp, from, span);
  }
}

// Offsets far outside any plane behave as "nothing overlaps".
std::int64_t clamp_plane_offset(std::int64_t v) {
  constexpr std::int64_t kFar = std::int64_t(1) << 40;
  return std::clamp(v, -kFar, kFar);
}

std::uint8_t triangle_round(double v) { return round_half_away_to_byte(std::clamp(v, 0.0, 255.0)); }

struct TriangleTaps {
  std::vector<std::uint32_t> first;
  std::vector<std::vector<double>> weights;
};

// Normalised triangle weights of every destination index; the support widens
// with the reduction so every source pixel contributes.
TriangleTaps triangle_taps(std::uint32_t src, std::uint32_t dst) {
  TriangleTaps t;
  t.first.resize(dst);
  t.weights.resize(dst);
  const double ratio = double(src) / double(dst);
  const double support = std::max(ratio, 1.0);
  for (std::uint32_t i = 0; i < dst; ++i) {
    const double centre = (i + 0.5) * ratio;
    const auto lo = static_cast<std::int64_t>(std::floor(centre - support));
    const auto hi = static_cast<std::int64_t>(std::ceil(centre + support));
    const std::int64_t a = std::max<std::int64_t>(0, lo), b = std::min<std::int64_t>(src, hi);
    std::vector<double> w;
    double sum = 0;
    for (std::int64_t s = a; s < b; ++s) {
      const double v = std::max(0.0, 1.0 - std::abs((double(s) + 0.5 - centre) / support));
      w.push_back(v);
      sum += v;
    }
    if (sum <= 0) {
      w.assign(1, 1.0);
      t.first[i] = std::uint32_t(std::min<std::int64_t>(std::max<std::int64_t>(0, std::int64_t(centre)), src - 1));
    } else {
      for (double& v : w) v /= sum;
      t.first[i] = std::uint32_t(a);
    }
    t.weights[i] = std::move(w);
  }
  return t;
}

// The part of each 256 x 256 tile of a w x h canvas that lies inside it, in
// slot order, each handed to `pack` for the slot's packed tile (or none).
struct PlaneTileArea {
  std::uint64_t x = 0, y = 0, width = 0, height = 0;
};
template <class Pack>
std::vector<std::optional<document::PackedTile>> pack_canvas_tiles(std::uint32_t w, std::uint32_t h, Pack&& pack) {
  constexpr std::uint64_t side = document::kTileSide;
  const std::uint64_t tx = (std::uint64_t(w) + side - 1) / side, ty = (std::uint64_t(h) + side - 1) / side;
  std::vector<std::optional<document::PackedTile>> out(tx * ty);
  for (std::uint64_t row = 0; row < ty; ++row)
    for (std::uint64_t col = 0; col < tx; ++col) {
      const PlaneTileArea a{col * side, row * side, std::min<std::uint64_t>(side, w - col * side),
                            std::min<std::uint64_t>(side, h - row * side)};
      out[row * tx + col] = pack(a);
    }
  return out;
}

}  // namespace

bool has_non_unit_scale(const CanvasTransform& t) { return std::abs(t.scale_x) != 1.0f || std::abs(t.scale_y) != 1.0f; }

std::optional<PlaneOrientation> transform_orientation(const CanvasTransform& t) {
  if (has_non_unit_scale(t)) return std::nullopt;
  const float sx = std::copysign(1.0f, t.scale_x), sy = std::copysign(1.0f, t.scale_y);
  if (t.swap_axes) {
    if (sx < 0 && sy > 0) return PlaneOrientation::rotate_cw;
    if (sx > 0 && sy < 0) return PlaneOrientation::rotate_ccw;
    return std::nullopt;
  }
  if (sx < 0 && sy < 0) return PlaneOrientation::rotate_180;
  if (sx < 0 && sy > 0) return PlaneOrientation::flip_horizontal;
  if (sx > 0 && sy < 0) return PlaneOrientation::flip_vertical;
  return std::nullopt;
}

float transform_area_scale(const CanvasTransform& t) { return std::sqrt(std::abs(t.scale_x * t.scale_y)); }

std::array<double, 2> transform_vector(const CanvasTransform& t, double x, double y) {
  if (t.swap_axes) std::swap(x, y);
  return {x * t.scale_x, y * t.scale_y};
}

std::array<double, 2> transform_point(const CanvasTransform& t, double x, double y) {
  const auto v = transform_vector(t, x, y);
  return {v[0] + t.offset_x, v[1] + t.offset_y};
}

std::int64_t offset_toward_zero(float v) { return saturating_cast<std::int64_t>(std::trunc(v)); }

std::array<std::uint32_t, 2> oriented_size(std::uint32_t w, std::uint32_t h, PlaneOrientation o) {
  const bool quarter = o == PlaneOrientation::rotate_cw || o == PlaneOrientation::rotate_ccw;
  return quarter ? std::array<std::uint32_t, 2>{h, w} : std::array<std::uint32_t, 2>{w, h};
}

std::vector<std::uint8_t> orient_rgba_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                            PlaneOrientation o) {
  return orient_plane<4>(src, w, h, o);
}

std::vector<std::uint8_t> orient_byte_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                            PlaneOrientation o) {
  return orient_plane<1>(src, w, h, o);
}

std::vector<std::uint8_t> translate_rgba_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                               std::uint32_t new_w, std::uint32_t new_h, std::int64_t dx,
                                               std::int64_t dy, bool extend) {
  require_plane(src, w, h, 4);
  dx = clamp_plane_offset(dx);
  dy = clamp_plane_offset(dy);
  std::vector<std::uint8_t> out(std::uint64_t(new_w) * new_h * 4, 0);
  if (!extend || w == 0 || h == 0) {
    copy_translated_rows(src, w, h, out, new_w, new_h, dx, dy, 4);
    return out;
  }
  // Each destination row is its clamped source row, with the end pixels
  // repeated over the margins on either side.
  const std::int64_t inner0 = std::clamp<std::int64_t>(dx, 0, new_w);
  const std::int64_t inner1 = std::clamp<std::int64_t>(dx + std::int64_t(w), 0, new_w);
  for (std::uint64_t y = 0; y < new_h; ++y) {
    const std::int64_t sy = std::clamp<std::int64_t>(std::int64_t(y) - dy, 0, std::int64_t(h) - 1);
    const std::uint8_t* srow = src.data() + std::uint64_t(sy) * w * 4;
    std::uint8_t* row = out.data() + y * new_w * 4;
    for (std::int64_t x = 0; x < inner0; ++x) std::memcpy(row + x * 4, srow, 4);
    if (inner1 > inner0)
      std::memcpy(row + inner0 * 4, srow + std::uint64_t(inner0 - dx) * 4, std::uint64_t(inner1 - inner0) * 4);
    for (std::int64_t x = std::max(inner0, inner1); x < std::int64_t(new_w); ++x) {
      const std::int64_t sx = std::clamp<std::int64_t>(x - dx, 0, std::int64_t(w) - 1);
      std::memcpy(row + x * 4, srow + std::uint64_t(sx) * 4, 4);
    }
  }
  return out;
}

std::vector<std::uint8_t> translate_byte_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                               std::uint32_t new_w, std::uint32_t new_h, std::int64_t dx,
                                               std::int64_t dy, bool fill_white) {
  require_plane(src, w, h, 1);
  std::vector<std::uint8_t> out(std::uint64_t(new_w) * new_h, fill_white ? 255 : 0);
  copy_translated_rows(src, w, h, out, new_w, new_h, clamp_plane_offset(dx), clamp_plane_offset(dy), 1);
  return out;
}

std::vector<std::uint8_t> resample_rgba_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                              std::uint32_t new_w, std::uint32_t new_h) {
  return resample_rgba_alpha_weighted(src, w, h, new_w, new_h);
}

std::vector<std::uint8_t> resample_byte_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                              std::uint32_t new_w, std::uint32_t new_h) {
  return resample_mask(src, w, h, new_w, new_h);
}

std::vector<std::uint8_t> resample_rgba_frame(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                              std::uint32_t new_w, std::uint32_t new_h) {
  return resample_rgba(src, w, h, new_w, new_h);
}

std::vector<std::uint8_t> transform_byte_plane(std::span<const std::uint8_t> src, std::uint32_t w, std::uint32_t h,
                                               std::uint32_t new_w, std::uint32_t new_h, const CanvasTransform& t) {
  if (has_non_unit_scale(t)) return resample_byte_plane(src, w, h, new_w, new_h);
  if (const auto o = transform_orientation(t)) return orient_byte_plane(src, w, h, *o);
  return translate_byte_plane(src, w, h, new_w, new_h, offset_toward_zero(t.offset_x), offset_toward_zero(t.offset_y),
                              true);
}

std::vector<std::optional<document::PackedTile>> pack_rgba_into_tiles(std::span<const std::uint8_t> rgba,
                                                                      std::uint32_t w, std::uint32_t h) {
  require_plane(rgba, w, h, 4);
  std::vector<std::uint8_t> tile(document::kTileBytes);
  return pack_canvas_tiles(w, h, [&](const PlaneTileArea& a) -> std::optional<document::PackedTile> {
    bool any = false;
    for (std::uint64_t y = 0; y < a.height && !any; ++y) {
      const std::uint8_t* p = rgba.data() + ((a.y + y) * w + a.x) * 4;
      for (std::uint64_t x = 0; x < a.width && !any; ++x) any = p[x * 4 + 3] != 0;
    }
    if (!any) return std::nullopt;
    std::fill(tile.begin(), tile.end(), std::uint8_t(0));
    for (std::uint64_t y = 0; y < a.height; ++y)
      std::memcpy(tile.data() + y * document::kTileSide * 4, rgba.data() + ((a.y + y) * w + a.x) * 4, a.width * 4);
    return document::pack_tile_rle(tile);
  });
}

std::vector<std::optional<document::PackedTile>> pack_mask_plane_into_tiles(std::span<const std::uint8_t> plane,
                                                                            std::uint32_t w, std::uint32_t h) {
  require_plane(plane, w, h, 1);
  std::vector<std::uint8_t> tile(document::kTileBytes);
  return pack_canvas_tiles(w, h, [&](const PlaneTileArea& a) -> std::optional<document::PackedTile> {
    bool all_white = true;
    for (std::uint64_t y = 0; y < a.height && all_white; ++y) {
      const std::uint8_t* p = plane.data() + (a.y + y) * w + a.x;
      all_white = std::all_of(p, p + a.width, [](std::uint8_t v) { return v == 255; });
    }
    if (all_white) return std::nullopt;
    std::fill(tile.begin(), tile.end(), std::uint8_t(255));
    for (std::uint64_t y = 0; y < a.height; ++y) {
      const std::uint8_t* p = plane.data() + (a.y + y) * w + a.x;
      std::uint8_t* o = tile.data() + y * document::kTileSide * 4;
      for (std::uint64_t x = 0; x < a.width; ++x) {
        o[x * 4] = o[x * 4 + 1] = o[x * 4 + 2] = p[x];
        o[x * 4 + 3] = 255;
      }
    }
    return document::pack_tile_rle(tile);
  });
}

RgbaPlane fit_image_within_2048(RgbaPlane image) {
  constexpr std::uint32_t kLimit = 2048;
  if (image.width <= kLimit && image.height <= kLimit) return image;
  require_plane(image.pixels, image.width, image.height, 4);
  const double k = double(kLimit) / double(std::max(image.width, image.height));
  const auto side = [k](std::uint32_t v) {
    const auto r = saturating_cast<std::uint32_t>(std::round(double(v) * k));
    return std::max<std::uint32_t>(r, 1);
  };
  const std::uint32_t nw = side(image.width), nh = side(image.height);
  const TriangleTaps tx = triangle_taps(image.width, nw), ty = triangle_taps(image.height, nh);
  // Across first (every source row), then down; doubles in between.
  std::vector<double> across(std::uint64_t(nw) * image.height * 4, 0.0);
  for (std::uint64_t y = 0; y < image.height; ++y) {
    const std::uint8_t* srow = image.pixels.data() + y * image.width * 4;
    for (std::uint64_t x = 0; x < nw; ++x) {
      double* o = across.data() + (y * nw + x) * 4;
      for (std::size_t i = 0; i < tx.weights[x].size(); ++i) {
        const std::uint8_t* p = srow + (tx.first[x] + i) * 4;
        for (int c = 0; c < 4; ++c) o[c] += tx.weights[x][i] * p[c];
      }
    }
  }
  RgbaPlane out{std::vector<std::uint8_t>(std::uint64_t(nw) * nh * 4), nw, nh};
  for (std::uint64_t y = 0; y < nh; ++y) {
    for (std::uint64_t x = 0; x < nw; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (std::size_t i = 0; i < ty.weights[y].size(); ++i) {
        const double* p = across.data() + ((ty.first[y] + i) * nw + x) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += ty.weights[y][i] * p[c];
      }
      for (int c = 0; c < 4; ++c) out.pixels[(y * nw + x) * 4 + c] = triangle_round(sum[c]);
    }
  }
  return out;
}

}  // namespace tamsel::paint
