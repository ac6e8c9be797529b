#include "document/selection_mask.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "document/selection_channels.h"

namespace tamsel::document {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bounds of the non-zero bytes, found the slow way.
PixelBounds brute_bounds(const SelectionMask& s) {
  PixelBounds b;
  for (std::uint64_t y = 0; y < s.height; ++y)
    for (std::uint64_t x = 0; x < s.width; ++x) {
      if (!s.mask[y * s.width + x]) continue;
      if (!b.present) b = {true, x, y, x, y};
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
  return b;
}

void expect_consistent(const SelectionMask& s) {
  EXPECT_EQ(s.mask.size(), std::size_t{s.width} * s.height);
  EXPECT_EQ(s.coverage.size(), s.mask.size());
  EXPECT_EQ(s.bounds, brute_bounds(s));
  EXPECT_EQ(s.has_selection, s.bounds.present);
}

std::uint8_t at(const SelectionMask& s, std::uint64_t x, std::uint64_t y) { return s.mask[y * s.width + x]; }

TEST(SelectionMaskStore, ReplaceAndClearKeepBoundsAndUploads) {
  SelectionMask s = create_canvas_byte_texture(8, 6);
  ASSERT_EQ(s.texture_writes, (std::vector<SelectionTextureWrite>{{0, 0, 8, 6, true}}));
  s.texture_writes.clear();
  Bytes m(48, 0);
  m[2 * 8 + 3] = 40, m[4 * 8 + 6] = 255;
  EXPECT_EQ(replace_selection_mask(s, m), Bytes(48, 0));
  expect_consistent(s);
  EXPECT_EQ(s.bounds, (PixelBounds{true, 3, 2, 6, 4}));
  // A plane of another length empties the selection and hands back the old mask.
  EXPECT_EQ(replace_selection_mask(s, Bytes(47, 9)), m);
  EXPECT_EQ(s.mask, Bytes(48, 0));
  EXPECT_FALSE(s.has_selection);
  EXPECT_FALSE(s.bounds.present);

  replace_selection_mask(s, m);
  s.texture_writes.clear();
  clear_selection_mask(s);
  expect_consistent(s);
  EXPECT_EQ(s.mask, Bytes(48, 0));
  EXPECT_EQ(s.texture_writes, (std::vector<SelectionTextureWrite>{{3, 2, 4, 3, false}}));
}

TEST(SelectionMaskStore, ComposeModesTable) {
  struct Case {
    SelectionMode mode;
    std::uint8_t coverage, base, expected;
    bool empty_base;
  };
  const Case cases[] = {
      {SelectionMode::replace, 77, 200, 77, false},   {SelectionMode::add, 200, 100, 255, false},
      {SelectionMode::add, 20, 100, 120, false},      {SelectionMode::subtract, 200, 100, 0, false},
      {SelectionMode::subtract, 30, 100, 70, false},  {SelectionMode::intersect, 30, 200, 30, false},
      {SelectionMode::intersect, 200, 30, 30, false}, {SelectionMode::add, 90, 0, 90, true},  // Replace
  };
  for (const Case& c : cases) {
    SelectionMask s = create_canvas_byte_texture(10, 10);
    Bytes base(100, 0);
    base[5 * 10 + 5] = c.base;
    replace_selection_mask(s, base);
    Bytes plane(100, 0);
    plane[5 * 10 + 5] = c.coverage;
    set_coverage_from_plane(s, plane, c.mode, c.empty_base ? Bytes{} : base);
    EXPECT_EQ(at(s, 5, 5), c.expected) << int(c.mode) << " " << int(c.coverage) << " " << int(c.base);
    expect_consistent(s);
  }
}

TEST(SelectionMaskStore, GestureRecomposesAndEmptyCoverageEmptiesReplace) {
  // A drag that shrinks: each composition restores what the last coverage held.
  SelectionMask s = create_canvas_byte_texture(40, 30);
  Bytes base(1200, 0);
  for (int x = 0; x < 5; ++x) base[20 * 40 + x] = 255;
  replace_selection_mask(s, base);
  set_coverage_rect(s, 10, 10, 30, 25, SelectionMode::add, base);
  set_coverage_rect(s, 10, 10, 14, 12, SelectionMode::add, base);
  Bytes expected = base;
  for (int y = 10; y < 12; ++y)
    for (int x = 10; x < 14; ++x) expected[y * 40 + x] = 255;
  EXPECT_EQ(s.mask, expected);
  expect_consistent(s);
  // Replace with nothing drawn empties the selection.
  set_coverage_rect(s, 3, 3, 3, 9, SelectionMode::replace, base);
  EXPECT_FALSE(s.coverage_bounds.present);
  EXPECT_EQ(s.mask, Bytes(1200, 0));
  EXPECT_FALSE(s.has_selection);
}

TEST(SelectionMaskStore, RectCoverageIsAntialiasedAndClipped) {
  SelectionMask s = create_canvas_byte_texture(20, 16);
  set_coverage_rect(s, 10.5f, 10.0f, 12.0f, 11.0f, SelectionMode::replace, {});
  EXPECT_EQ(at(s, 10, 10), 128);
  EXPECT_EQ(at(s, 11, 10), 255);
  EXPECT_EQ(at(s, 12, 10), 0);
  EXPECT_EQ(s.coverage_bounds, (PixelBounds{true, 10, 10, 11, 10}));
  // Reversed corners, a quarter pixel in each direction, and points off the canvas.
  set_coverage_rect(s, 25.0f, 2.75f, 17.75f, -4.0f, SelectionMode::replace, {});
  EXPECT_EQ(s.coverage_bounds, (PixelBounds{true, 17, 0, 19, 2}));
  EXPECT_EQ(at(s, 17, 0), 64);  // 0.25 * 255 + 0.5
  EXPECT_EQ(at(s, 18, 2), 191);
  EXPECT_EQ(at(s, 17, 2), 48);  // 0.25 * 0.75
  EXPECT_EQ(at(s, 11, 10), 0);  // the first rectangle is gone
  expect_consistent(s);
  // Non-finite corners draw nothing.
  set_coverage_rect(s, std::nanf(""), 0, 5, 5, SelectionMode::replace, {});
  EXPECT_FALSE(s.has_selection);
}

TEST(SelectionMaskStore, FeatherSoftensOnlyFromHalfAPixel) {
  const auto drawn = [](float feather) {
    SelectionMask s = create_canvas_byte_texture(40, 40);
    s.feather = feather;
    set_coverage_rect(s, 20, 20, 30, 30, SelectionMode::replace, {});
    return s;
  };
  const SelectionMask hard = drawn(0.4f);
  EXPECT_EQ(hard.coverage_bounds, (PixelBounds{true, 20, 20, 29, 29}));
  EXPECT_EQ(at(hard, 20, 20), 255);
  EXPECT_EQ(at(hard, 19, 20), 0);
  const SelectionMask soft = drawn(1.0f);
  // Grown by 3 * 1 + 1 on each side, clipped to the canvas.
  EXPECT_EQ(soft.coverage_bounds, (PixelBounds{true, 16, 16, 33, 33}));
  EXPECT_LT(at(soft, 20, 20), 255);
  EXPECT_GT(at(soft, 19, 20), 0);
  EXPECT_EQ(at(soft, 25, 25), 255);
  expect_consistent(soft);
  SelectionMask edge = create_canvas_byte_texture(12, 12);
  edge.feather = 1.0f;
  set_coverage_rect(edge, 0, 0, 3, 3, SelectionMode::replace, {});
  EXPECT_EQ(edge.coverage_bounds, (PixelBounds{true, 0, 0, 6, 6}));
}

TEST(SelectionMaskStore, SelectedTilesAreCachedUntilTheMaskChanges) {
  SelectionMask s = create_canvas_byte_texture(600, 300);
  Bytes m(600 * 300, 0);
  m[299 * 600 + 599] = 1;
  replace_selection_mask(s, m);
  EXPECT_EQ(selected_tile_indices(s), (std::vector<std::uint64_t>{5}));
  ASSERT_TRUE(s.selected_tiles_cache);
  m[10 * 600 + 300] = 9;  // tile 1; tiles 2 and 4 lie inside the bounds but are empty
  replace_selection_mask(s, m);
  EXPECT_FALSE(s.selected_tiles_cache);
  EXPECT_EQ(selected_tile_indices(s), (std::vector<std::uint64_t>{1, 5}));
  clear_selection_mask(s);
  EXPECT_TRUE(selected_tile_indices(s).empty());
}

TEST(SelectionMaskStore, DeltaPicksTheSmallerRecordAndUndoRedoAreExact) {
  std::mt19937 rng(7);
  SelectionMask s = create_canvas_byte_texture(300, 200);
  Bytes varied(300 * 200);
  for (auto& b : varied) b = static_cast<std::uint8_t>(rng());
  replace_selection_mask(s, varied);
  struct Case {
    const char* what;
    Bytes before;
    bool whole;
  };
  // A small change of a varied mask keeps the rectangle; selecting all from
  // nothing packs the empty mask at two bytes per 130.
  Bytes small_change = varied;
  for (int y = 40; y < 43; ++y)
    for (int x = 7; x < 12; ++x) small_change[y * 300 + x] ^= 0x5a;
  const Case cases[] = {{"small change", small_change, false}, {"select all", Bytes(60000, 0), true}};
  for (const Case& c : cases) {
    const Bytes after = c.whole ? Bytes(60000, 255) : varied;
    replace_selection_mask(s, c.before);
    replace_selection_mask(s, after);
    auto delta = build_selection_delta(s, c.before);
    ASSERT_TRUE(delta) << c.what;
    if (c.whole) {
      const auto* w = std::get_if<SelectionWholeMask>(&*delta);
      ASSERT_TRUE(w) << c.what;
      EXPECT_EQ(w->packed.size(), 2 * ((60000 + 129) / 130));
    } else {
      const auto* r = std::get_if<SelectionPatch>(&*delta);
      ASSERT_TRUE(r) << c.what;
      EXPECT_EQ((std::array<std::uint32_t, 4>{r->x0, r->y0, r->x1, r->y1}), (std::array<std::uint32_t, 4>{7, 40, 11, 42}));
    }
    ASSERT_TRUE(apply_selection_delta(s, *delta));  // undo
    EXPECT_EQ(s.mask, c.before) << c.what;
    expect_consistent(s);
    ASSERT_TRUE(apply_selection_delta(s, *delta));  // redo
    EXPECT_EQ(s.mask, after) << c.what;
    expect_consistent(s);
  }
  EXPECT_FALSE(build_selection_delta(s, s.mask));     // nothing changed
  EXPECT_FALSE(build_selection_delta(s, Bytes(59999, 0)));  // cannot compare
  EXPECT_FALSE(whole_selection_delta(s, s.mask));
}

TEST(SelectionMaskStore, DeltasThatDoNotFitLeaveTheMaskAlone) {
  SelectionMask s = create_canvas_byte_texture(4, 3);
  Bytes m(12, 0);
  m[6] = 200;
  replace_selection_mask(s, m);
  s.texture_writes.clear();
  SelectionDelta cases[] = {
      SelectionPatch{0, 0, 4, 0, Bytes(5, 1)},  // past the right edge
      SelectionPatch{0, 0, 1, 0, Bytes(1, 1)},  // too few bytes
      SelectionPatch{1, 2, 0, 2, Bytes{}},      // reversed
      SelectionPatch{0, 3, 0, 3, Bytes(1, 1)},  // below the canvas
      SelectionWholeMask{pack_bytes_rle(Bytes(11, 0)), 11},
      SelectionWholeMask{pack_bytes_rle(Bytes(11, 0)), 12},  // decodes short
  };
  for (SelectionDelta& d : cases) {
    EXPECT_FALSE(apply_selection_delta(s, d));
    EXPECT_EQ(s.mask, m);
  }
  EXPECT_TRUE(s.texture_writes.empty());
  SelectionDelta patch = SelectionPatch{2, 1, 3, 1, {0, 9}};
  ASSERT_TRUE(apply_selection_delta(s, patch));
  EXPECT_EQ(std::get<SelectionPatch>(patch).bytes, (Bytes{200, 0}));
  EXPECT_EQ(s.bounds, (PixelBounds{true, 3, 1, 3, 1}));
  EXPECT_EQ(s.texture_writes, (std::vector<SelectionTextureWrite>{{2, 1, 2, 1, false}}));
}

TEST(SelectionMaskStore, ToolbarAnchorStandsBelowTheMiddle) {
  SelectionMask s = create_canvas_byte_texture(20, 20);
  EXPECT_FALSE(selection_toolbar_anchor_of(s));
  set_coverage_rect(s, 3, 4, 9, 12, SelectionMode::replace, {});
  EXPECT_EQ(selection_toolbar_anchor_of(s), (CanvasAnchor{5.5f, 11.0f}));
}

}  // namespace
}  // namespace tamsel::document
