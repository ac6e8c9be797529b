#include "paint/effects_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "common/parallel.h"
#include "paint/pixel_gradient.h"
#include "paint/pixel_pattern.h"

namespace tamsel::paint {

namespace dm = tamsel::document;

namespace {

constexpr float kFxRadiansPerDegree = 0.017453292f;
constexpr float kFxSigmaPerSize = 0.35714287f;  // the float nearest 1 / 2.8
// Rows (or columns) per pool chunk of the grid passes.
constexpr std::size_t kFxRowChunk = 16;

bool fx_spread_grid(std::size_t cells) { return pool_should_spread(cells, 32'768); }

// One line of the exact distance transform (lower envelope of parabolas).
void fx_edt_line(const double* f, double* d, std::size_t n, std::vector<std::size_t>& v, std::vector<double>& z) {
  v.assign(n, 0);
  z.assign(n + 1, 0);
  std::size_t k = 0;
  v[0] = 0;
  z[0] = -std::numeric_limits<double>::infinity();
  z[1] = std::numeric_limits<double>::infinity();
  auto meet = [&](std::size_t q, std::size_t p) {
    const double qd = static_cast<double>(q), pd = static_cast<double>(p);
    return ((f[q] + qd * qd) - (f[p] + pd * pd)) / (2 * qd - 2 * pd);
  };
  for (std::size_t q = 1; q < n; ++q) {
    double s = meet(q, v[k]);
    while (s <= z[k]) {
      --k;
      s = meet(q, v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = std::numeric_limits<double>::infinity();
  }
  k = 0;
  for (std::size_t q = 0; q < n; ++q) {
    while (z[k + 1] < static_cast<double>(q)) ++k;
    const double dq = static_cast<double>(q) - static_cast<double>(v[k]);
    d[q] = dq * dq + f[v[k]];
  }
}

// Seeds: distance from the shape (0 inside) and from the background (0 outside).
float fx_seed_outside(std::uint8_t a) {
  if (a >= 128) return 0;
  if (a == 0) return kEffectsFarSeed;
  const float t = 0.5f - static_cast<float>(a) / 255.0f;
  return t * t;
}
float fx_seed_inside(std::uint8_t a) {
  if (a < 128) return 0;
  if (a == 255) return kEffectsFarSeed;
  const float t = 0.5f - static_cast<float>(255 - a) / 255.0f;
  return t * t;
}

// Distances (not squared) from seeds made of the given alpha bytes.
template <class Seed>
std::vector<float> fx_distance_from(std::span<const std::uint8_t> alpha, std::uint32_t w, std::uint32_t h, Seed seed) {
  std::vector<float> grid(alpha.size());
  for (std::size_t i = 0; i < alpha.size(); ++i) grid[i] = seed(alpha[i]);
  squared_distance_transform(grid, w, h);
  for (float& c : grid) c = std::sqrt(std::max(c, 0.0f));
  return grid;
}

std::uint8_t fx_coverage_byte(float c) {
  const float v = std::clamp(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f, 0.0f, 255.0f);
  return static_cast<std::uint8_t>(v);
}

GeneratedEffectLayer fx_make_layer(std::span<const float> coverage, dm::Rgb8 color, std::uint8_t blend, float opacity,
                                   std::string_view name, bool clip, bool below) {
  GeneratedEffectLayer out;
  out.pixels.resize(coverage.size() * 4);
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    std::uint8_t* p = out.pixels.data() + i * 4;
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = fx_coverage_byte(coverage[i]);
  }
  out.name = std::string(name);
  out.opacity = std::clamp(opacity, 0.0f, 1.0f);
  out.clip_to_source = clip;
  out.place_below_source = below;
  out.blend_mode = blend;
  return out;
}

GeneratedEffectLayer fx_fill_layer(std::vector<std::uint8_t>&& pixels, std::uint8_t blend, float opacity,
                                   std::string_view name) {
  GeneratedEffectLayer out;
  out.pixels = std::move(pixels);
  out.name = std::string(name);
  out.opacity = std::clamp(opacity, 0.0f, 1.0f);
  out.clip_to_source = true;
  out.blend_mode = blend;
  return out;
}

struct FxBounds {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::optional<FxBounds> fx_content_bounds(std::span<const std::uint8_t> alpha, std::uint32_t w, std::uint32_t h) {
  std::optional<FxBounds> b;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      if (alpha[std::size_t{y} * w + x] == 0) continue;
      if (!b) {
        b = FxBounds{x, y, x, y};
      } else {
        b->x0 = std::min(b->x0, x);
        b->x1 = std::max(b->x1, x);
        b->y1 = y;
      }
    }
  }
  return b;
}

std::vector<std::uint8_t> fx_render_gradient(const dm::GradientOverlayEffect& g, const std::optional<FxBounds>& content,
                                             std::uint32_t w, std::uint32_t h) {
  FxBounds e{0, 0, w - 1, h - 1};
  if (g.align_with_layer && content) e = *content;
  const float cx = (static_cast<float>(e.x0) + static_cast<float>(e.x1) + 1) / 2;
  const float cy = (static_cast<float>(e.y0) + static_cast<float>(e.y1) + 1) / 2;
  const float ew = static_cast<float>(e.x1 - e.x0 + 1), eh = static_cast<float>(e.y1 - e.y0 + 1);
  const float theta = g.angle * kFxRadiansPerDegree;
  const float half = (std::fabs(std::cos(theta)) * ew + std::fabs(std::sin(theta)) * eh) * 0.5f;
  const float r = std::max(std::clamp(g.scale, 0.01f, 10.0f) * half, 1.0f);
  const GradientPoint end{cx + std::cos(theta) * r, cy - std::sin(theta) * r};
  GradientPoint start{cx, cy};
  if (g.shape == 0) start = {cx - std::cos(theta) * r, cy + std::sin(theta) * r};
  std::vector<dm::GradientStop> stops;
  stops.reserve(g.stops.size());
  for (const auto& s : g.stops) {
    stops.push_back({s.position, {s.color.r, s.color.g, s.color.b, fx_coverage_byte(s.opacity)}, 0});
  }
  const GradientRamp ramp = ramp_from_gradient_stops(stops, g.reverse, dm::Rgb8{});
  const auto shape = static_cast<GradientShape>(std::min<std::uint8_t>(g.shape, 4));
  std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4, 0);
  render_gradient_fill(pixels, w, h, start, end, ramp, shape, false);
  return pixels;
}

// The bevel's shadows and highlights coverages.
std::pair<std::vector<float>, std::vector<float>> fx_shade_bevel(std::span<const float> alpha, std::uint32_t w,
                                                                std::uint32_t h, const dm::BevelEffect& b) {
  const std::size_t n = alpha.size();
  const bool outer = b.style != dm::kBevelInner;
  std::vector<std::uint8_t> q(n);
  for (std::size_t i = 0; i < n; ++i) {
    q[i] = static_cast<std::uint8_t>(std::clamp(std::clamp(alpha[i], 0.0f, 1.0f) * 255.0f + 0.5f, 0.0f, 255.0f));
  }
  std::vector<float> height = outer ? fx_distance_from(q, w, h, fx_seed_outside) : fx_distance_from(q, w, h, fx_seed_inside);
  const float s = std::max(b.size, 0.5f);
  for (float& d : height) {
    const float t = std::clamp((d - 0.5f) / s, 0.0f, 1.0f);
    const float hv = (3 - 2 * t) * t * t;
    d = outer ? 1 - hv : hv;
  }
  if (b.soften >= 0.5f) gaussian_blur_coverage(height, w, h, b.soften * kFxSigmaPerSize);
  const float theta = b.angle * kFxRadiansPerDegree;
  const float phi = std::clamp(b.altitude * kFxRadiansPerDegree, 0.0f, 1.5707964f);
  const float m = b.direction ? 1.0f : -1.0f;
  const float lx = m * std::cos(phi) * std::cos(theta), ly = -m * std::cos(phi) * std::sin(theta);
  const float sin_phi = std::sin(phi);
  const float u = s * std::max(b.depth, 0.0f);
  std::vector<float> shadows(n), highlights(n);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint32_t ym = y == 0 ? 0 : y - 1, yp = std::min(y + 1, h - 1);
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t xm = x == 0 ? 0 : x - 1, xp = std::min(x + 1, w - 1);
      const float gx = (height[std::size_t{y} * w + xp] - height[std::size_t{y} * w + xm]) * 0.5f * u;
      const float gy = (height[std::size_t{yp} * w + x] - height[std::size_t{ym} * w + x]) * 0.5f * u;
      // n.l with the normal (-gx, -gy, 1) normalised; the light's y points up.
      const float nl = (-gx * lx - gy * ly + sin_phi) / std::sqrt(gx * gx + gy * gy + 1);
      const std::size_t i = std::size_t{y} * w + x;
      const float wgt = outer ? 1 - alpha[i] : alpha[i];
      highlights[i] = std::clamp((nl - sin_phi) / std::max(1 - sin_phi, 0.001f), 0.0f, 1.0f) * wgt;
      shadows[i] = std::clamp((sin_phi - nl) / std::max(sin_phi, 0.001f), 0.0f, 1.0f) * wgt;
    }
  }
  return {std::move(shadows), std::move(highlights)};
}

}  // namespace

void squared_distance_transform(std::span<float> grid, std::uint32_t width, std::uint32_t height) {
  const std::size_t w = width, h = height;
  if (w == 0 || h == 0 || grid.size() < w * h) return;
  const bool spread = fx_spread_grid(w * h);
  for_rows(spread, w, kFxRowChunk, [&](std::size_t begin, std::size_t end) {
    std::vector<double> f(h), d(h), z;
    std::vector<std::size_t> v;
    for (std::size_t x = begin; x < end; ++x) {
      for (std::size_t y = 0; y < h; ++y) f[y] = grid[y * w + x];
      fx_edt_line(f.data(), d.data(), h, v, z);
      for (std::size_t y = 0; y < h; ++y) grid[y * w + x] = static_cast<float>(d[y]);
    }
  });
  for_rows(spread, h, kFxRowChunk, [&](std::size_t begin, std::size_t end) {
    std::vector<double> f(w), d(w), z;
    std::vector<std::size_t> v;
    for (std::size_t y = begin; y < end; ++y) {
      float* row = grid.data() + y * w;
      for (std::size_t x = 0; x < w; ++x) f[x] = row[x];
      fx_edt_line(f.data(), d.data(), w, v, z);
      for (std::size_t x = 0; x < w; ++x) row[x] = static_cast<float>(d[x]);
    }
  });
}

void gaussian_blur_coverage(std::span<float> grid, std::uint32_t width, std::uint32_t height, float sigma) {
  const std::size_t w = width, h = height;
  if (!(sigma >= 0.5f) || !std::isfinite(sigma) || w == 0 || h == 0 || grid.size() < w * h) return;
  const auto radius = static_cast<std::ptrdiff_t>(std::ceil(3.0f * sigma));
  std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
  float sum = 0;
  for (std::ptrdiff_t k = -radius; k <= radius; ++k) {
    const float x = static_cast<float>(k);
    kernel[static_cast<std::size_t>(k + radius)] = std::exp(-(x * x) / (2 * sigma * sigma));
    sum += kernel[static_cast<std::size_t>(k + radius)];
  }
  for (float& k : kernel) k /= sum;
  const bool spread = fx_spread_grid(w * h);
  const auto sw = static_cast<std::ptrdiff_t>(w), sh = static_cast<std::ptrdiff_t>(h);
  // Horizontal pass into a copy, vertical pass from the copy back into the
  // grid; edge cells are repeated beyond the grid, as in the other filters.
  std::vector<float> tmp(w * h);
  for_rows(spread, h, kFxRowChunk, [&](std::size_t begin, std::size_t end) {
    for (std::size_t y = begin; y < end; ++y) {
      const float* src = grid.data() + y * w;
      float* dst = tmp.data() + y * w;
      for (std::ptrdiff_t x = 0; x < sw; ++x) {
        float acc = 0;
        for (std::ptrdiff_t k = -radius; k <= radius; ++k) {
          acc += kernel[static_cast<std::size_t>(k + radius)] * src[std::clamp<std::ptrdiff_t>(x + k, 0, sw - 1)];
        }
        dst[x] = acc;
      }
    }
  });
  for_rows(spread, h, kFxRowChunk, [&](std::size_t begin, std::size_t end) {
    for (std::size_t y = begin; y < end; ++y) {
      const auto sy = static_cast<std::ptrdiff_t>(y);
      float* dst = grid.data() + y * w;
      std::fill(dst, dst + w, 0.0f);
      for (std::ptrdiff_t k = -radius; k <= radius; ++k) {
        const float wk = kernel[static_cast<std::size_t>(k + radius)];
        const float* src = tmp.data() + static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(sy + k, 0, sh - 1)) * w;
        for (std::size_t x = 0; x < w; ++x) dst[x] += wk * src[x];
      }
    }
  });
}

std::vector<float> shift_coverage(std::span<const float> coverage, std::uint32_t width, std::uint32_t height,
                                  std::int32_t dx, std::int32_t dy) {
  std::vector<float> out(coverage.begin(), coverage.end());
  if (dx == 0 && dy == 0) return out;
  std::fill(out.begin(), out.end(), 0.0f);
  const auto w = static_cast<std::int64_t>(width), h = static_cast<std::int64_t>(height);
  for (std::int64_t y = 0; y < h; ++y) {
    const std::int64_t sy = y - dy;
    if (sy < 0 || sy >= h) continue;
    for (std::int64_t x = 0; x < w; ++x) {
      const std::int64_t sx = x - dx;
      if (sx < 0 || sx >= w) continue;
      out[static_cast<std::size_t>(y * w + x)] = coverage[static_cast<std::size_t>(sy * w + sx)];
    }
  }
  return out;
}

void spread_and_blur_coverage(std::span<float> coverage, std::uint32_t width, std::uint32_t height, float spread,
                              float size) {
  const float c = std::max(std::clamp(spread, 0.0f, 1.0f) * size, 0.0f);
  if (c >= 0.5f) {
    std::vector<std::uint8_t> q(coverage.size());
    for (std::size_t i = 0; i < q.size(); ++i) {
      q[i] = static_cast<std::uint8_t>(std::clamp(coverage[i] * 255.0f, 0.0f, 255.0f));
    }
    const std::vector<float> d = fx_distance_from(q, width, height, fx_seed_outside);
    for (std::size_t i = 0; i < q.size(); ++i) coverage[i] = std::clamp(c + 0.5f - d[i], 0.0f, 1.0f);
  }
  gaussian_blur_coverage(coverage, width, height, std::max(size * kFxSigmaPerSize, 0.0f));
}

EffectOffset shadow_offset(float angle, float distance) {
  // The trigonometry runs in double on the float radians so that whole
  // offsets such as (3, 4) at 120 degrees are not lost to a float cosine
  // landing just under a half.
  const double theta = static_cast<double>(angle * kFxRadiansPerDegree);
  auto to_int = [](double v) -> std::int32_t {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
  };
  return {to_int(-std::cos(theta) * distance), to_int(std::sin(theta) * distance)};
}

Result<std::vector<GeneratedEffectLayer>> rasterize_layer_effects_to_layers(std::span<const std::uint8_t> pixels,
                                                                           std::uint32_t width, std::uint32_t height,
                                                                           const dm::LayerEffects& fx,
                                                                           bool keep_empty) {
  const std::uint64_t n = std::uint64_t{width} * height;
  if (n >= (std::uint64_t{1} << 62)) return make_error(ErrorCode::limit, "the layer-effects RGBA size overflowed");
  if (n == 0 || pixels.size() != n * 4) {
    return make_error(ErrorCode::invalid, "the layer-effects source has " + std::to_string(pixels.size()) +
                                              " bytes; expected " + std::to_string(n * 4));
  }
  std::vector<GeneratedEffectLayer> out;
  if (effect_slot_count(fx) == 0) return out;
  if (auto budget = dm::check_layer_effects_memory(width, height, fx); !budget) return budget.error();

  std::vector<std::uint8_t> alpha_bytes(n);
  std::vector<float> alpha(n);
  for (std::size_t i = 0; i < n; ++i) {
    alpha_bytes[i] = pixels[i * 4 + 3];
    alpha[i] = static_cast<float>(alpha_bytes[i]) / 255.0f;
  }

  // Strokes first: the outside and centre ones knock the drop shadows out.
  std::vector<std::vector<float>> strokes;
  if (!fx.strokes.empty()) {
    const std::vector<float> d_out = fx_distance_from(alpha_bytes, width, height, fx_seed_outside);
    const std::vector<float> d_in = fx_distance_from(alpha_bytes, width, height, fx_seed_inside);
    for (const auto& st : fx.strokes) {
      const float wgt = std::max(st.size, 0.0f);
      float outer = wgt, inner = 0;
      if (st.position == dm::kStrokeInside) {
        outer = 0;
        inner = wgt;
      } else if (st.position == dm::kStrokeCenter) {
        outer = inner = wgt / 2;
      }
      std::vector<float> cov(n);
      for (std::size_t i = 0; i < n; ++i) {
        const float s = d_out[i] - d_in[i];
        const float a = std::clamp(outer + 1 - s, 0.0f, 1.0f), b = std::clamp(s + inner + 1, 0.0f, 1.0f);
        cov[i] = std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
      }
      strokes.push_back(std::move(cov));
    }
  }
  std::vector<float> knock_out = alpha;
  for (std::size_t k = 0; k < fx.strokes.size(); ++k) {
    if (fx.strokes[k].position == dm::kStrokeInside) continue;
    for (std::size_t i = 0; i < n; ++i) knock_out[i] = std::max(knock_out[i], strokes[k][i]);
  }

  for (const auto& s : fx.drop_shadows) {
    const EffectOffset off = shadow_offset(s.angle, s.distance);
    std::vector<float> cov = shift_coverage(alpha, width, height, off.dx, off.dy);
    spread_and_blur_coverage(cov, width, height, s.spread, s.size);
    for (std::size_t i = 0; i < n; ++i) cov[i] *= 1 - knock_out[i];
    out.push_back(fx_make_layer(cov, s.color, s.blend_mode, s.opacity, "Drop Shadow", false, true));
  }
  if (fx.outer_glow) {
    std::vector<float> cov = alpha;
    spread_and_blur_coverage(cov, width, height, fx.outer_glow->spread, fx.outer_glow->size);
    out.push_back(fx_make_layer(cov, fx.outer_glow->color, fx.outer_glow->blend_mode, fx.outer_glow->opacity,
                                "Outer Glow", false, true));
  }
  const std::optional<FxBounds> content =
      fx.gradient_overlays.empty() ? std::nullopt : fx_content_bounds(alpha_bytes, width, height);
  for (const auto& p : fx.pattern_overlays) {
    std::vector<std::uint8_t> fill(n * 4, 0);
    render_pattern_fill(fill, width, height, PatternFillSettings{p.pixels, p.scale, p.offset_x, p.offset_y, p.width, p.height});
    out.push_back(fx_fill_layer(std::move(fill), p.blend_mode, p.opacity, "Pattern Fill"));
  }
  for (const auto& g : fx.gradient_overlays) {
    out.push_back(fx_fill_layer(fx_render_gradient(g, content, width, height), g.blend_mode, g.opacity, "Gradient Fill"));
  }
  std::vector<float> outside;
  if (!fx.inner_shadows.empty() || !fx.inner_glows.empty()) {
    outside.resize(n);
    for (std::size_t i = 0; i < n; ++i) outside[i] = 1 - alpha[i];
  }
  for (const auto& s : fx.inner_shadows) {
    const EffectOffset off = shadow_offset(s.angle, s.distance);
    std::vector<float> cov = shift_coverage(outside, width, height, off.dx, off.dy);
    spread_and_blur_coverage(cov, width, height, s.spread, s.size);
    out.push_back(fx_make_layer(cov, s.color, s.blend_mode, s.opacity, "Inner Shadow", true, false));
  }
  for (const auto& c : fx.color_overlays) {
    out.push_back(fx_make_layer(std::vector<float>(n, 1.0f), c.color, c.blend_mode, c.opacity, "Color Fill", true, false));
  }
  for (const auto& g : fx.inner_glows) {
    std::vector<float> cov = g.source == dm::kGlowSourceCenter ? alpha : outside;
    spread_and_blur_coverage(cov, width, height, g.choke, g.size);
    out.push_back(fx_make_layer(cov, g.color, g.blend_mode, g.opacity, "Inner Glow", true, false));
  }
  for (std::size_t k = 0; k < fx.strokes.size(); ++k) {
    const auto& st = fx.strokes[k];
    out.push_back(fx_make_layer(strokes[k], st.color, st.blend_mode, st.opacity, "Stroke",
                                st.position == dm::kStrokeInside, false));
  }
  if (fx.bevel) {
    const auto& b = *fx.bevel;
    auto [shadows, highlights] = fx_shade_bevel(alpha, width, height, b);
    const bool clip = b.style == dm::kBevelInner;
    out.push_back(fx_make_layer(shadows, b.shadow_color, b.shadow_blend_mode, b.shadow_opacity, "Bevel Shadows", clip, false));
    out.push_back(fx_make_layer(highlights, b.highlight_color, b.highlight_blend_mode, b.highlight_opacity,
                                "Bevel Highlights", clip, false));
  }

  if (!keep_empty) {
    std::erase_if(out, [](const GeneratedEffectLayer& l) {
      for (std::size_t i = 3; i < l.pixels.size(); i += 4) {
        if (l.pixels[i] != 0) return false;
      }
      return true;
    });
  }
  std::map<std::string, int> seen;
  for (auto& l : out) {
    const int k = ++seen[l.name];
    if (k >= 2) l.name += " " + std::to_string(k);
  }
  return out;
}

}  // namespace tamsel::paint
