#include "document/filter_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/parallel.h"
#include "document/adjustment_color.h"

namespace tamsel::document {
namespace {

using Planes4 = std::array<std::vector<float>, 4>;

std::uint64_t pixel_count(std::uint32_t w, std::uint32_t h) { return std::uint64_t(w) * h; }

enum class Check { run, nothing, refuse };

Check check_image(std::span<const std::uint8_t> image, std::uint32_t w, std::uint32_t h, MaskView mask) {
  if (w == 0 || h == 0) return Check::nothing;
  const std::uint64_t n = pixel_count(w, h);
  if (n > kFilterMaxPixels) return Check::refuse;
  if (image.size() / 4 < n) return Check::refuse;
  if (mask && mask->size() < n) return Check::refuse;
  return Check::run;
}

bool spread_for(std::uint32_t w, std::uint32_t h) { return pool_should_spread(pixel_count(w, h), kFilterSpreadPixels); }

// Runs fn(y) for every row, spread over the pool when the image is large.
template <class Fn>
void each_row(std::uint32_t w, std::uint32_t h, Fn&& fn) {
  const std::size_t chunk = std::max<std::size_t>(1, 8192 / std::max<std::uint32_t>(w, 1));
  for_rows(spread_for(w, h), h, chunk, [&](std::size_t b, std::size_t e) {
    for (std::size_t y = b; y < e; ++y) fn(static_cast<std::uint32_t>(y));
  });
}

std::uint8_t mask_at(MaskView mask, std::size_t i) { return mask ? (*mask)[i] : 255; }

inline std::size_t clampi(std::int64_t v, std::uint32_t n) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, std::int64_t(n) - 1));
}

// Un-premultiplies a blurred float value and writes it with the coverage rule.
void write_premultiplied_float(std::uint8_t* px, float r, float g, float b, float a, std::uint8_t m) {
  if (a > 0.000001f) {
    blend_pixel_with_coverage(px, unit_to_byte(std::clamp(r / a, 0.0f, 1.0f)), unit_to_byte(std::clamp(g / a, 0.0f, 1.0f)),
                              unit_to_byte(std::clamp(b / a, 0.0f, 1.0f)), unit_to_byte(a), m);
  } else {
    blend_pixel_with_coverage(px, 0, 0, 0, 0, m);
  }
}

// Writes filtered premultiplied byte planes back, un-premultiplied in integers.
void write_back_byte_planes(std::span<std::uint8_t> image, std::uint32_t w, std::uint32_t h, MaskView mask,
                            const BytePlanes& p) {
  each_row(w, h, [&](std::uint32_t y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const std::uint8_t m = mask_at(mask, i);
      if (m == 0) continue;
      const unsigned A = p[3][i];
      std::uint8_t c[3] = {0, 0, 0};
      if (A != 0)
        for (int k = 0; k < 3; ++k) c[k] = static_cast<std::uint8_t>(std::min(255u, (p[k][i] * 255u + A / 2) / A));
      blend_pixel_with_coverage(image.data() + 4 * i, c[0], c[1], c[2], static_cast<std::uint8_t>(A), m);
    }
  });
}

Planes4 float_planes(std::span<const std::uint8_t> image, std::uint32_t w, std::uint32_t h) {
  const std::size_t n = pixel_count(w, h);
  Planes4 p;
  for (auto& plane : p) plane.assign(n, 0.0f);
  each_row(w, h, [&](std::uint32_t y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const std::uint8_t* px = image.data() + 4 * i;
      const float a = px[3] / 255.0f;
      p[0][i] = px[0] / 255.0f * a;
      p[1][i] = px[1] / 255.0f * a;
      p[2][i] = px[2] / 255.0f * a;
      p[3][i] = a;
    }
  });
  return p;
}

void blur_plane_with(std::vector<float>& plane, std::vector<float>& scratch, std::uint32_t w, std::uint32_t h,
                     std::span<const float> kernel, std::uint32_t r) {
  convolve_rows(plane, scratch, w, h, kernel, r);
  convolve_columns(scratch, plane, w, h, kernel, r);
}

bool all_equal(const BytePlane& p) {
  return std::adjacent_find(p.begin(), p.end(), std::not_equal_to<>()) == p.end();
}

float bilinear(const float* plane, std::uint32_t sw, std::uint32_t sh, float sx, float sy) {
  const float fx0 = std::floor(sx), fy0 = std::floor(sy);
  const float fx = std::clamp(sx - fx0, 0.0f, 1.0f), fy = std::clamp(sy - fy0, 0.0f, 1.0f);
  const auto ix = static_cast<std::int64_t>(fx0), iy = static_cast<std::int64_t>(fy0);
  const std::size_t x0 = clampi(ix, sw), x1 = clampi(ix + 1, sw);
  const std::size_t y0 = clampi(iy, sh), y1 = clampi(iy + 1, sh);
  const float top = plane[y0 * sw + x0] + (plane[y0 * sw + x1] - plane[y0 * sw + x0]) * fx;
  const float bot = plane[y1 * sw + x0] + (plane[y1 * sw + x1] - plane[y1 * sw + x0]) * fx;
  return top + (bot - top) * fy;
}

}  // namespace

std::vector<KernelTap> sparse_kernel_taps(const SparseKernel& k) {
  std::vector<KernelTap> taps;
  const std::uint64_t cells = pixel_count(k.width, k.height);
  if (k.weights.size() < cells) return taps;
  for (std::uint32_t row = 0; row < k.height; ++row)
    for (std::uint32_t col = 0; col < k.width; ++col) {
      const float w = k.weights[std::size_t(row) * k.width + col];
      if (w != 0.0f || std::isnan(w))
        taps.push_back({std::int32_t(row) - std::int32_t(k.height / 2), std::int32_t(col) - std::int32_t(k.width / 2), w});
    }
  return taps;
}

std::uint32_t gaussian_radius(float sigma) {
  const float r = std::ceil(3.0f * sigma);
  if (!(r >= 1.0f)) return 1;
  if (r >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(r);
}

std::vector<float> gaussian_kernel(float sigma) {
  const std::uint32_t r = gaussian_radius(sigma);
  std::vector<float> k(2 * std::size_t(r) + 1);
  float sum = 0;
  for (std::size_t i = 0; i < k.size(); ++i) {
    const float d = static_cast<float>(static_cast<std::int64_t>(i) - r);
    k[i] = std::exp(-(d * d) / (2 * sigma * sigma));
    sum += k[i];
  }
  for (float& v : k) v /= sum;
  return k;
}

void convolve_rows(std::span<const float> src, std::span<float> dst, std::uint32_t w, std::uint32_t h,
                   std::span<const float> kernel, std::uint32_t r) {
  if (src.size() < pixel_count(w, h) || dst.size() < pixel_count(w, h) || kernel.size() < 2 * std::size_t(r) + 1) return;
  each_row(w, h, [&](std::uint32_t y) {
    const float* s = src.data() + std::size_t(y) * w;
    float* d = dst.data() + std::size_t(y) * w;
    for (std::uint32_t x = 0; x < w; ++x) {
      float acc = 0;
      const std::int64_t start = std::int64_t(x) - r;
      // Interior samples need no clamping.
      if (start >= 0 && start + 2 * std::int64_t(r) < std::int64_t(w)) {
        const float* p = s + start;
        for (std::size_t j = 0; j <= 2 * std::size_t(r); ++j) acc += kernel[j] * p[j];
      } else {
        for (std::size_t j = 0; j <= 2 * std::size_t(r); ++j) acc += kernel[j] * s[clampi(start + std::int64_t(j), w)];
      }
      d[x] = acc;
    }
  });
}

void convolve_columns(std::span<const float> src, std::span<float> dst, std::uint32_t w, std::uint32_t h,
                      std::span<const float> kernel, std::uint32_t r) {
  if (src.size() < pixel_count(w, h) || dst.size() < pixel_count(w, h) || kernel.size() < 2 * std::size_t(r) + 1) return;
  each_row(w, h, [&](std::uint32_t y) {
    float* d = dst.data() + std::size_t(y) * w;
    std::fill(d, d + w, 0.0f);
    // Taps outer, columns inner: rows are read whole, and each output sums its
    // taps in the same order as a per-sample loop would.
    for (std::size_t j = 0; j <= 2 * std::size_t(r); ++j) {
      const float* s = src.data() + clampi(std::int64_t(y) - r + std::int64_t(j), h) * w;
      const float k = kernel[j];
      for (std::uint32_t x = 0; x < w; ++x) d[x] += k * s[x];
    }
  });
}

void gaussian_blur_plane(std::span<float> plane, std::uint32_t w, std::uint32_t h, float sigma) {
  if (w == 0 || h == 0 || !(sigma >= 0.5f) || !(sigma <= kGaussianMaxSigma) || plane.size() != pixel_count(w, h)) return;
  const std::vector<float> k = gaussian_kernel(sigma);
  const std::uint32_t r = gaussian_radius(sigma);
  std::vector<float> scratch(plane.size());
  convolve_rows(plane, scratch, w, h, k, r);
  convolve_columns(scratch, plane, w, h, k, r);
}

bool gaussian_blur_rgba(std::span<std::uint8_t> image, std::uint32_t w, std::uint32_t h, MaskView mask, float sigma) {
  const Check c = check_image(image, w, h, mask);
  if (c != Check::run) return c == Check::nothing;
  if (std::isnan(sigma)) return true;
  sigma = std::max(sigma, 0.0f);
  if (sigma < 0.5f) return true;
  if (sigma > kGaussianMaxSigma) return false;
  const std::vector<float> k = gaussian_kernel(sigma);
  const std::uint32_t r = gaussian_radius(sigma);
  Planes4 p = float_planes(image, w, h);
  std::vector<float> scratch(pixel_count(w, h));
  for (auto& plane : p) blur_plane_with(plane, scratch, w, h, k, r);
  each_row(w, h, [&](std::uint32_t y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const std::uint8_t m = mask_at(mask, i);
      if (m == 0) continue;
      write_premultiplied_float(image.data() + 4 * i, p[0][i], p[1][i], p[2][i], p[3][i], m);
    }
  });
  return true;
}

bool gaussian_blur_rgba_scaled(std::span<std::uint8_t> image, std::uint32_t w, std::uint32_t h, MaskView mask,
                               float sigma) {
  const std::uint32_t longest = std::max(w, h);
  if (longest < 1281 || !(sigma >= 2.0f) || !std::isfinite(sigma)) return gaussian_blur_rgba(image, w, h, mask, sigma);
  const double capf = std::floor(std::sqrt(2.0 * double(sigma) * sigma + 1.0 / 6.0));
  const std::uint32_t cap = capf >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(capf);
  if (cap < 2) return gaussian_blur_rgba(image, w, h, mask, sigma);
  const Check c = check_image(image, w, h, mask);
  if (c != Check::run) return c == Check::nothing;
  const std::uint32_t F = std::min(cap, std::max<std::uint32_t>(2, (longest + 1279) / 1280));
  const std::uint32_t sw = (w + F - 1) / F, sh = (h + F - 1) / F;

  Planes4 small;
  for (auto& plane : small) plane.assign(pixel_count(sw, sh), 0.0f);
  each_row(sw, sh, [&](std::uint32_t cy) {
    const std::uint32_t y0 = cy * F, y1 = std::min(h, y0 + F);
    for (std::uint32_t cx = 0; cx < sw; ++cx) {
      const std::uint32_t x0 = cx * F, x1 = std::min(w, x0 + F);
      float acc[4] = {0, 0, 0, 0};
      for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x) {
          const std::uint8_t* px = image.data() + 4 * (std::size_t(y) * w + x);
          const float a = px[3] / 255.0f;
          acc[0] += px[0] / 255.0f * a;
          acc[1] += px[1] / 255.0f * a;
          acc[2] += px[2] / 255.0f * a;
          acc[3] += a;
        }
      const float n = static_cast<float>((y1 - y0) * (x1 - x0));
      if (n > 0)
        for (int k = 0; k < 4; ++k) small[k][std::size_t(cy) * sw + cx] = acc[k] / n;
    }
  });

  const float fF = static_cast<float>(F);
  const float s = std::max(std::sqrt(std::max(sigma * sigma - (3 * fF * fF - 1) / 12, 0.0f)) / fF, 0.5f);
  struct Cache {
    bool valid = false;
    float sigma = 0;
    std::vector<float> kernel;
  };
  thread_local Cache cache;
  if (!cache.valid || cache.sigma != s) {
    cache.kernel = gaussian_kernel(s);
    cache.sigma = s;
    cache.valid = true;
  }
  const std::vector<float> kernel = cache.kernel;
  const std::uint32_t r = gaussian_radius(s);
  std::vector<float> scratch(pixel_count(sw, sh));
  for (auto& plane : small) blur_plane_with(plane, scratch, sw, sh, kernel, r);

  each_row(w, h, [&](std::uint32_t y) {
    const float sy = (y + 0.5f) / fF - 0.5f;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const std::uint8_t m = mask_at(mask, i);
      if (m == 0) continue;
      const float sx = (x + 0.5f) / fF - 0.5f;
      write_premultiplied_float(image.data() + 4 * i, bilinear(small[0].data(), sw, sh, sx, sy),
                                bilinear(small[1].data(), sw, sh, sx, sy), bilinear(small[2].data(), sw, sh, sx, sy),
                                bilinear(small[3].data(), sw, sh, sx, sy), m);
    }
  });
  return true;
}

BytePlanes split_premultiplied_planes(std::span<const std::uint8_t> image, std::uint64_t pixels) {
  BytePlanes p;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(pixels, image.size() / 4));
  for (auto& plane : p) plane.resize(n);
  const bool spread = pool_should_spread(n, kFilterSpreadPixels);
  for_rows(spread, n, 16384, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      const std::uint8_t* px = image.data() + 4 * i;
      const unsigned A = px[3];
      for (int k = 0; k < 3; ++k) p[k][i] = static_cast<std::uint8_t>((px[k] * A + 127) / 255);
      p[3][i] = px[3];
    }
  });
  return p;
}

BytePlanes downsample_premultiplied_planes(std::span<const std::uint8_t> image, std::uint32_t w, std::uint32_t h,
                                           std::uint32_t sw, std::uint32_t sh, std::uint32_t F) {
  BytePlanes p;
  if (F == 0 || image.size() / 4 < pixel_count(w, h) || pixel_count(sw, sh) > kFilterMaxPixels) return p;
  for (auto& plane : p) plane.assign(pixel_count(sw, sh), 0);
  each_row(sw, sh, [&](std::uint32_t cy) {
    const std::uint64_t y0 = std::uint64_t(cy) * F, y1 = std::min<std::uint64_t>(h, y0 + F);
    for (std::uint32_t cx = 0; cx < sw; ++cx) {
      const std::uint64_t x0 = std::uint64_t(cx) * F, x1 = std::min<std::uint64_t>(w, x0 + F);
      std::uint64_t acc[4] = {0, 0, 0, 0};
      std::uint64_t n = 0;
      for (std::uint64_t y = y0; y < y1; ++y)
        for (std::uint64_t x = x0; x < x1; ++x) {
          const std::uint8_t* px = image.data() + 4 * (y * w + x);
          const unsigned A = px[3];
          for (int k = 0; k < 3; ++k) acc[k] += px[k] * A / 255;
          acc[3] += A;
          ++n;
        }
      if (n == 0) continue;
      for (int k = 0; k < 4; ++k) p[k][std::size_t(cy) * sw + cx] = static_cast<std::uint8_t>((acc[k] + n / 2) / n);
    }
  });
  return p;
}

bool upsample_planes_into_pixels(std::span<std::uint8_t> image, std::uint32_t w, std::uint32_t h, MaskView mask,
                                 const BytePlanes& planes, std::uint32_t sw, std::uint32_t sh, std::uint32_t F) {
  const Check c = check_image(image, w, h, mask);
  if (c != Check::run) return c == Check::nothing;
  if (F == 0 || sw == 0 || sh == 0) return false;
  for (const auto& plane : planes)
    if (plane.size() < pixel_count(sw, sh)) return false;
  Planes4 f;
  for (int k = 0; k < 4; ++k) {
    f[k].resize(planes[k].size());
    for (std::size_t i = 0; i < planes[k].size(); ++i) f[k][i] = planes[k][i] / 255.0f;
  }
  const float fF = static_cast<float>(F);
  each_row(w, h, [&](std::uint32_t y) {
    const float sy = (y + 0.5f) / fF - 0.5f;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const std::uint8_t m = mask_at(mask, i);
      if (m == 0) continue;
      const float sx = (x + 0.5f) / fF - 0.5f;
      write_premultiplied_float(image.data() + 4 * i, bilinear(f[0].data(), sw, sh, sx, sy),
                                bilinear(f[1].data(), sw, sh, sx, sy), bilinear(f[2].data(), sw, sh, sx, sy),
                                bilinear(f[3].data(), sw, sh, sx, sy), m);
    }
  });
  return true;
}

std::vector<std::uint32_t> disc_half_widths(std::uint32_t r) {
  std::vector<std::uint32_t> hw(std::size_t(r) + 1, 0);
  for (std::uint32_t i = 0; i < r; ++i) {
    const std::uint64_t v = std::uint64_t(r + i) * (r - i);
    auto s = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v)));
    while (s * s > v) --s;
    while ((s + 1) * (s + 1) <= v) ++s;
    hw[i] = static_cast<std::uint32_t>(s);
  }
  return hw;
}

std::uint64_t disc_pixel_count(std::span<const std::uint32_t> disc) {
  if (disc.empty()) return 0;
  std::uint64_t n = 2 * std::uint64_t(disc[0]) + 1;
  for (std::size_t i = 1; i < disc.size(); ++i) n += 2 * (2 * std::uint64_t(disc[i]) + 1);
  return n;
}

BytePlane rank_filter_plane(std::span<const std::uint8_t> plane, std::uint32_t w, std::uint32_t h, std::uint32_t radius,
                            std::uint64_t rank, std::span<const std::uint32_t> disc) {
  BytePlane out(plane.begin(), plane.end());
  if (w == 0 || h == 0 || plane.size() < pixel_count(w, h) || disc.size() != std::size_t(radius) + 1) return out;
  const std::int64_t r = radius;
  each_row(w, h, [&](std::uint32_t y) {
    std::array<std::uint32_t, 256> fine{};
    std::array<std::uint32_t, 16> coarse{};
    auto add = [&](std::uint8_t v) { ++fine[v], ++coarse[v >> 4]; };
    auto remove = [&](std::uint8_t v) { --fine[v], --coarse[v >> 4]; };
    for (std::int64_t dy = -r; dy <= r; ++dy) {
      const std::uint8_t* row = plane.data() + clampi(std::int64_t(y) + dy, h) * w;
      const std::int64_t hw = disc[static_cast<std::size_t>(std::abs(dy))];
      for (std::int64_t dx = -hw; dx <= hw; ++dx) add(row[clampi(dx, w)]);
    }
    std::uint8_t* dst = out.data() + std::size_t(y) * w;
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint64_t cum = 0;
      int v = 255;
      for (int c = 0; c < 16; ++c) {
        if (cum + coarse[c] > rank) {
          for (int f = c * 16; f < c * 16 + 16; ++f) {
            cum += fine[f];
            if (cum > rank) {
              v = f;
              break;
            }
          }
          break;
        }
        cum += coarse[c];
      }
      dst[x] = static_cast<std::uint8_t>(v);
      if (x + 1 == w) break;
      for (std::int64_t dy = -r; dy <= r; ++dy) {
        const std::uint8_t* row = plane.data() + clampi(std::int64_t(y) + dy, h) * w;
        const std::int64_t hw = disc[static_cast<std::size_t>(std::abs(dy))];
        remove(row[clampi(std::int64_t(x) - hw, w)]);
        add(row[clampi(std::int64_t(x) + 1 + hw, w)]);
      }
    }
  });
  return out;
}

BytePlane disc_mean_plane(std::span<const std::uint8_t> plane, std::uint32_t w, std::uint32_t h, std::uint32_t radius,
                          std::uint64_t count, std::span<const std::uint32_t> disc) {
  BytePlane out(plane.begin(), plane.end());
  if (w == 0 || h == 0 || count == 0 || plane.size() < pixel_count(w, h) || disc.size() != std::size_t(radius) + 1)
    return out;
  const std::int64_t r = radius;
  each_row(w, h, [&](std::uint32_t y) {
    std::uint64_t sum = 0;
    for (std::int64_t dy = -r; dy <= r; ++dy) {
      const std::uint8_t* row = plane.data() + clampi(std::int64_t(y) + dy, h) * w;
      const std::int64_t hw = disc[static_cast<std::size_t>(std::abs(dy))];
      for (std::int64_t dx = -hw; dx <= hw; ++dx) sum += row[clampi(dx, w)];
    }
    std::uint8_t* dst = out.data() + std::size_t(y) * w;
    for (std::uint32_t x = 0; x < w; ++x) {
      dst[x] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (sum + count / 2) / count));
      if (x + 1 == w) break;
      for (std::int64_t dy = -r; dy <= r; ++dy) {
        const std::uint8_t* row = plane.data() + clampi(std::int64_t(y) + dy, h) * w;
        const std::int64_t hw = disc[static_cast<std::size_t>(std::abs(dy))];
        sum -= row[clampi(std::int64_t(x) - hw, w)];
        sum += row[clampi(std::int64_t(x) + 1 + hw, w)];
      }
    }
  });
  return out;
}

namespace {

template <class PlaneFilter>
bool disc_filter(std::span<std::uint8_t> image, std::uint32_t w, std::uint32_t h, MaskView mask, std::uint32_t radius,
                 PlaneFilter&& filter) {
  const Check c = check_image(image, w, h, mask);
  if (c != Check::run) return c == Check::nothing;
  const std::uint32_t r = std::min<std::uint32_t>(radius, 100);
  if (r == 0) return true;
  const std::vector<std::uint32_t> disc = disc_half_widths(r);
  BytePlanes p = split_premultiplied_planes(image, pixel_count(w, h));
  for (auto& plane : p)
    if (!all_equal(plane)) plane = filter(plane, r, disc);
  write_back_byte_planes(image, w, h, mask, p);
  return true;
}

}  // namespace

bool median_filter_rgba(std::span<std::uint8_t> image, std::uint32_t w, std::uint32_t h, MaskView mask,
                        std::uint32_t radius, float percentile) {
  const double p = (std::isnan(percentile) ? 50.0 : std::clamp<double>(percentile, 0.0, 100.0)) / 100.0;
  return disc_filter(image, w, h, mask, radius, [&](const BytePlane& plane, std::uint32_t r, const std::vector<std::uint32_t>& disc) {
    const std::uint64_t n = disc_pixel_count(disc);
    const std::uint64_t k = static_cast<std::uint64_t>(std::floor(double(n - 1) * p + 0.5));
    return rank_filter_plane(plane, w, h, r, k, disc);
  });
}

bool lens_blur_rgba(std::span<std::uint8_t> image, std::uint32_t w, std::uint32_t h, MaskView mask, std::uint32_t radius) {
  return disc_filter(image, w, h, mask, radius, [&](const BytePlane& plane, std::uint32_t r, const std::vector<std::uint32_t>& disc) {
    return disc_mean_plane(plane, w, h, r, disc_pixel_count(disc), disc);
  });
}

SparseKernel motion_blur_kernel(float angle_degrees, std::uint32_t length) {
  const std::uint32_t n = std::clamp<std::uint32_t>(length, 1, kMotionBlurMaxLength);
  const std::uint32_t e = 2 * n + 5;
  SparseKernel k;
  k.width = k.height = e;
  k.weights.assign(std::size_t(e) * e, 0.0f);
  const float A = (std::isfinite(angle_degrees) ? angle_degrees : 0.0f) * 0.017453292f;
  const float ca = std::cos(A), sa = std::sin(A);
  const float c = static_cast<float>(n + 2);
  for (std::uint32_t j = 0; j < n; ++j) {
    const float s = static_cast<float>(j) - static_cast<float>(n - 1) / 2.0f;
    const float x = c + ca * s, y = c - sa * s;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float fx = x - fx0, fy = y - fy0;
    const auto ix = static_cast<std::size_t>(fx0), iy = static_cast<std::size_t>(fy0);
    k.weights[iy * e + ix] += (1 - fx) * (1 - fy);
    k.weights[iy * e + ix + 1] += fx * (1 - fy);
    k.weights[(iy + 1) * e + ix] += (1 - fx) * fy;
    k.weights[(iy + 1) * e + ix + 1] += fx * fy;
  }
  float sum = 0;
  for (float v : k.weights) sum += v;
  k.norm = std::abs(sum) > 0.000001f ? 1.0f / sum : 1.0f;
  k.bias = 0;
  return k;
}

SparseKernel emboss_kernel(float angle_degrees, float amount) {
  const float A = (std::isfinite(angle_degrees) ? angle_degrees : 0.0f) * 0.017453292f;
  const float C = std::cos(A), S = std::sin(A);
  SparseKernel k;
  k.width = k.height = 3;
  k.weights.resize(9);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) k.weights[(dy + 1) * 3 + (dx + 1)] = amount * (S * dy - C * dx);
  k.norm = 1;
  k.bias = 128;
  return k;
}

BytePlane convolve_plane_sparse(std::span<const std::uint8_t> plane, std::uint32_t w, std::uint32_t h,
                                std::span<const KernelTap> taps, float norm, float bias) {
  BytePlane out(pixel_count(w, h), 0);
  if (plane.size() < out.size()) return BytePlane(plane.begin(), plane.end());
  if (taps.empty()) {
    std::fill(out.begin(), out.end(), round_to_byte(std::clamp(bias, 0.0f, 255.0f)));
    return out;
  }
  each_row(w, h, [&](std::uint32_t y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      float acc = 0;
      for (const KernelTap& t : taps)
        acc += t.weight * plane[clampi(std::int64_t(y) + t.dy, h) * w + clampi(std::int64_t(x) + t.dx, w)];
      const float v = norm * acc + bias;
      out[std::size_t(y) * w + x] = round_to_byte(std::clamp(v, 0.0f, 255.0f));
    }
  });
  return out;
}

bool convolve_rgba_sparse(std::span<std::uint8_t> image, std::uint32_t w, std::uint32_t h, MaskView mask,
                          const SparseKernel& kernel, bool raw) {
  const Check c = check_image(image, w, h, mask);
  if (c != Check::run) return c == Check::nothing;
  const std::vector<KernelTap> taps = sparse_kernel_taps(kernel);
  const std::size_t n = pixel_count(w, h);
  if (raw) {
    std::array<BytePlane, 3> out;
    for (int k = 0; k < 3; ++k) {
      BytePlane plane(n);
      for (std::size_t i = 0; i < n; ++i) plane[i] = image[4 * i + k];
      out[k] = convolve_plane_sparse(plane, w, h, taps, kernel.norm, kernel.bias);
    }
    each_row(w, h, [&](std::uint32_t y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::size_t i = std::size_t(y) * w + x;
        const std::uint8_t m = mask_at(mask, i);
        if (m == 0) continue;
        for (int k = 0; k < 3; ++k) image[4 * i + k] = mask_mix(out[k][i], image[4 * i + k], m);
      }
    });
    return true;
  }
  float weight_sum = 0;
  for (const KernelTap& t : taps) weight_sum += t.weight;
  BytePlanes p = split_premultiplied_planes(image, n);
  for (auto& plane : p) {
    if (all_equal(plane)) {
      const float v = kernel.bias + kernel.norm * weight_sum * plane[0];
      std::fill(plane.begin(), plane.end(), round_to_byte(std::clamp(v, 0.0f, 255.0f)));
    } else {
      plane = convolve_plane_sparse(plane, w, h, taps, kernel.norm, kernel.bias);
    }
  }
  write_back_byte_planes(image, w, h, mask, p);
  return true;
}

bool sharpen_rgba(std::span<std::uint8_t> image, std::uint32_t w, std::uint32_t h, MaskView mask,
                  const SharpenSettings& s, bool reduced_size) {
  const Check c = check_image(image, w, h, mask);
  if (c != Check::run) return c == Check::nothing;
  if (!(s.amount > 0) || !std::isfinite(s.amount)) return true;
  const std::size_t bytes = pixel_count(w, h) * 4;
  std::vector<std::uint8_t> blurred(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(bytes));
  const float sigma = std::isfinite(s.radius) ? std::max(s.radius, 0.5f) : 0.5f;
  if (reduced_size) {
    (void)gaussian_blur_rgba_scaled(blurred, w, h, std::nullopt, sigma);
  } else {
    (void)gaussian_blur_rgba(blurred, w, h, std::nullopt, sigma);
  }
  const float t = s.threshold;
  each_row(w, h, [&](std::uint32_t y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const std::uint8_t m = mask_at(mask, i);
      if (m == 0) continue;
      std::uint8_t* px = image.data() + 4 * i;
      const std::uint8_t* bl = blurred.data() + 4 * i;
      std::uint8_t out[3] = {px[0], px[1], px[2]};
      if (s.luminance_only == 0) {
        for (int k = 0; k < 3; ++k) {
          const float d = float(px[k]) - float(bl[k]);
          if (std::abs(d) >= t) out[k] = round_to_byte(std::clamp(px[k] + s.amount * d, 0.0f, 255.0f));
        }
      } else {
        const float Y = (299.0f * px[0] + 587.0f * px[1] + 114.0f * px[2]) / 1000.0f;
        const float Yb = (299.0f * bl[0] + 587.0f * bl[1] + 114.0f * bl[2]) / 1000.0f;
        const float d = Y - Yb;
        if (std::abs(d) >= t)
          for (int k = 0; k < 3; ++k) out[k] = round_to_byte(std::clamp(px[k] + s.amount * d, 0.0f, 255.0f));
      }
      for (int k = 0; k < 3; ++k) px[k] = mask_mix(out[k], px[k], m);
    }
  });
  return true;
}

bool edge_detect_rgba(std::span<std::uint8_t> image, std::uint32_t w, std::uint32_t h, MaskView mask, std::uint8_t invert) {
  const Check c = check_image(image, w, h, mask);
  if (c != Check::run) return c == Check::nothing;
  const std::size_t n = pixel_count(w, h);
  std::array<BytePlane, 3> planes;
  for (int k = 0; k < 3; ++k) {
    planes[k].resize(n);
    for (std::size_t i = 0; i < n; ++i) planes[k][i] = image[4 * i + k];
  }
  constexpr int kx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
  constexpr int ky[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
  each_row(w, h, [&](std::uint32_t y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const std::uint8_t m = mask_at(mask, i);
      if (m == 0) continue;
      for (int k = 0; k < 3; ++k) {
        int gx = 0, gy = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int v = planes[k][clampi(std::int64_t(y) + dy, h) * w + clampi(std::int64_t(x) + dx, w)];
            gx += kx[dy + 1][dx + 1] * v;
            gy += ky[dy + 1][dx + 1] * v;
          }
        std::uint8_t v = round_to_byte(std::min(std::sqrt(float(gx * gx + gy * gy)), 255.0f));
        if (invert == 1) v = static_cast<std::uint8_t>(255 - v);
        image[4 * i + k] = mask_mix(v, image[4 * i + k], m);
      }
    }
  });
  return true;
}

}  // namespace tamsel::document
