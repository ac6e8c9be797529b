#include "paint/stamp_kernels.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "common/parallel.h"
#include "paint/saturating_cast.h"
#include "paint/value_noise.h"

namespace tamsel::paint {

namespace {

float smoothstep01(float t) { return t * t * (3.0f - 2.0f * t); }

uint8_t round_byte(float v) {
  const float s = v + 0.5f;
  if (!(s > 0.0f)) return 0;
  if (s >= 255.0f) return 255;
  return static_cast<uint8_t>(s);
}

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
    switch (ctx.paper_texture->mode) {
      case TextureMode::multiply: w = w * g; break;
      case TextureMode::subtract: w = std::max(w + g - 1, 0.0f); break;
      default: w = clamp_to((w - (1 - g)) / std::max(1 - (1 - g), 0.05f), 0, 1); break;
    }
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
  const uint64_t area = (b.x1 - b.x0 + 1) * rows;
  std::atomic<bool> any{false};
  auto body = [&](std::size_t begin, std::size_t end) {
    bool local = false;
    for (std::size_t i = begin; i < end; ++i) {
      const uint64_t y = b.y0 + i;
      local |= row(static_cast<int32_t>(y), t.coverage + y * t.coverage_stride, t.color + y * t.color_stride);
    }
    if (local) any.store(true, std::memory_order_relaxed);
  };
  for_rows(pool_should_spread(area, kParallelDabPixels), rows, 1, body);
  if (!any.load()) return std::nullopt;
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

std::optional<DirtyRect> stamp_round_dab_rows(const Dab& dab, const StampContext& ctx, const StampTarget& target) {
  const float r = dab.radius;
  if (!(r > 0) || !(dab.flow > 0) || !std::isfinite(r)) return std::nullopt;
  const auto box = clip_box(dab, r, target.width, target.height);
  if (!box) return std::nullopt;
  const float e = std::max(dab.feather, 0.0f);
  const float inner = std::min(clamp_to(dab.hardness, 0, 1) * r, std::max(r - e, 0.0f));
  const float falloff = std::max(r - inner, 0.001f);
  const bool ellipse = dab.roundness < 1;
  const BrushTexture* dual = ctx.dual_tip.get();
  const bool need_frame = ellipse || dual;
  const float k = need_frame ? 1.0f / clamp_to(dab.roundness, 0.05f, 1) : 1.0f;
  const float s = need_frame ? std::sin(dab.angle) : 0.0f;
  const float c = need_frame ? std::cos(dab.angle) : 1.0f;
  const bool supersample = dab.feather > 0 && r < 5;
  const float flow = dab.flow;

  auto shape = [&](float dx, float dy) {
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
  };

  auto row = [&](int32_t y, float* cov, uint8_t* col) {
    RowSetup rs(dab, ctx, y);
    bool any = false;
    const float dy = static_cast<float>(y) + 0.5f - dab.y;
    for (uint64_t x = box->x0; x <= box->x1; ++x) {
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
      deposit(sigma * flow, x, y, dab, ctx, rs, cov, col, any);
    }
    return any;
  };
  return run_rows(*box, target, row);
}

std::optional<DirtyRect> stamp_tip_image_dab_rows(const Dab& dab, const TipImage& tip, const StampContext& ctx,
                                                  const StampTarget& target) {
  const float r = dab.radius;
  if (!(r > 0) || !(dab.flow > 0) || !std::isfinite(r)) return std::nullopt;
  if (!image_ok(tip.pixels, tip.width, tip.height)) return std::nullopt;
  const float tw = static_cast<float>(tip.width), th = static_cast<float>(tip.height);
  const float m = std::max(tw, th);
  const float scale = 2 * r / m;
  const float hx = tw * scale / 2;
  const float hy = th * scale * clamp_to(dab.roundness, 0.05f, 1) / 2;
  const float R = std::sqrt(hx * hx + hy * hy);
  const float Wp = std::max(2 * hx, 0.001f), Hp = std::max(2 * hy, 0.001f);
  const float s = std::sin(dab.angle), c = std::cos(dab.angle);
  const auto box = clip_box(dab, R, target.width, target.height);
  if (!box) return std::nullopt;
  const BrushTexture* dual = ctx.dual_tip.get();

  auto row = [&](int32_t y, float* cov, uint8_t* col) {
    RowSetup rs(dab, ctx, y);
    bool any = false;
    const float dy = static_cast<float>(y) + 0.5f - dab.y;
    for (uint64_t x = box->x0; x <= box->x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - dab.x;
      const float u = (c * dx + s * dy + hx) / Wp;
      const float v = (c * dy - s * dx + hy) / Hp;
      float cv = 0;
      if (u >= 0 && u <= 1 && v >= 0 && v <= 1) {
        const float uf = dab.flip_x ? 1 - u : u;
        const float vf = dab.flip_y ? 1 - v : v;
        cv = sample_tip_bilinear(tip, uf * tw - 0.5f, vf * th - 0.5f) * dab.flow;
        if (dual) cv *= rs.dual(*dual, u, v);
      }
      deposit(cv, x, y, dab, ctx, rs, cov, col, any);
    }
    return any;
  };
  return run_rows(*box, target, row);
}

}  // namespace tamsel::paint
