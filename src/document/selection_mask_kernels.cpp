#include "document/selection_mask_kernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/parallel.h"

namespace tamsel::document {
namespace {

// Column passes walk blocks of this many neighbouring columns row by row so
// that memory is read in rows, not with a stride per sample.
constexpr std::size_t kColumnBlock = 64;

bool rect_usable(std::span<std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                 const MaskRect& r) {
  if (width == 0 || height == 0) return false;
  if (mask.size() / width < height) return false;
  return r.x0 <= r.x1 && r.y0 <= r.y1 && r.x1 < width && r.y1 < height;
}

template <bool Grow>
inline std::uint8_t pick(std::uint8_t a, std::uint8_t b) {
  return Grow ? std::max(a, b) : std::min(a, b);
}

// Extremum over the window [p - r, p + r] clipped to the line, for every p,
// by block prefix and suffix extrema (blocks of 2r + 1 aligned so that a block
// starts at -r): each window is one block's suffix joined to the next block's
// prefix. Three sweeps whatever r is; the result equals the monotonic-queue
// sliding extremum. A "line" here is `cols` neighbouring lines handled side by
// side, so that column passes read memory row by row. `g` and `h` hold
// n x cols values each.
template <bool Grow>
void extremum_lines(const std::uint8_t* __restrict src, std::size_t src_step, std::uint8_t* __restrict dst,
                    std::size_t dst_step, std::size_t cols, std::size_t n, std::size_t r, std::uint8_t* __restrict g,
                    std::uint8_t* __restrict h) {
  const std::size_t k = 2 * r + 1;
  std::uint8_t identity[kColumnBlock];
  std::fill_n(identity, kColumnBlock, Grow ? 0 : 255);
  // phase = (p + r) mod k, kept as a counter: a division per sample would
  // cost more than the sweep itself.
  std::size_t phase = r;
  for (std::size_t p = 0; p < n; ++p, phase = phase + 1 == k ? 0 : phase + 1) {
    const std::uint8_t* in = src + p * src_step;
    std::uint8_t* out = g + p * cols;
    // A block start joins the identity row instead of the previous one, so that
    // every row costs the same whatever the block length.
    const std::uint8_t* prev = (p == 0 || phase == 0) ? identity : out - cols;
    for (std::size_t c = 0; c < cols; ++c) out[c] = pick<Grow>(prev[c], in[c]);
  }
  phase = (n - 1 + r) % k;
  for (std::size_t p = n; p-- > 0; phase = phase == 0 ? k - 1 : phase - 1) {
    const std::uint8_t* in = src + p * src_step;
    std::uint8_t* out = h + p * cols;
    const std::uint8_t* next = (p == n - 1 || phase == k - 1) ? identity : out + cols;
    for (std::size_t c = 0; c < cols; ++c) out[c] = pick<Grow>(next[c], in[c]);
  }
  const std::size_t last_block = (n - 1 + r) / k;
  for (std::size_t y = 0; y < n; ++y) {
    // Window start y - r: before the line it lies in block 0, whose suffix is h[0].
    const std::uint8_t* hs = h + (y >= r ? y - r : 0) * cols;
    const std::size_t e = y + r;
    std::uint8_t* out = dst + y * dst_step;
    const std::uint8_t* ge = nullptr;
    if (e < n) {
      ge = g + e * cols;
    } else if ((y + 2 * r) / k == last_block) {
      ge = g + (n - 1) * cols;
    }
    if (ge == nullptr) {
      std::copy_n(hs, cols, out);  // the window's tail lies wholly past the line
    } else {
      for (std::size_t c = 0; c < cols; ++c) out[c] = pick<Grow>(hs[c], ge[c]);
    }
  }
}

// The single-line form: the running extremum stays in a register, so a long
// block is not one chain of stores and reloads.
template <bool Grow>
void extremum_line(const std::uint8_t* __restrict src, std::uint8_t* __restrict dst, std::size_t n, std::size_t r,
                   std::uint8_t* __restrict g, std::uint8_t* __restrict h) {
  const std::size_t k = 2 * r + 1;
  constexpr std::uint8_t kIdentity = Grow ? 0 : 255;
  std::size_t phase = r;
  std::uint8_t acc = kIdentity;
  for (std::size_t p = 0; p < n; ++p) {
    acc = pick<Grow>((p == 0 || phase == 0) ? kIdentity : acc, src[p]);
    g[p] = acc;
    phase = phase + 1 == k ? 0 : phase + 1;
  }
  phase = (n - 1 + r) % k;
  for (std::size_t p = n; p-- > 0;) {
    acc = pick<Grow>((p == n - 1 || phase == k - 1) ? kIdentity : acc, src[p]);
    h[p] = acc;
    phase = phase == 0 ? k - 1 : phase - 1;
  }
  const std::size_t last_block = (n - 1 + r) / k;
  const std::size_t inner_end = n > r ? n - r : 0;
  std::size_t y = 0;
  for (; y < std::min(r, inner_end); ++y) dst[y] = pick<Grow>(h[0], g[y + r]);
  for (; y < inner_end; ++y) dst[y] = pick<Grow>(h[y - r], g[y + r]);
  for (; y < n; ++y) {
    const std::uint8_t hs = h[y >= r ? y - r : 0];
    dst[y] = (y + 2 * r) / k == last_block ? pick<Grow>(hs, g[n - 1]) : hs;
  }
}

template <bool Grow>
void expand_impl(std::span<std::uint8_t> mask, std::uint32_t width, MaskRect rect, std::uint64_t radius) {
  const std::size_t rw = static_cast<std::size_t>(rect.x1 - rect.x0 + 1);
  const std::size_t rh = static_cast<std::size_t>(rect.y1 - rect.y0 + 1);
  const bool spread = pool_should_spread(rw * rh, kMaskKernelSpreadPixels);
  std::vector<std::uint8_t> scratch(rw * rh, 0);
  std::uint8_t* base = mask.data() + rect.y0 * width + rect.x0;
  // A radius beyond the line length selects the whole line either way.
  const std::size_t r_row = static_cast<std::size_t>(std::min<std::uint64_t>(radius, rw));
  const std::size_t r_col = static_cast<std::size_t>(std::min<std::uint64_t>(radius, rh));

  for_rows(spread, rh, std::max<std::size_t>(1, 16384 / rw), [&](std::size_t b, std::size_t e) {
    std::vector<std::uint8_t> g(rw), h(rw);
    for (std::size_t y = b; y < e; ++y)
      extremum_line<Grow>(base + y * width, scratch.data() + y * rw, rw, r_row, g.data(), h.data());
  });
  const std::size_t blocks = (rw + kColumnBlock - 1) / kColumnBlock;
  for_rows(spread, blocks, 1, [&](std::size_t b, std::size_t e) {
    std::vector<std::uint8_t> g(rh * kColumnBlock), h(rh * kColumnBlock);
    for (std::size_t blk = b; blk < e; ++blk) {
      const std::size_t c0 = blk * kColumnBlock;
      const std::size_t cols = std::min(kColumnBlock, rw - c0);
      extremum_lines<Grow>(scratch.data() + c0, rw, base + c0, width, cols, rh, r_col, g.data(), h.data());
    }
  });
}

struct BoxParams {
  std::size_t a = 0, b = 0;      // radii, already limited to the line length
  std::uint64_t da = 1, db = 1;  // divisors 2a + 1 and 2b + 1 of the unlimited radii
  float w = 0;
};

// floor(n / d) by a multiplication with 1 / d and a one-step correction; exact
// for the window sums here (the estimate is off by at most one), and far
// cheaper than an integer division per sample.
template <class Sum>
struct Divider {
  Sum d;
  float inv;
  explicit Divider(std::uint64_t divisor) : d(static_cast<Sum>(divisor)), inv(1.0f / static_cast<float>(divisor)) {}
  Sum operator()(Sum n) const {
    // The quotient is an average of bytes (at most 255), so q * d stays within
    // the sum type for the divisors each type is used with.
    Sum q = static_cast<Sum>(static_cast<float>(n) * inv);
    q -= static_cast<Sum>(q * d > n);
    q += static_cast<Sum>((q + 1) * d <= n);
    return q;
  }
};

template <class Sum>
struct BoxMixer {
  Divider<Sum> div_a, div_b;
  float w;
  explicit BoxMixer(const BoxParams& p) : div_a(p.da), div_b(p.db), w(p.w) {}
  // round(A + w (B - A)) clamped to 255; the value is never negative, so
  // truncating after adding 0.5 rounds half away from zero.
  std::uint8_t operator()(Sum sa, Sum sb) const {
    const float A = static_cast<float>(div_a(sa));
    const float B = static_cast<float>(div_b(sb));
    const auto v = static_cast<std::int32_t>(A + w * (B - A) + 0.5f);
    return static_cast<std::uint8_t>(std::min<std::int32_t>(v, 255));
  }
};

// Interior positions, where neither window is clipped; kept apart with
// non-aliasing pointers so that the loop runs on the vector units.
template <class Sum>
void box_line_inner(const Sum* __restrict P, std::uint8_t* __restrict dst, std::size_t count, std::size_t a,
                    std::size_t b, const BoxMixer<Sum> mix) {
  const Sum* __restrict a_hi = P + a + 1;
  const Sum* __restrict a_lo = P - a;
  const Sum* __restrict b_hi = P + b + 1;
  const Sum* __restrict b_lo = P - b;
  for (std::size_t i = 0; i < count; ++i) dst[i] = mix(a_hi[i] - a_lo[i], b_hi[i] - b_lo[i]);
}

// One box-blur pass over a line: window sums from prefix sums (samples outside
// the line count as 0), both radii blended.
template <class Sum>
void box_line(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const BoxParams& p, std::vector<Sum>& prefix) {
  prefix.resize(n + 1);
  prefix[0] = 0;
  for (std::size_t k = 0; k < n; ++k) prefix[k + 1] = prefix[k] + src[k];
  const BoxMixer<Sum> mix(p);
  auto window = [&](std::size_t k, std::size_t r) {
    const std::size_t lo = k > r ? k - r : 0;
    const std::size_t hi = std::min(n, k + r + 1);
    return static_cast<Sum>(prefix[hi] - prefix[lo]);
  };
  const std::size_t rmax = std::max(p.a, p.b);
  const std::size_t inner_begin = std::min(n, rmax);
  const std::size_t inner_end = n > rmax ? n - rmax : 0;
  std::size_t k = 0;
  for (; k < inner_begin; ++k) dst[k] = mix(window(k, p.a), window(k, p.b));
  if (k < inner_end) {
    box_line_inner<Sum>(prefix.data() + k, dst + k, inner_end - k, p.a, p.b, mix);
    k = inner_end;
  }
  for (; k < n; ++k) dst[k] = mix(window(k, p.a), window(k, p.b));
}

template <class Sum, int Sign>
void add_row(Sum* __restrict sums, const std::uint8_t* __restrict row, std::size_t cols) {
  for (std::size_t c = 0; c < cols; ++c) sums[c] += Sign * static_cast<Sum>(row[c]);
}

template <class Sum>
void mix_row(const Sum* __restrict A, const Sum* __restrict B, std::uint8_t* __restrict out, std::size_t cols,
             const BoxMixer<Sum> mix) {
  for (std::size_t c = 0; c < cols; ++c) out[c] = mix(A[c], B[c]);
}

// The same for a block of neighbouring columns, with running sums that move
// row by row.
template <class Sum>
void box_columns(const std::uint8_t* src, std::uint8_t* dst, std::size_t stride_src, std::size_t stride_dst,
                 std::size_t cols, std::size_t n, const BoxParams& p, std::vector<Sum>& sa, std::vector<Sum>& sb) {
  sa.assign(cols, 0);
  sb.assign(cols, 0);
  Sum* A = sa.data();
  Sum* B = sb.data();
  for (std::size_t k = 0; k < std::min(n, p.a); ++k) add_row<Sum, 1>(A, src + k * stride_src, cols);
  for (std::size_t k = 0; k < std::min(n, p.b); ++k) add_row<Sum, 1>(B, src + k * stride_src, cols);
  const BoxMixer<Sum> mix(p);
  for (std::size_t k = 0; k < n; ++k) {
    if (k + p.a < n) add_row<Sum, 1>(A, src + (k + p.a) * stride_src, cols);
    if (k > p.a) add_row<Sum, -1>(A, src + (k - p.a - 1) * stride_src, cols);
    if (k + p.b < n) add_row<Sum, 1>(B, src + (k + p.b) * stride_src, cols);
    if (k > p.b) add_row<Sum, -1>(B, src + (k - p.b - 1) * stride_src, cols);
    mix_row<Sum>(A, B, dst + k * stride_dst, cols, mix);
  }
}

template <class Sum>
void feather_impl(std::uint8_t* base, std::size_t width, std::size_t rw, std::size_t rh, const BoxParams& row_p,
                  const BoxParams& col_p, bool spread) {
  std::vector<std::uint8_t> scratch(rw * rh, 0);
  const std::size_t blocks = (rw + kColumnBlock - 1) / kColumnBlock;
  for (int rep = 0; rep < 3; ++rep) {
    for_rows(spread, rh, std::max<std::size_t>(1, 16384 / rw), [&](std::size_t b, std::size_t e) {
      std::vector<Sum> prefix;
      for (std::size_t y = b; y < e; ++y) box_line<Sum>(base + y * width, scratch.data() + y * rw, rw, row_p, prefix);
    });
    for_rows(spread, blocks, 1, [&](std::size_t b, std::size_t e) {
      std::vector<Sum> sa, sb;
      for (std::size_t blk = b; blk < e; ++blk) {
        const std::size_t c0 = blk * kColumnBlock;
        box_columns<Sum>(scratch.data() + c0, base + c0, rw, width, std::min(kColumnBlock, rw - c0), rh, col_p, sa, sb);
      }
    });
  }
}

}  // namespace

void expand_or_contract_mask(std::span<std::uint8_t> mask, std::uint32_t width,
                             std::uint32_t height, std::uint64_t r, bool grow, MaskRect rect) {
  if (r == 0 || !rect_usable(mask, width, height, rect)) return;
  if (grow) {
    expand_impl<true>(mask, width, rect, r);
  } else {
    expand_impl<false>(mask, width, rect, r);
  }
}

void feather_mask(std::span<std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                  float radius, MaskRect rect) {
  if (!std::isfinite(radius) || radius < 0.5f) return;
  if (!rect_usable(mask, width, height, rect)) return;
  const std::size_t rw = static_cast<std::size_t>(rect.x1 - rect.x0 + 1);
  const std::size_t rh = static_cast<std::size_t>(rect.y1 - rect.y0 + 1);
  // A radius beyond 2^40 gives a window whose average is 0 on any line; the cap
  // keeps the float-to-integer conversion in range.
  const float s = std::min(radius * 0.5f, 1099511627776.0f);
  const float fa = std::floor(s);
  const float fb = std::ceil(s);
  BoxParams row_p;
  row_p.w = s - fa;
  row_p.da = 2 * static_cast<std::uint64_t>(fa) + 1;
  row_p.db = 2 * static_cast<std::uint64_t>(fb) + 1;
  BoxParams col_p = row_p;
  row_p.a = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(fa), rw));
  row_p.b = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(fb), rw));
  col_p.a = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(fa), rh));
  col_p.b = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(fb), rh));

  const bool spread = pool_should_spread(rw * rh, kMaskKernelSpreadPixels);
  std::uint8_t* base = mask.data() + rect.y0 * width + rect.x0;
  // 32-bit sums (which the vector units take) hold lines and divisors below
  // 2^23; anything larger takes 64-bit sums.
  constexpr std::uint64_t kNarrow = std::uint64_t(1) << 23;
  if (std::max(rw, rh) < kNarrow && row_p.db < kNarrow) {
    feather_impl<std::int32_t>(base, width, rw, rh, row_p, col_p, spread);
  } else {
    feather_impl<std::int64_t>(base, width, rw, rh, row_p, col_p, spread);
  }
}

MaskRect grow_rect(MaskRect b, std::uint32_t width, std::uint32_t height, std::uint64_t n) {
  MaskRect r;
  r.x0 = b.x0 > n ? b.x0 - n : 0;
  r.y0 = b.y0 > n ? b.y0 - n : 0;
  const std::uint64_t maxx = width ? width - 1u : 0;
  const std::uint64_t maxy = height ? height - 1u : 0;
  r.x1 = b.x1 >= maxx || maxx - b.x1 < n ? maxx : b.x1 + n;
  r.y1 = b.y1 >= maxy || maxy - b.y1 < n ? maxy : b.y1 + n;
  return r;
}

MaskRect feather_work_rect(MaskRect bounds, std::uint32_t width, std::uint32_t height, float f) {
  std::uint64_t half = 1;
  if (std::isfinite(f) && f > 2.0f) {
    const float c = std::ceil(f / 2.0f);
    half = c >= 4294967296.0f ? 4294967296ull : static_cast<std::uint64_t>(c);
  }
  return grow_rect(bounds, width, height, 3 * half + 1);
}

}  // namespace tamsel::document
