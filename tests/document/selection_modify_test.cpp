#include "document/selection_modify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tamsel::document {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Plane {
  std::uint32_t w, h;
  Bytes px;
  std::uint8_t at(std::int64_t x, std::int64_t y) const { return px[static_cast<std::size_t>(y * w + x)]; }
};

// Max (grow) or min of the (2r + 1) square around each pixel, the square cut
// at the canvas edge.
Plane brute_morph(const Plane& in, std::int64_t r, bool grow) {
  Plane out = in;
  for (std::int64_t y = 0; y < in.h; ++y)
    for (std::int64_t x = 0; x < in.w; ++x) {
      std::uint8_t v = grow ? 0 : 255;
      for (std::int64_t yy = std::max<std::int64_t>(0, y - r); yy <= std::min<std::int64_t>(in.h - 1, y + r); ++yy)
        for (std::int64_t xx = std::max<std::int64_t>(0, x - r); xx <= std::min<std::int64_t>(in.w - 1, x + r); ++xx)
          v = grow ? std::max(v, in.at(xx, yy)) : std::min(v, in.at(xx, yy));
      out.px[static_cast<std::size_t>(y * in.w + x)] = v;
    }
  return out;
}

// Three times a row and a column box blur of radius f / 2 (floor and ceil
// blended by the fraction) inside the selection's bounds grown by
// 3 * ceil(f / 2) + 1; samples outside that rectangle count as 0.
Plane brute_feather(const Plane& in, float f) {
  std::int64_t x0 = in.w, y0 = in.h, x1 = -1, y1 = -1;
  for (std::int64_t y = 0; y < in.h; ++y)
    for (std::int64_t x = 0; x < in.w; ++x)
      if (in.at(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  const std::int64_t m = 3 * std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(f / 2))) + 1;
  x0 = std::max<std::int64_t>(0, x0 - m), y0 = std::max<std::int64_t>(0, y0 - m);
  x1 = std::min<std::int64_t>(in.w - 1, x1 + m), y1 = std::min<std::int64_t>(in.h - 1, y1 + m);
  const float s = f / 2, frac = s - std::floor(s);
  const auto a = static_cast<std::int64_t>(std::floor(s)), b = static_cast<std::int64_t>(std::ceil(s));
  Plane cur = in;
  for (int pass = 0; pass < 6; ++pass) {
    const bool rows = pass % 2 == 0;
    Plane next = cur;
    for (std::int64_t y = y0; y <= y1; ++y)
      for (std::int64_t x = x0; x <= x1; ++x) {
        const auto window = [&](std::int64_t r) {
          std::uint64_t sum = 0;
          for (std::int64_t d = -r; d <= r; ++d) {
            const std::int64_t xx = rows ? x + d : x, yy = rows ? y : y + d;
            if (xx >= x0 && xx <= x1 && yy >= y0 && yy <= y1) sum += cur.at(xx, yy);
          }
          return static_cast<float>(sum / static_cast<std::uint64_t>(2 * r + 1));
        };
        const float A = window(a), B = window(b);
        next.px[static_cast<std::size_t>(y * in.w + x)] =
            static_cast<std::uint8_t>(std::clamp(std::floor(A + frac * (B - A) + 0.5f), 0.0f, 255.0f));
      }
    cur = next;
  }
  return cur;
}

Plane brute_modify(const Plane& in, ModifyKind kind, float amount) {
  const auto n = static_cast<std::int64_t>(std::max(0.0f, std::round(amount)));
  switch (kind) {
    case ModifyKind::expand: return brute_morph(in, n, true);
    case ModifyKind::contract: return brute_morph(in, n, false);
    case ModifyKind::border: {
      if (n == 0) return in;
      const Plane outer = brute_morph(in, n / 2, true), inner = brute_morph(in, n - n / 2, false);
      Plane out = in;
      for (std::size_t i = 0; i < out.px.size(); ++i) out.px[i] = inner.px[i] >= 128 ? 0 : outer.px[i];
      return out;
    }
    case ModifyKind::feather: return amount >= 0.5f ? brute_feather(in, amount) : in;
  }
  return in;
}

SelectionMask selection_of(const Plane& p) {
  SelectionMask s = create_canvas_byte_texture(p.w, p.h);
  replace_selection_mask(s, p.px);
  return s;
}

Plane pixel_at(std::uint32_t w, std::uint32_t h, std::uint32_t x, std::uint32_t y) {
  Plane p{w, h, Bytes(std::size_t{w} * h, 0)};
  p.px[y * w + x] = 255;
  return p;
}

Plane filled_rect(std::uint32_t w, std::uint32_t h, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                  std::uint32_t y1, std::uint8_t v = 255) {
  Plane p{w, h, Bytes(std::size_t{w} * h, 0)};
  for (std::uint32_t y = y0; y <= y1; ++y)
    for (std::uint32_t x = x0; x <= x1; ++x) p.px[y * w + x] = v;
  return p;
}

Plane speckled(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  Plane p{w, h, Bytes(std::size_t{w} * h, 0)};
  for (std::uint32_t y = 2; y + 2 < h; ++y)
    for (std::uint32_t x = 3; x + 3 < w; ++x) p.px[y * w + x] = rng() % 3 ? 0 : static_cast<std::uint8_t>(rng());
  return p;
}

TEST(ModifySelection, MatchesBruteForceOnSmallMasks) {
  struct Mask {
    const char* name;
    Plane plane;
  };
  const Mask masks[] = {
      {"pixel", pixel_at(13, 11, 6, 5)},
      {"corner pixel", pixel_at(9, 7, 0, 0)},
      {"stripe", filled_rect(16, 9, 2, 3, 13, 4)},
      {"soft block at the edge", filled_rect(12, 10, 0, 2, 6, 9, 180)},
      {"speckled", speckled(17, 12, 5)},
      {"full canvas", filled_rect(8, 6, 0, 0, 7, 5)},
  };
  const ModifyKind kinds[] = {ModifyKind::expand, ModifyKind::contract, ModifyKind::border, ModifyKind::feather};
  const float amounts[] = {0.0f, 0.4f, 1.0f, 2.0f, 2.5f, 3.0f, 7.0f};
  for (const Mask& m : masks)
    for (ModifyKind k : kinds)
      for (float a : amounts) {
        SelectionMask s = selection_of(m.plane);
        modify_selection_mask(s, k, a);
        const Plane want = brute_modify(m.plane, k, a);
        EXPECT_EQ(s.mask, want.px) << m.name << " kind " << int(k) << " amount " << a;
        // The bounds and flag follow the new bytes.
        const bool any = std::any_of(want.px.begin(), want.px.end(), [](auto b) { return b != 0; });
        EXPECT_EQ(s.has_selection, any) << m.name << " kind " << int(k) << " amount " << a;
      }
}

TEST(ModifySelection, ShapesNamedInTheMenu) {
  // Expand by 2 of one pixel: a 5 x 5 square, not a disc.
  SelectionMask s = selection_of(pixel_at(11, 11, 5, 5));
  modify_selection_mask(s, ModifyKind::expand, 2);
  EXPECT_EQ(s.mask, filled_rect(11, 11, 3, 3, 7, 7).px);
  // Contract by 1 of a 2-pixel stripe removes it.
  s = selection_of(filled_rect(10, 6, 1, 2, 8, 3));
  modify_selection_mask(s, ModifyKind::contract, 1);
  EXPECT_FALSE(s.has_selection);
  EXPECT_FALSE(s.bounds.present);
  // Border by 1 keeps the ring just inside the edge.
  s = selection_of(filled_rect(10, 10, 2, 2, 7, 7));
  modify_selection_mask(s, ModifyKind::border, 1);
  Plane ring = filled_rect(10, 10, 2, 2, 7, 7);
  for (int y = 3; y <= 6; ++y)
    for (int x = 3; x <= 6; ++x) ring.px[y * 10 + x] = 0;
  EXPECT_EQ(s.mask, ring.px);
}

TEST(ModifySelection, AmountsThatAreNotNumbersOrHugeSaturate) {
  const Plane block = filled_rect(20, 16, 5, 4, 12, 10);
  struct Case {
    ModifyKind kind;
    float amount;
    bool changes;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {ModifyKind::expand, std::nanf(""), false}, {ModifyKind::expand, -5.0f, false},
      {ModifyKind::feather, std::nanf(""), false}, {ModifyKind::feather, inf, false},
      {ModifyKind::border, -inf, false},           {ModifyKind::expand, 1e30f, true},
      {ModifyKind::contract, 1e30f, true},         {ModifyKind::border, 1e30f, true},
      {static_cast<ModifyKind>(9), 3.0f, false},
  };
  for (const Case& c : cases) {
    SelectionMask s = selection_of(block);
    modify_selection_mask(s, c.kind, c.amount);
    EXPECT_EQ(s.mask != block.px, c.changes) << int(c.kind) << " " << c.amount;
  }
  SelectionMask grown = selection_of(block);
  modify_selection_mask(grown, ModifyKind::expand, 1e30f);
  EXPECT_EQ(grown.mask, Bytes(20 * 16, 255));
  SelectionMask gone = selection_of(block);
  modify_selection_mask(gone, ModifyKind::contract, 1e30f);
  EXPECT_FALSE(gone.has_selection);
}

TEST(ModifySelection, NothingWithoutASelection) {
  for (ModifyKind k : {ModifyKind::expand, ModifyKind::contract, ModifyKind::border, ModifyKind::feather}) {
    SelectionMask s = create_canvas_byte_texture(6, 6);
    s.texture_writes.clear();
    modify_selection_mask(s, k, 3);
    EXPECT_EQ(s.mask, Bytes(36, 0));
    EXPECT_TRUE(s.texture_writes.empty());
  }
}

}  // namespace
}  // namespace tamsel::document
