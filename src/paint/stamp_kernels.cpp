#include "paint/stamp_kernels.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/parallel.h"
#include "paint/pixel_loops.h"
#include "paint/saturating_cast.h"
#include "paint/value_noise.h"

namespace tamsel::paint {

namespace {

float smoothstep01(float t) { return t * t * (3.0f - 2.0f * t); }

float profile(float d, float r, float inner, float falloff) {
  if (d <= inner) return 1.0f;
  if (d >= r) return 0.0f;
  return 1.0f - smoothstep01((d - inner) / falloff);
}

// Bilinear read of a byte image at a position already clamped into it.
float bilinear_bytes(const uint8_t* px, uint64_t w, uint64_t h, float x, float y) {
  const auto x0 = static_cast<uint64_t>(x);
  const auto y0 = static_cast<uint64_t>(y);
  const uint64_t x1 = std::min(x0 + 1, w - 1);
  const uint64_t y1 = std::min(y0 + 1, h - 1);
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  const float top = px[y0 * w + x0] * (1 - fx) + px[y0 * w + x1] * fx;
  const float bottom = px[y1 * w + x0] * (1 - fx) + px[y1 * w + x1] * fx;
  return top * (1 - fy) + bottom * fy;
}

bool image_ok(const std::vector<uint8_t>& px, uint64_t w, uint64_t h) {
  return w > 0 && h > 0 && h <= px.size() / w && w * h <= px.size();
}

float clamp_to(float v, float lo, float hi) {
  if (std::isnan(v)) return lo;
  return std::clamp(v, lo, hi);
}

// Per-row state shared by both row kernels.
struct RowSetup {
  bool grain = false;
  ValueNoiseRow coarse, fine;
  bool rotated = false;
  float sphi = 0, cphi = 1;
  uint32_t hash = 0;

  RowSetup(const Dab& dab, const StampContext& ctx, int32_t y) {
    grain = ctx.paper_grain > 0;
    if (grain) {
      coarse = value_noise_row(9.0f, y);
      fine = value_noise_row(4.0f, y);
    }
    if (ctx.paper_texture && ctx.texture_rotation != 0) {
      rotated = true;
      sphi = std::sin(ctx.texture_rotation);
      cphi = std::cos(ctx.texture_rotation);
    }
    const uint32_t xb = std::bit_cast<uint32_t>(dab.x), yb = std::bit_cast<uint32_t>(dab.y);
    uint32_t h = (std::rotl(yb, 13) ^ xb) * 0x9E3779B9u;
    hash = h ^ (h >> 16);
  }

  // The eight-way orientation of the dual tip picked by the dab hash.
  float dual(const BrushTexture& tip, float su, float sv) const {
    float a = su, b = sv;
    if (hash & 4u) std::swap(a, b);
    if (hash & 1u) a = 1 - a;
    if (hash & 2u) b = 1 - b;
    return sample_second_tip(tip, a, b);
  }
};

// Deposit of coverage c into pixel x of a row.
inline void deposit(float c, uint64_t x, int32_t y, const Dab& dab, const StampContext& ctx, RowSetup& rs,
                    float* cov, uint8_t* col, bool& any) {
  const float old = cov[x];
  float now = old;
  if (c > 0) {
    if (ctx.darken_overlap) {
      now = (c > old) ? c : old;
    } else {
      now = old + (1 - old) * c;
    }
    cov[x] = now;
    any = true;
  }
  uint8_t* p = col + x * 4;
  if (!ctx.per_stamp_jitter) {
    p[0] = ctx.r;
    p[1] = ctx.g;
    p[2] = ctx.b;
  } else if (c > 0 && now > 0) {
    const float t = (now - old) / now;
    p[0] = round_byte(p[0] + (dab.r - p[0]) * t);
    p[1] = round_byte(p[1] + (dab.g - p[1]) * t);
    p[2] = round_byte(p[2] + (dab.b - p[2]) * t);
  } else if (now == 0) {
    p[0] = dab.r;
    p[1] = dab.g;
    p[2] = dab.b;
  }
  if (now == 0) {
    p[3] = 0;
    return;
  }
  if (!ctx.paper_texture && !(ctx.paper_grain > 0)) {
    p[3] = round_byte(now * 255.0f);
    return;
  }
  const auto xi = static_cast<int32_t>(x);
  float n = 1;
  if (rs.grain) {
    const float N = 0.6f * sample_value_noise_1d(rs.coarse, xi) + 0.4f * sample_value_noise_1d(rs.fine, xi);
    n = clamp_to(1 - (1 - N) * ctx.paper_grain, 0, 1);
  }
  float w = now;
  if (ctx.paper_texture) {
    float gx = static_cast<float>(xi), gy = static_cast<float>(y);
    if (rs.rotated) {
      const float rx = rs.cphi * gx + rs.sphi * gy;
      gy = rs.cphi * gy - rs.sphi * gx;
      gx = rx;
    }
    const float g = sample_paper_texture(*ctx.paper_texture, gx, gy);
    w = apply_paper_texture_mode(ctx.paper_texture->mode, w, g);
  }
  p[3] = round_byte(n * w * 255.0f);
}

struct Box {
  uint64_t x0, y0, x1, y1;
};

std::optional<Box> clip_box(const Dab& dab, float R, uint64_t W, uint64_t H) {
  if (W == 0 || H == 0) return std::nullopt;
  const auto x0 = saturating_cast<uint64_t>(std::floor(dab.x - R));
  const auto y0 = saturating_cast<uint64_t>(std::floor(dab.y - R));
  const uint64_t x1 = std::min(saturating_cast<uint64_t>(std::ceil(dab.x + R)), W - 1);
  const uint64_t y1 = std::min(saturating_cast<uint64_t>(std::ceil(dab.y + R)), H - 1);
  // A centre so far left that ceil(x + R) is negative saturates to 0: the box
  // is column 0 and its pixels get no paint.
  if (y0 >= H || x0 >= W || x1 < x0 || y1 < y0) return std::nullopt;
  return Box{x0, y0, x1, y1};
}

template <class RowFn>
std::optional<DirtyRect> run_rows(const Box& b, const StampTarget& t, RowFn&& row) {
  const uint64_t rows = b.y1 - b.y0 + 1;
  // The target's rows y0..y1 of both buffers, one chunk per row.
  const std::span<float> coverage(t.coverage + b.y0 * t.coverage_stride, (rows - 1) * t.coverage_stride + t.width);
  const std::span<uint8_t> color(t.color + b.y0 * t.color_stride, (rows - 1) * t.color_stride + t.width * 4);
  const bool changed = dab_row_loop(
      b.y0, rows, b.x1 - b.x0 + 1,
      [&](uint64_t y, std::span<float> cov_row, std::span<uint8_t> color_row) {
        return row(static_cast<int32_t>(y), cov_row.data(), color_row.data());
      },
      chunks(coverage, t.coverage_stride), chunks(color, t.color_stride));
  if (!changed) return std::nullopt;
  return DirtyRect{b.x0, b.y0, b.x1, b.y1};
}

}  // namespace

std::optional<DirtyRect> merge_rects(std::optional<DirtyRect> a, std::optional<DirtyRect> b) {
  if (!a) return b;
  if (!b) return a;
  return DirtyRect{std::min(a->x0, b->x0), std::min(a->y0, b->y0), std::max(a->x1, b->x1), std::max(a->y1, b->y1)};
}

float sample_tip_bilinear(const TipImage& tip, float px, float py) {
  if (!image_ok(tip.pixels, tip.width, tip.height)) return 0.0f;
  px = clamp_to(px, 0, static_cast<float>(tip.width - 1));
  py = clamp_to(py, 0, static_cast<float>(tip.height - 1));
  return bilinear_bytes(tip.pixels.data(), tip.width, tip.height, px, py) / 255.0f;
}

float apply_paper_texture_mode(TextureMode mode, float w, float g) {
  switch (mode) {
    case TextureMode::multiply: return w * g;
    case TextureMode::subtract: return std::max(w + g - 1, 0.0f);
    // Height: the paper's height g lifts the coverage threshold to 1 - g.
    default: return clamp_to((w - (1 - g)) / std::max(1 - (1 - g), 0.05f), 0, 1);
  }
}

float sample_paper_texture(const BrushTexture& tex, float gx, float gy) {
  if (!image_ok(tex.pixels, tex.width, tex.height)) return 1.0f;
  const float sc = std::max(tex.scale, 0.01f);
  const float u = gx / sc, v = gy / sc;
  const float fu = std::floor(u), fv = std::floor(v);
  const auto w = static_cast<int64_t>(std::min<uint64_t>(tex.width, INT64_MAX));
  const auto h = static_cast<int64_t>(std::min<uint64_t>(tex.height, INT64_MAX));
  auto wrap = [](int64_t c, int64_t n) {
    const int64_t m = c % n;
    return static_cast<uint64_t>(m < 0 ? m + n : m);
  };
  const int64_t cu = saturating_cast<int64_t>(fu), cv = saturating_cast<int64_t>(fv);
  const uint64_t x0 = wrap(cu, w), x1 = wrap(cu == INT64_MAX ? cu : cu + 1, w);
  const uint64_t y0 = wrap(cv, h), y1 = wrap(cv == INT64_MAX ? cv : cv + 1, h);
  float fx = u - fu, fy = v - fv;
  if (!std::isfinite(fx)) fx = 0;
  if (!std::isfinite(fy)) fy = 0;
  const uint8_t* p = tex.pixels.data();
  const uint64_t W = tex.width;
  const float top = p[y0 * W + x0] * (1 - fx) + p[y0 * W + x1] * fx;
  const float bottom = p[y1 * W + x0] * (1 - fx) + p[y1 * W + x1] * fx;
  const float V = top * (1 - fy) + bottom * fy;
  return 1 - (1 - V / 255.0f) * clamp_to(tex.strength, 0, 1);
}

float sample_second_tip(const BrushTexture& tex, float su, float sv) {
  if (!image_ok(tex.pixels, tex.width, tex.height)) return 1.0f;
  const float px = clamp_to(su * static_cast<float>(tex.width) - 0.5f, 0, static_cast<float>(tex.width - 1));
  const float py = clamp_to(sv * static_cast<float>(tex.height) - 0.5f, 0, static_cast<float>(tex.height - 1));
  const float V = bilinear_bytes(tex.pixels.data(), tex.width, tex.height, px, py);
  return 1 - (1 - V / 255.0f) * clamp_to(tex.strength, 0, 1);
}

// The common dab (a circle, one colour, no texture, grain or dual tip, paint
// builds up) in a loop without branches that the compiler can vectorise. It
// does the same float operations in the same order as the general row and
// deposit, so the pixels are the same bits. With SSE2 four pixels go at a
// time (IEEE single precision either way, so lanes and scalar agree bit for
// bit); the scalar loop takes the rest of the row and other targets.
namespace {

struct PlainRow {
  float dy = 0, cx = 0, r = 0, inner = 0, falloff = 0, flow = 0;
  int32_t x0 = 0, n = 0;
  uint32_t rgb = 0;  // R in the lowest byte
};

inline float plain_circle(float dx, float dy, float r, float inner, float falloff) {
  const float d = std::sqrt(dx * dx + dy * dy);
  const float t = (d - inner) / falloff;
  const float soft = 1.0f - t * t * (3.0f - 2.0f * t);
  const float outer = d >= r ? 0.0f : soft;
  return d <= inner ? 1.0f : outer;
}

#if defined(__SSE2__)
inline __m128 sse_select(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128 sse_circle(__m128 dx, __m128 dy, __m128 r, __m128 inner, __m128 falloff) {
  const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)));
  const __m128 t = _mm_div_ps(_mm_sub_ps(d, inner), falloff);
  const __m128 soft = _mm_sub_ps(
      _mm_set1_ps(1.0f), _mm_mul_ps(_mm_mul_ps(t, t), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), t))));
  const __m128 outer = _mm_andnot_ps(_mm_cmpge_ps(d, r), soft);
  return sse_select(_mm_cmple_ps(d, inner), _mm_set1_ps(1.0f), outer);
}

// Four pixels from column i on; returns the mask of those that were painted.
template <bool kSupersample>
int sse_plain_pixels(const PlainRow& row, int32_t i, float* cv, uint8_t* cl) {
  constexpr float kThird = 1.0f / 3.0f;
  const __m128 r = _mm_set1_ps(row.r), in = _mm_set1_ps(row.inner), fo = _mm_set1_ps(row.falloff);
  const __m128 xf = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(row.x0 + i), _mm_setr_epi32(0, 1, 2, 3)));
  const __m128 dx = _mm_sub_ps(_mm_add_ps(xf, _mm_set1_ps(0.5f)), _mm_set1_ps(row.cx));
  __m128 sigma;
  if constexpr (kSupersample) {
    const __m128 m = _mm_set1_ps(-kThird), z = _mm_set1_ps(0.0f), p = _mm_set1_ps(kThird);
    const __m128 dy = _mm_set1_ps(row.dy);
    const __m128 xs[3] = {_mm_add_ps(dx, m), _mm_add_ps(dx, z), _mm_add_ps(dx, p)};
    const __m128 ys[3] = {_mm_add_ps(dy, m), _mm_add_ps(dy, z), _mm_add_ps(dy, p)};
    __m128 sum = _mm_setzero_ps();
    for (const __m128& yy : ys) {
      for (const __m128& xx : xs) sum = _mm_add_ps(sum, sse_circle(xx, yy, r, in, fo));
    }
    sigma = _mm_mul_ps(sum, _mm_set1_ps(0.11111111f));
  } else {
    sigma = sse_circle(dx, _mm_set1_ps(row.dy), r, in, fo);
  }
  const __m128 c = _mm_mul_ps(sigma, _mm_set1_ps(row.flow));
  const __m128 old = _mm_loadu_ps(cv + i);
  const __m128 paints = _mm_cmpgt_ps(c, _mm_setzero_ps());
  const __m128 built = _mm_add_ps(old, _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), old), c));
  const __m128 now = sse_select(paints, built, old);
  _mm_storeu_ps(cv + i, now);
  __m128 a = _mm_add_ps(_mm_mul_ps(now, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  a = _mm_and_ps(_mm_cmpgt_ps(a, _mm_setzero_ps()), a);
  a = sse_select(_mm_cmpge_ps(a, _mm_set1_ps(255.0f)), _mm_set1_ps(255.0f), a);
  const __m128i alpha = _mm_slli_epi32(_mm_cvttps_epi32(a), 24);
  const __m128i px = _mm_or_si128(_mm_set1_epi32(static_cast<int32_t>(row.rgb)), alpha);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cl + static_cast<std::size_t>(i) * 4), px);
  return _mm_movemask_ps(paints);
}
#endif

template <bool kSupersample>
bool plain_round_row_impl(const PlainRow& row, float* cv, uint8_t* cl) {
  constexpr float kThird = 1.0f / 3.0f;
  const float dy = row.dy, r = row.r, in = row.inner, fo = row.falloff, flow = row.flow;
  uint32_t any = 0;
  int32_t start = 0;
#if defined(__SSE2__)
  // The packed store writes the bytes R, G, B, A in memory order only on a
  // little-endian machine, which every SSE2 target is.
  for (; start + 4 <= row.n; start += 4) {
    any |= static_cast<uint32_t>(sse_plain_pixels<kSupersample>(row, start, cv, cl));
  }
#endif
  for (int32_t i = start; i < row.n; ++i) {
    const float dx = static_cast<float>(row.x0 + i) + 0.5f - row.cx;
    float sigma;
    if constexpr (kSupersample) {
      float sum = 0;
      sum += plain_circle(dx - kThird, dy - kThird, r, in, fo);
      sum += plain_circle(dx + 0.0f, dy - kThird, r, in, fo);
      sum += plain_circle(dx + kThird, dy - kThird, r, in, fo);
      sum += plain_circle(dx - kThird, dy + 0.0f, r, in, fo);
      sum += plain_circle(dx + 0.0f, dy + 0.0f, r, in, fo);
      sum += plain_circle(dx + kThird, dy + 0.0f, r, in, fo);
      sum += plain_circle(dx - kThird, dy + kThird, r, in, fo);
      sum += plain_circle(dx + 0.0f, dy + kThird, r, in, fo);
      sum += plain_circle(dx + kThird, dy + kThird, r, in, fo);
      sigma = sum * 0.11111111f;
    } else {
      sigma = plain_circle(dx, dy, r, in, fo);
    }
    const float c = sigma * flow;
    const float old = cv[i];
    const bool paints = c > 0;
    const float built = old + (1 - old) * c;
    const float now = paints ? built : old;
    cv[i] = now;
    any |= paints ? 1u : 0u;
    float a = now * 255.0f + 0.5f;
    a = a > 0.0f ? a : 0.0f;
    a = a >= 255.0f ? 255.0f : a;
    const uint32_t px = row.rgb | (static_cast<uint32_t>(static_cast<int32_t>(a)) << 24);
    uint8_t* p = cl + static_cast<std::size_t>(i) * 4;
    p[0] = static_cast<uint8_t>(px);
    p[1] = static_cast<uint8_t>(px >> 8);
    p[2] = static_cast<uint8_t>(px >> 16);
    p[3] = static_cast<uint8_t>(px >> 24);
  }
  return any != 0;
}

// Everything a dab needs per row, worked out once per dab: the clipped box and
// the shape values of the round or the tip-image stamper.
struct PreparedStamp {
  Dab dab;
  const StampContext* ctx = nullptr;
  const TipImage* tip = nullptr;  // none: the round stamper
  Box box{};
  // Round shape.
  float r = 0, inner = 0, falloff = 0, k = 1, s = 0, c = 1;
  bool ellipse = false, supersample = false;
  // Tip image geometry.
  float tw = 0, th = 0, hx = 0, hy = 0, Wp = 0, Hp = 0;
  bool is_plain = false;

  float shape(float dx, float dy) const {
    if (!ellipse) return profile(std::sqrt(dx * dx + dy * dy), r, inner, falloff);
    const float u = c * dx + s * dy;
    const float v = (c * dy - s * dx) * k;
    const float d = std::sqrt(u * u + v * v);
    if (!(d > 0)) return 1.0f;
    const float g = std::sqrt(u * u + (v * k) * (v * k)) * dab.feather / d;
    const float f1 = std::isnan(g) ? falloff : std::max(falloff, g);
    const float i1 = std::max(r - f1, 0.0f);
    const float f2 = std::max(r - i1, 0.001f);
    return profile(d, r, i1, f2);
  }

  bool round_row(int32_t y, float* cov, uint8_t* col) const {
    RowSetup rs(dab, *ctx, y);
    const BrushTexture* dual = ctx->dual_tip.get();
    bool any = false;
    const float dy = static_cast<float>(y) + 0.5f - dab.y;
    const float flow = dab.flow;
    for (uint64_t x = box.x0; x <= box.x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - dab.x;
      float sigma;
      if (supersample) {
        float sum = 0;
        for (float oy : {-1.0f / 3.0f, 0.0f, 1.0f / 3.0f}) {
          for (float ox : {-1.0f / 3.0f, 0.0f, 1.0f / 3.0f}) sum += shape(dx + ox, dy + oy);
        }
        sigma = sum * 0.11111111f;
      } else {
        sigma = shape(dx, dy);
      }
      if (sigma > 0 && dual) {
        const float u = c * dx + s * dy;
        const float v = (c * dy - s * dx) * k;
        sigma *= rs.dual(*dual, (u / r) * 0.5f + 0.5f, (v / r) * 0.5f + 0.5f);
      }
      deposit(sigma * flow, x, y, dab, *ctx, rs, cov, col, any);
    }
    return any;
  }

  bool tip_row(int32_t y, float* cov, uint8_t* col) const {
    RowSetup rs(dab, *ctx, y);
    const BrushTexture* dual = ctx->dual_tip.get();
    bool any = false;
    const float dy = static_cast<float>(y) + 0.5f - dab.y;
    for (uint64_t x = box.x0; x <= box.x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - dab.x;
      const float u = (c * dx + s * dy + hx) / Wp;
      const float v = (c * dy - s * dx + hy) / Hp;
      float cv = 0;
      if (u >= 0 && u <= 1 && v >= 0 && v <= 1) {
        const float uf = dab.flip_x ? 1 - u : u;
        const float vf = dab.flip_y ? 1 - v : v;
        cv = sample_tip_bilinear(*tip, uf * tw - 0.5f, vf * th - 0.5f) * dab.flow;
        if (dual) cv *= rs.dual(*dual, u, v);
      }
      deposit(cv, x, y, dab, *ctx, rs, cov, col, any);
    }
    return any;
  }

  bool plain_round_row(int32_t y, float* cov, uint8_t* col) const {
    PlainRow row;
    row.dy = static_cast<float>(y) + 0.5f - dab.y;
    row.cx = dab.x;
    row.r = r;
    row.inner = inner;
    row.falloff = falloff;
    row.flow = dab.flow;
    row.x0 = static_cast<int32_t>(box.x0);
    row.n = static_cast<int32_t>(box.x1 - box.x0 + 1);
    row.rgb = uint32_t{ctx->r} | (uint32_t{ctx->g} << 8) | (uint32_t{ctx->b} << 16);
    float* cv = cov + box.x0;
    uint8_t* cl = col + box.x0 * 4;
    return supersample ? plain_round_row_impl<true>(row, cv, cl) : plain_round_row_impl<false>(row, cv, cl);
  }

  bool plain() const {
    return !tip && !ellipse && !ctx->dual_tip && !ctx->per_stamp_jitter && !ctx->paper_texture &&
           !(ctx->paper_grain > 0) && !ctx->darken_overlap && box.x1 < uint64_t{INT32_MAX} - 1;
  }

  bool row(int32_t y, const StampTarget& t) const {
    float* cov = t.coverage + static_cast<uint64_t>(y) * t.coverage_stride;
    uint8_t* col = t.color + static_cast<uint64_t>(y) * t.color_stride;
    if (tip) return tip_row(y, cov, col);
    return is_plain ? plain_round_row(y, cov, col) : round_row(y, cov, col);
  }
};

std::optional<PreparedStamp> prepare_round(const Dab& dab, const StampContext& ctx, const StampTarget& target) {
  const float r = dab.radius;
  if (!(r > 0) || !(dab.flow > 0) || !std::isfinite(r)) return std::nullopt;
  const auto box = clip_box(dab, r, target.width, target.height);
  if (!box) return std::nullopt;
  PreparedStamp p;
  p.dab = dab;
  p.ctx = &ctx;
  p.box = *box;
  p.r = r;
  const float e = std::max(dab.feather, 0.0f);
  p.inner = std::min(clamp_to(dab.hardness, 0, 1) * r, std::max(r - e, 0.0f));
  p.falloff = std::max(r - p.inner, 0.001f);
  p.ellipse = dab.roundness < 1;
  const bool need_frame = p.ellipse || ctx.dual_tip;
  p.k = need_frame ? 1.0f / clamp_to(dab.roundness, 0.05f, 1) : 1.0f;
  p.s = need_frame ? std::sin(dab.angle) : 0.0f;
  p.c = need_frame ? std::cos(dab.angle) : 1.0f;
  p.supersample = dab.feather > 0 && r < 5;
  p.is_plain = p.plain();
  return p;
}

std::optional<PreparedStamp> prepare_tip(const Dab& dab, const TipImage& tip, const StampContext& ctx,
                                         const StampTarget& target) {
  const float r = dab.radius;
  if (!(r > 0) || !(dab.flow > 0) || !std::isfinite(r)) return std::nullopt;
  if (!image_ok(tip.pixels, tip.width, tip.height)) return std::nullopt;
  PreparedStamp p;
  p.dab = dab;
  p.ctx = &ctx;
  p.tip = &tip;
  p.tw = static_cast<float>(tip.width);
  p.th = static_cast<float>(tip.height);
  const float m = std::max(p.tw, p.th);
  const float scale = 2 * r / m;
  p.hx = p.tw * scale / 2;
  p.hy = p.th * scale * clamp_to(dab.roundness, 0.05f, 1) / 2;
  const float R = std::sqrt(p.hx * p.hx + p.hy * p.hy);
  p.Wp = std::max(2 * p.hx, 0.001f);
  p.Hp = std::max(2 * p.hy, 0.001f);
  p.s = std::sin(dab.angle);
  p.c = std::cos(dab.angle);
  const auto box = clip_box(dab, R, target.width, target.height);
  if (!box) return std::nullopt;
  p.box = *box;
  return p;
}

std::optional<DirtyRect> run_prepared(const PreparedStamp& p, const StampTarget& t) {
  return run_rows(p.box, t, [&](int32_t y, float*, uint8_t*) { return p.row(y, t); });
}

}  // namespace

std::optional<DirtyRect> stamp_round_dab_rows(const Dab& dab, const StampContext& ctx, const StampTarget& target) {
  const auto p = prepare_round(dab, ctx, target);
  if (!p) return std::nullopt;
  return run_prepared(*p, target);
}

std::optional<DirtyRect> stamp_tip_image_dab_rows(const Dab& dab, const TipImage& tip, const StampContext& ctx,
                                                  const StampTarget& target) {
  const auto p = prepare_tip(dab, tip, ctx, target);
  if (!p) return std::nullopt;
  return run_prepared(*p, target);
}

std::optional<DirtyRect> stamp_dab_batch(std::span<const StampJob> jobs, const StampContext& ctx,
                                         const StampTarget& target, const std::atomic<bool>* stop) {
  auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
  std::vector<PreparedStamp> stamps;
  stamps.reserve(jobs.size());
  uint64_t y_lo = UINT64_MAX, y_hi = 0;
  std::size_t area = 0;
  for (const StampJob& j : jobs) {
    auto p = j.tip ? prepare_tip(j.dab, *j.tip, ctx, target) : prepare_round(j.dab, ctx, target);
    if (!p) continue;
    y_lo = std::min(y_lo, p->box.y0);
    y_hi = std::max(y_hi, p->box.y1);
    const uint64_t a = (p->box.x1 - p->box.x0 + 1) * (p->box.y1 - p->box.y0 + 1);
    area = a > SIZE_MAX - area ? SIZE_MAX : area + static_cast<std::size_t>(a);
    stamps.push_back(*p);
  }
  if (stamps.empty() || stopped()) return std::nullopt;
  // One flag per stamp: set by whichever band saw one of its rows deposit.
  std::unique_ptr<std::atomic<bool>[]> any(new std::atomic<bool>[stamps.size()]);
  for (std::size_t i = 0; i < stamps.size(); ++i) any[i].store(false, std::memory_order_relaxed);
  // Each band of rows runs every stamp of the batch in order over its own rows,
  // so every pixel sees the dabs in batch order whatever the split.
  auto band = [&](std::size_t begin, std::size_t end) {
    const uint64_t b0 = y_lo + begin, b1 = y_lo + end - 1;  // inclusive
    for (std::size_t i = 0; i < stamps.size(); ++i) {
      const PreparedStamp& p = stamps[i];
      if (p.box.y1 < b0 || p.box.y0 > b1) continue;
      if (stopped()) return;
      bool local = false;
      for (uint64_t y = std::max(p.box.y0, b0); y <= std::min(p.box.y1, b1); ++y) {
        local |= p.row(static_cast<int32_t>(y), target);
      }
      if (local) any[i].store(true, std::memory_order_relaxed);
    }
  };
  for_rows(pool_should_spread(area, kParallelDabPixels), y_hi - y_lo + 1, kBatchBandRows, band);
  std::optional<DirtyRect> out;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    if (!any[i].load(std::memory_order_relaxed)) continue;
    const Box& b = stamps[i].box;
    out = merge_rects(out, DirtyRect{b.x0, b.y0, b.x1, b.y1});
  }
  return out;
}

}  // namespace tamsel::paint
