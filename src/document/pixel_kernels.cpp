#include "document/pixel_kernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/parallel.h"
#include "document/adjustment_color.h"
#include "document/adjustment_compile.h"
#include "document/srgb_profile.h"

namespace tamsel::document {
namespace {

constexpr std::size_t kPixelChunk = 8192;

// The common frame: check the mask, pick serial or pool, skip pixels whose mask
// byte is 0 and hand the others to fn(pixel pointer, mask byte, pixel index).
template <class Fn>
bool for_each_pixel(std::span<std::uint8_t> pixels, MaskView mask, Fn&& fn) {
  const std::size_t count = pixels.size() / 4;
  if (mask && mask->size() < count) return false;
  const std::uint8_t* m = mask ? mask->data() : nullptr;
  std::uint8_t* base = pixels.data();
  const bool spread = pool_should_spread(pixels.size(), kPixelKernelSpreadBytes);
  for_rows(spread, count, kPixelChunk, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      const std::uint8_t cov = m ? m[i] : 255;
      if (cov == 0) continue;
      fn(base + 4 * i, cov, i);
    }
  });
  return true;
}

bool apply_single_table(std::span<std::uint8_t> pixels, MaskView mask, const std::array<std::uint8_t, 256>& t) {
  return for_each_pixel(pixels, mask, [&](std::uint8_t* px, std::uint8_t m, std::size_t) {
    for (int c = 0; c < 3; ++c) px[c] = mask_mix(t[px[c]], px[c], m);
  });
}

void store_rgb_masked(std::uint8_t* px, std::uint32_t rgb, std::uint8_t m) {
  px[0] = mask_mix(static_cast<std::uint8_t>(rgb), px[0], m);
  px[1] = mask_mix(static_cast<std::uint8_t>(rgb >> 8), px[1], m);
  px[2] = mask_mix(static_cast<std::uint8_t>(rgb >> 16), px[2], m);
}

// Hue (0..1) and saturation of an RGB colour given as fractions.
void rgb_to_hs(float r, float g, float b, float& h, float& s, float& l) {
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float d = mx - mn;
  l = (mx + mn) / 2;
  if (d < 0.000001f) {
    h = 0;
    s = 0;
    return;
  }
  s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
  float h6;
  if (mx == r) {
    h6 = std::fmod((g - b) / d, 6.0f);
    if (h6 < 0) h6 += 6;
  } else if (mx == g) {
    h6 = (b - r) / d + 2;
  } else {
    h6 = (r - g) / d + 4;
  }
  h = h6 / 6;
}

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

std::uint32_t hsl_to_rgb(float hue, float s, float l) {
  auto pack = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
  };
  if (s <= 0.000001f) {
    const std::uint8_t v = unit_to_byte(l);
    return pack(v, v, v);
  }
  const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
  const float p = 2 * l - q;
  auto channel = [&](float t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    float v;
    if (t < 1.0f / 6) {
      v = p + (q - p) * 6 * t;
    } else if (t < 0.5f) {
      v = q;
    } else if (t < 2.0f / 3) {
      v = p + (q - p) * (2.0f / 3 - t) * 6;
    } else {
      v = p;
    }
    return unit_to_byte(v);
  };
  return pack(channel(hue + 1.0f / 3), channel(hue), channel(hue - 1.0f / 3));
}

void blend_pixel_with_coverage(std::uint8_t* px, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                               std::uint8_t a, std::uint8_t m) {
  if (m == 255) {
    px[0] = r, px[1] = g, px[2] = b, px[3] = a;
    return;
  }
  const float t = m / 255.0f;
  const float ao = px[3] / 255.0f, an = a / 255.0f;
  const float o = ao + t * (an - ao);
  const std::uint8_t nv[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    if (o > 0) px[c] = unit_to_byte(((1 - t) * ao * (px[c] / 255.0f) + t * an * (nv[c] / 255.0f)) / o);
  }
  px[3] = unit_to_byte(o);
}

void unpremultiply_srgb_pixel(std::uint8_t* px) {
  const std::uint8_t A = px[3];
  if (A == 0 || A == 255) return;
  const float a = A / 255.0f;
  for (int c = 0; c < 3; ++c) {
    const float lin = std::min(srgb_decode(px[c] / 255.0f) / a, 1.0f);
    px[c] = unit_to_byte(srgb_encode(lin));
  }
}

bool apply_channel_luts(std::span<std::uint8_t> pixels, MaskView mask, std::span<const std::uint8_t, 768> t) {
  return for_each_pixel(pixels, mask, [&](std::uint8_t* px, std::uint8_t m, std::size_t) {
    px[0] = mask_mix(t[px[0]], px[0], m);
    px[1] = mask_mix(t[256 + px[1]], px[1], m);
    px[2] = mask_mix(t[512 + px[2]], px[2], m);
  });
}

bool invert_pixels(std::span<std::uint8_t> pixels, MaskView mask) {
  return for_each_pixel(pixels, mask, [](std::uint8_t* px, std::uint8_t m, std::size_t) {
    for (int c = 0; c < 3; ++c) px[c] = mask_mix(static_cast<std::uint8_t>(255 - px[c]), px[c], m);
  });
}

bool threshold_pixels(std::span<std::uint8_t> pixels, MaskView mask, float level) {
  const float l = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
  const unsigned L = static_cast<unsigned>(l * 255.0f + 0.5f);
  return for_each_pixel(pixels, mask, [L](std::uint8_t* px, std::uint8_t m, std::size_t) {
    const unsigned y = (299u * px[0] + 587u * px[1] + 114u * px[2]) / 1000u;
    const std::uint8_t v = y < L ? 0 : 255;
    for (int c = 0; c < 3; ++c) px[c] = mask_mix(v, px[c], m);
  });
}

bool posterize_pixels(std::span<std::uint8_t> pixels, MaskView mask, std::uint32_t tones) {
  const std::uint32_t n = std::clamp<std::uint32_t>(tones < 3 ? 2 : tones, 2, 256);
  std::array<std::uint8_t, 256> t{};
  for (std::uint32_t v = 0; v < 256; ++v)
    t[v] = static_cast<std::uint8_t>(std::min(n - 1, (v * n) >> 8) * 255 / (n - 1));
  return apply_single_table(pixels, mask, t);
}

bool brightness_contrast_pixels(std::span<std::uint8_t> pixels, MaskView mask, float brightness, float contrast) {
  const float b = std::clamp(finite_or(brightness, 0), -1.0f, 1.0f);
  const float c = std::clamp(finite_or(contrast, 0), -1.0f, 1.0f);
  const float offset = 127.5f * b;
  const float factor = c >= 0 ? 1.0f / (1.0f - 0.99f * c) : 1.0f + c;
  std::array<std::uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v)
    t[v] = unit_to_byte(((static_cast<float>(v) - 127.5f) * factor + 127.5f + offset) / 255.0f);
  return apply_single_table(pixels, mask, t);
}

bool color_balance_pixels(std::span<std::uint8_t> pixels, MaskView mask, const ColorBalanceParams& params) {
  const auto f = build_color_balance_tables(params);
  std::array<std::uint8_t, 768> t{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) t[c * 256 + i] = unit_to_byte(f[c][i]);
  if (!params.preserve_luminosity) return apply_channel_luts(pixels, mask, t);
  return for_each_pixel(pixels, mask, [&](std::uint8_t* px, std::uint8_t m, std::size_t) {
    const float r = t[px[0]] / 255.0f, g = t[256 + px[1]] / 255.0f, b = t[512 + px[2]] / 255.0f;
    float h, s, l_mapped;
    rgb_to_hs(r, g, b, h, s, l_mapped);
    const float l = (std::max({px[0], px[1], px[2]}) + std::min({px[0], px[1], px[2]})) / 255.0f / 2;
    store_rgb_masked(px, hsl_to_rgb(h, s, l), m);
  });
}

bool gradient_map_pixels(std::span<std::uint8_t> pixels, MaskView mask, std::span<const std::uint8_t, 768> table) {
  const auto& lin = srgb_decode_table();
  return for_each_pixel(pixels, mask, [&](std::uint8_t* px, std::uint8_t m, std::size_t) {
    const float y = 0.2126f * lin[px[0]] + 0.7152f * lin[px[1]] + 0.0722f * lin[px[2]];
    const std::size_t idx = unit_to_byte(srgb_encode(y));
    for (int c = 0; c < 3; ++c) px[c] = mask_mix(table[idx * 3 + c], px[c], m);
  });
}

bool hue_saturation_pixels(std::span<std::uint8_t> pixels, MaskView mask, float hue_degrees, float saturation,
                           float lightness) {
  // Reduced to one turn so that hues differing by whole turns give equal bytes.
  float shift = std::fmod(finite_or(hue_degrees, 0) / 360.0f, 1.0f);
  if (shift < 0) shift += 1;
  const float sat = finite_or(saturation, 0);
  const float light = finite_or(lightness, 0);
  return for_each_pixel(pixels, mask, [&](std::uint8_t* px, std::uint8_t m, std::size_t) {
    float h, s, l;
    rgb_to_hs(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, h, s, l);
    float nh = std::fmod(h + shift, 1.0f);
    if (nh < 0) nh += 1;
    const float ns = std::clamp((sat + 1) * s, 0.0f, 1.0f);
    const float nl = std::clamp(light >= 0 ? l + (1 - l) * light : l * (light + 1), 0.0f, 1.0f);
    store_rgb_masked(px, hsl_to_rgb(nh, ns, nl), m);
  });
}

bool color_to_alpha_pixels(std::span<std::uint8_t> pixels, MaskView mask, float transparency, float opacity,
                           Rgb8 key) {
  const float lo = std::clamp(finite_or(transparency, 0), 0.0f, 1.0f);
  const float hi = std::clamp(finite_or(opacity, 1), 0.0f, 1.0f);
  const float k[3] = {key.r / 255.0f, key.g / 255.0f, key.b / 255.0f};
  return for_each_pixel(pixels, mask, [&](std::uint8_t* px, std::uint8_t m, std::size_t) {
    float x[3], t = 0;
    for (int c = 0; c < 3; ++c) {
      x[c] = px[c] / 255.0f;
      float d = 0;
      if (k[c] < x[c]) {
        d = (x[c] - k[c]) / (1 - k[c]);
      } else if (k[c] > x[c]) {
        d = (k[c] - x[c]) / k[c];
      }
      t = std::max(t, d);
    }
    float a;
    if (t <= lo) {
      a = 0;
    } else if (t >= hi) {
      a = 1;
    } else {
      a = (t - lo) / (hi - lo);
    }
    if (a <= 0) {
      blend_pixel_with_coverage(px, px[0], px[1], px[2], 0, m);
      return;
    }
    std::uint8_t out[3];
    for (int c = 0; c < 3; ++c) out[c] = unit_to_byte(std::clamp((x[c] - k[c]) / a + k[c], 0.0f, 1.0f));
    blend_pixel_with_coverage(px, out[0], out[1], out[2], unit_to_byte(px[3] / 255.0f * a), m);
  });
}

bool halftone_pixels(std::span<std::uint8_t> pixels, MaskView mask, const HalftoneParams& p) {
  if (p.width == 0) return true;
  const float res = std::isnormal(p.resolution) && p.resolution > 0 ? p.resolution : 96.0f;
  const float freq = std::isnan(p.frequency) ? 5.0f : std::clamp(p.frequency, 5.0f, 400.0f);
  const float cell = std::clamp(res / freq, 2.0f, 512.0f);
  const float gain = std::isnan(p.dot_gain) ? 1.0f : std::clamp(p.dot_gain, 0.1f, 3.0f);
  const float angle = std::isfinite(p.angle) ? p.angle * std::numbers::pi_v<float> / 180.0f : 0.0f;
  const float ca = std::cos(angle), sa = std::sin(angle);
  const float aa = std::min(1.0f / cell, 0.25f);
  const std::uint64_t row0 = p.first_row;
  return for_each_pixel(pixels, mask, [&](std::uint8_t* px, std::uint8_t m, std::size_t i) {
    const float x = static_cast<float>(i % p.width);
    const float y = static_cast<float>(row0 + i / p.width);
    const float u = (x * ca + y * sa) / cell, v = (y * ca - x * sa) / cell;
    const float du = u - std::floor(u) - 0.5f, dv = v - std::floor(v) - 0.5f;
    const float C = std::clamp((1 - (299.0f * px[0] + 587.0f * px[1] + 114.0f * px[2]) / 255000.0f) * gain, 0.0f, 1.0f);
    float radius, dist;
    if (p.shape == 0) {
      radius = std::sqrt(C / std::numbers::pi_v<float>);
      dist = std::sqrt(du * du + dv * dv);
    } else if (p.shape == 1) {
      radius = std::sqrt(C) * 0.5f;
      dist = std::max(std::abs(du), std::abs(dv));
    } else {
      radius = C * 0.5f;
      dist = std::abs(dv);
    }
    const float e = radius <= 0 ? 0.0f : std::clamp(1 - (dist - radius) / aa, 0.0f, 1.0f);
    const std::uint8_t grey = unit_to_byte(1 - e);
    for (int c = 0; c < 3; ++c) px[c] = mask_mix(grey, px[c], m);
  });
}

const std::array<std::uint8_t, 65536>& linear_light_unscale_table() {
  static const std::array<std::uint8_t, 65536> table = [] {
    std::array<std::uint8_t, 65536> t{};
    for (unsigned c = 0; c < 256; ++c) {
      for (unsigned a = 0; a < 256; ++a) {
        std::uint8_t px[4] = {static_cast<std::uint8_t>(c), 0, 0, static_cast<std::uint8_t>(a)};
        unpremultiply_srgb_pixel(px);
        t[c * 256 + a] = px[0];
      }
    }
    return t;
  }();
  return table;
}

void unpremultiply_srgb_pixels(std::span<std::uint8_t> pixels) {
  // The result depends only on (colour, alpha), so the table gives the
  // formula's bytes without three power functions per pixel.
  const auto& t = linear_light_unscale_table();
  (void)for_each_pixel(pixels, std::nullopt, [&t](std::uint8_t* px, std::uint8_t, std::size_t) {
    const std::size_t a = px[3];
    px[0] = t[px[0] * 256u + a];
    px[1] = t[px[1] * 256u + a];
    px[2] = t[px[2] * 256u + a];
  });
}

std::array<std::uint8_t, 768> gradient_map_table(const GradientMapStops& stops) {
  std::array<std::uint8_t, 768> t{};
  for (int i = 0; i < 256; ++i) {
    const Rgb8 c = sample_gradient_map_stops(stops, static_cast<float>(i) / 255.0f);
    t[i * 3] = c.r, t[i * 3 + 1] = c.g, t[i * 3 + 2] = c.b;
  }
  return t;
}

}  // namespace tamsel::document
