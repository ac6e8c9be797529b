#include "paint/fill_match.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/parallel.h"
#include "document/adjustment_color.h"

namespace tamsel::paint {

namespace {

constexpr float kGreyLinear = 0.2158605f;
constexpr uint64_t kBulkPixels = 32768;

OkLab linear_to_oklab(float r, float g, float b) {
  const float l = 0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b;
  const float m = 0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b;
  const float s = 0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b;
  const float l_ = std::cbrt(l), m_ = std::cbrt(m), s_ = std::cbrt(s);
  return {0.2104542553f * l_ + 0.7936177850f * m_ - 0.0040720468f * s_,
          1.9779984951f * l_ - 2.4285922050f * m_ + 0.4505937099f * s_,
          0.0259040371f * l_ + 0.7827717662f * m_ - 0.8086757660f * s_};
}

float dist2(const OkLab& a, const OkLab& b) {
  const float dl = a.l - b.l, da = a.a - b.a, db = a.b - b.b;
  return dl * dl + da * da + db * db;
}

uint32_t rgba_word(std::span<const uint8_t> px, uint64_t i) {
  const uint8_t* p = px.data() + i * 4;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// d of matching steps 3 to 5, without the selection and exact rules.
float match_distance(const FillMatcher& m, uint64_t index) {
  const auto [grey, white] = pixel_oklab_pair(m, index);
  const float d1 = dist2(grey, m.seed_on_grey);
  if (m.seed_opaque && m.pixels[index * 4 + 3] == 255) return d1;
  const float d2 = dist2(white, m.seed_on_white);
  const float d = std::max(d1, d2);
  return std::isnan(d) ? d1 : d;
}

}  // namespace

void FillBounds::add(uint64_t x, uint64_t y) {
  if (!found) {
    found = true;
    min_x = max_x = x;
    min_y = max_y = y;
    return;
  }
  min_x = std::min(min_x, x);
  max_x = std::max(max_x, x);
  min_y = std::min(min_y, y);
  max_y = std::max(max_y, y);
}

std::optional<uint64_t> checked_area(uint64_t width, uint64_t height, uint64_t bpp) {
  uint64_t a = 0, b = 0;
  if (__builtin_mul_overflow(width, height, &a) || __builtin_mul_overflow(a, bpp, &b)) return std::nullopt;
  return b;
}

float fill_threshold(uint8_t tolerance) {
  const float t = static_cast<float>(std::min<uint8_t>(tolerance, 100));
  const float r = (std::exp(0.04f * t) - 1.0f) / 53.598148f;
  return r * r;
}

std::pair<OkLab, OkLab> pixel_oklab_pair(const FillMatcher& m, uint64_t index) {
  const auto& t = document::srgb_byte_decode_table();
  const uint8_t* p = m.pixels.data() + index * 4;
  const float alpha = static_cast<float>(p[3]) / 255.0f;
  float r = t[p[0]], g = t[p[1]], b = t[p[2]];
  if (!m.premultiplied) {
    r *= alpha;
    g *= alpha;
    b *= alpha;
  }
  const float gk = kGreyLinear * (1 - alpha), wk = 1 - alpha;
  return {linear_to_oklab(r + gk, g + gk, b + gk), linear_to_oklab(r + wk, g + wk, b + wk)};
}

std::optional<FillMatcher> prepare_fill_matcher(std::span<const uint8_t> pixels, uint64_t seed_index,
                                                uint8_t tolerance, std::span<const uint8_t> selection,
                                                bool premultiplied, uint64_t width, uint64_t height,
                                                uint8_t sample) {
  const auto bytes = checked_area(width, height, 4);
  if (!bytes || pixels.size() < *bytes || width == 0 || height == 0) return std::nullopt;
  const uint64_t n = *bytes / 4;
  if (seed_index >= n) return std::nullopt;
  if (!selection.empty() && selection.size() != n) return std::nullopt;
  FillMatcher m;
  m.selection = selection;
  m.pixels = pixels.first(*bytes);
  m.premultiplied = premultiplied;
  m.seed_rgba = rgba_word(pixels, seed_index);
  m.threshold = fill_threshold(tolerance);
  m.exact_ok = sample < 2;
  m.seed_opaque = pixels[seed_index * 4 + 3] == 255;
  if (sample < 2) {
    const auto [g, w] = pixel_oklab_pair(m, seed_index);
    m.seed_on_grey = g;
    m.seed_on_white = w;
    return m;
  }
  const auto& t = document::srgb_byte_decode_table();
  const uint64_t half = sample >> 1;
  const uint64_t row = seed_index / width, col = seed_index % width;
  const uint64_t r0 = row >= half ? row - half : 0, r1 = std::min(row + half, height - 1);
  const uint64_t c0 = col >= half ? col - half : 0, c1 = std::min(col + half, width - 1);
  float sr = 0, sg = 0, sb = 0, sa = 0, count = 0;
  for (uint64_t y = r0; y <= r1; ++y) {
    for (uint64_t x = c0; x <= c1; ++x) {
      const uint8_t* p = pixels.data() + (y * width + x) * 4;
      const float a = static_cast<float>(p[3]) / 255.0f;
      const float k = premultiplied ? 1.0f : a;
      sr += t[p[0]] * k;
      sg += t[p[1]] * k;
      sb += t[p[2]] * k;
      sa += a;
      count += 1;
    }
  }
  sr /= count;
  sg /= count;
  sb /= count;
  sa /= count;
  m.seed_opaque = sa >= 1.0f;
  const float gk = kGreyLinear * (1 - sa), wk = 1 - sa;
  m.seed_on_grey = linear_to_oklab(sr + gk, sg + gk, sb + gk);
  m.seed_on_white = linear_to_oklab(sr + wk, sg + wk, sb + wk);
  return m;
}

bool fill_pixel_matches(const FillMatcher& m, uint64_t index) {
  if (!m.selection.empty() && m.selection[index] == 0) return false;
  if (m.exact_ok) {
    if (rgba_word(m.pixels, index) == m.seed_rgba) return true;
    if (m.threshold <= 0) return false;
  }
  return match_distance(m, index) <= m.threshold;
}

FillMatchCache::FillMatchCache(const FillMatcher& matcher, uint64_t width, uint64_t height)
    : m_(matcher), states_(width * height, 0) {
  const uint64_t n = width * height;
  bulk_pending_ = n >= kBulkPixels && pool_thread_count() >= 2;
  bulk_after_ = n >> 3;
}

void evaluate_all_matches(const FillMatcher& m, uint64_t width, uint64_t height, std::span<uint8_t> out) {
  const uint64_t n = width * height;
  auto rows = [&](std::size_t begin, std::size_t end) {
    for (std::size_t y = begin; y < end; ++y) {
      for (uint64_t x = 0; x < width; ++x) out[y * width + x] = fill_pixel_matches(m, y * width + x) ? 1 : 0;
    }
  };
  for_rows(n > kBulkPixels - 1 && pool_thread_count() >= 2, height, 16, rows);
}

bool FillMatchCache::matches(uint64_t index) {
  const uint8_t s = states_[index];
  if (s != 0) return s == 2;
  const bool yes = fill_pixel_matches(m_, index);
  states_[index] = yes ? 2 : 1;
  ++evaluated_;
  if (bulk_pending_ && evaluated_ >= bulk_after_) {
    bulk_pending_ = false;
    bulk_done_ = true;
    // Every pixel, in parallel; each result goes to its own byte.
    const std::size_t n = states_.size();
    for_rows(true, n, 4096, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) states_[i] = fill_pixel_matches(m_, i) ? 2 : 1;
    });
  }
  return yes;
}

Status fill_contiguous_region(FillBounds& bounds, std::span<uint8_t> mask, FillMatchCache& cache, uint64_t width,
                              uint64_t height, uint64_t seed_x, uint64_t seed_y, uint64_t stack_budget_bytes) {
  bounds = {};
  if (seed_x >= width || seed_y >= height) return ok_status();
  const auto n = checked_area(width, height);
  if (!n || mask.size() < *n) return ok_status();
  struct P {
    uint32_t x, y;
  };
  std::vector<P> stack{{static_cast<uint32_t>(seed_x), static_cast<uint32_t>(seed_y)}};
  const uint64_t max_entries = stack_budget_bytes / sizeof(P);
  auto push = [&](uint64_t x, uint64_t y) -> bool {
    if (stack.size() >= max_entries) return false;
    stack.push_back({static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
    return true;
  };
  while (!stack.empty()) {
    const P p = stack.back();
    stack.pop_back();
    const uint64_t y = p.y;
    const uint64_t row = y * width;
    if (mask[row + p.x] == 1 || !cache.matches(row + p.x)) continue;
    uint64_t L = p.x, R = p.x;
    while (L > 0 && mask[row + L - 1] != 1 && cache.matches(row + L - 1)) --L;
    while (R + 1 < width && mask[row + R + 1] != 1 && cache.matches(row + R + 1)) ++R;
    std::fill(mask.begin() + static_cast<std::ptrdiff_t>(row + L), mask.begin() + static_cast<std::ptrdiff_t>(row + R + 1),
              uint8_t{1});
    bounds.add(L, y);
    bounds.add(R, y);
    for (int side = 0; side < 2; ++side) {
      if (side == 0 && y == 0) continue;
      if (side == 1 && y + 1 == height) continue;
      const uint64_t ny = side == 0 ? y - 1 : y + 1;
      const uint64_t nrow = ny * width;
      uint64_t x = L;
      while (x <= R) {
        if (mask[nrow + x] == 1 || !cache.matches(nrow + x)) {
          ++x;
          continue;
        }
        if (!push(x, ny)) {
          return make_error(ErrorCode::limit, "The fill needs more memory than its limit allows.");
        }
        while (x <= R && cache.matches(nrow + x)) ++x;
      }
    }
  }
  return ok_status();
}

std::vector<uint16_t> chamfer_distance_map(std::span<const uint8_t> mask, uint64_t w, uint64_t h) {
  const auto n = checked_area(w, h);
  if (!n || *n == 0 || mask.size() < *n) return {};
  std::vector<uint16_t> d(*n);
  for (uint64_t i = 0; i < *n; ++i) d[i] = mask[i] == 1 ? 0 : 65535;
  auto add = [](uint16_t v, uint16_t k) -> uint16_t { return v >= 65535 - k ? 65535 : static_cast<uint16_t>(v + k); };
  auto relax = [](uint16_t& v, uint16_t c) {
    if (c < v) v = c;
  };
  for (uint64_t y = 0; y < h; ++y) {
    uint16_t* row = d.data() + y * w;
    const uint16_t* up = y > 0 ? row - w : nullptr;
    for (uint64_t x = 0; x < w; ++x) {
      uint16_t& v = row[x];
      if (x > 0) relax(v, add(row[x - 1], 3));
      if (up) {
        relax(v, add(up[x], 3));
        if (x > 0) relax(v, add(up[x - 1], 4));
        if (x + 1 < w) relax(v, add(up[x + 1], 4));
      }
    }
  }
  for (uint64_t yy = h; yy-- > 0;) {
    uint16_t* row = d.data() + yy * w;
    const uint16_t* down = yy + 1 < h ? row + w : nullptr;
    for (uint64_t x = w; x-- > 0;) {
      uint16_t& v = row[x];
      if (x + 1 < w) relax(v, add(row[x + 1], 3));
      if (down) {
        relax(v, add(down[x], 3));
        if (x + 1 < w) relax(v, add(down[x + 1], 4));
        if (x > 0) relax(v, add(down[x - 1], 4));
      }
    }
  }
  return d;
}

std::optional<std::vector<uint8_t>> fill_region_in_rect(std::span<const uint8_t> pixels, uint64_t width,
                                                        uint64_t height, uint64_t seed_index, uint8_t tolerance,
                                                        bool premultiplied, uint8_t sample, PixelRect rect,
                                                        std::span<const uint8_t> region,
                                                        std::span<const uint8_t> tested) {
  const auto n = checked_area(width, height);
  if (!n || region.size() < *n || tested.size() < *n) return std::nullopt;
  if (rect.x0 > rect.x1 || rect.y0 > rect.y1 || rect.x1 >= width || rect.y1 >= height) return std::nullopt;
  const uint64_t rw = rect.x1 - rect.x0 + 1, rh = rect.y1 - rect.y0 + 1;
  std::vector<uint8_t> out(rw * rh, 0);
  const float t = static_cast<float>(std::min<uint8_t>(tolerance, 100));
  const float r = (std::exp(0.04f * t) - 1.0f) / 53.598148f;
  if (r <= 0) {
    // Any nonzero region byte is inside.
    for (uint64_t y = 0; y < rh; ++y) {
      for (uint64_t x = 0; x < rw; ++x) out[y * rw + x] = region[(rect.y0 + y) * width + rect.x0 + x] ? 255 : 0;
    }
    return out;
  }
  auto m = prepare_fill_matcher(pixels, seed_index, tolerance, {}, premultiplied, width, height, sample);
  if (!m) return std::nullopt;
  const float r2 = r * r;
  for (uint64_t y = 0; y < rh; ++y) {
    for (uint64_t x = 0; x < rw; ++x) {
      const uint64_t i = (rect.y0 + y) * width + rect.x0 + x;
      if (region[i] == 0) continue;
      if (tested[i] == 0) {
        out[y * rw + x] = 255;
        continue;
      }
      const float d = match_distance(*m, i);
      float cov = 2.0f * (1.0f - std::sqrt(d / r2));
      cov = std::isnan(cov) ? 0.0f : std::clamp(cov, 0.0f, 1.0f);
      out[y * rw + x] = static_cast<uint8_t>(std::min(cov * 255.0f + 0.5f, 255.0f));
    }
  }
  return out;
}

}  // namespace tamsel::paint
