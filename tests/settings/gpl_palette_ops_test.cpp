#include "settings/gpl_palette_ops.h"

#include <gtest/gtest.h>

#include <fstream>

#include "settings/gpl_palette.h"
#include "support/temp_dir.h"

namespace tamsel::settings {
namespace {

Settings gplo_with_palettes(std::size_t count, std::uint64_t active) {
  Settings s;
  for (std::size_t i = 0; i < count; ++i) {
    s.swatch_palettes.push_back({"P" + std::to_string(i), {{static_cast<std::uint8_t>(i), 0, 0}}});
  }
  s.active_swatch_palette = active;
  return s;
}

TEST(SwatchPaletteOps, NewPaletteIsNumberedSelectedAndCapped) {
  Settings s = gplo_with_palettes(2, 0);
  auto made = add_new_palette(s);
  EXPECT_TRUE(made.changed);
  EXPECT_FALSE(made.notice);
  ASSERT_EQ(s.swatch_palettes.size(), 3u);
  EXPECT_EQ(s.swatch_palettes[2], (SwatchPalette{"Palette 3", {}}));
  EXPECT_EQ(s.active_swatch_palette, 2u);

  Settings full = gplo_with_palettes(kMaxSwatchPalettes, 5);
  const Settings before = full;
  auto refused = add_new_palette(full);
  EXPECT_FALSE(refused.changed);
  ASSERT_TRUE(refused.notice);
  EXPECT_EQ(refused.notice->title, "Could not add palette");
  EXPECT_EQ(refused.notice->body, "You already have 64 palettes, the most Tamsel keeps. Delete one and try again.");
  EXPECT_EQ(full, before);
}

TEST(SwatchPaletteOps, ImportAppendsOrExplainsWhyNot) {
  testing::TempDir dir;
  {
    std::ofstream(dir / "Warm.gpl") << "GIMP Palette\n255 0 0 red\n0 0 255\n";
    std::ofstream(dir / "bad.gpl") << "GIMP Palette\n1 2\n";
  }
  Settings s = gplo_with_palettes(1, 0);
  auto imported = import_gimp_palette(s, dir / "Warm.gpl");
  EXPECT_TRUE(imported.changed);
  EXPECT_FALSE(imported.notice);
  ASSERT_EQ(s.swatch_palettes.size(), 2u);
  EXPECT_EQ(s.swatch_palettes[1], (SwatchPalette{"Warm", {{255, 0, 0}, {0, 0, 255}}}));
  EXPECT_EQ(s.active_swatch_palette, 1u);

  auto bad = import_gimp_palette(s, dir / "bad.gpl");
  EXPECT_FALSE(bad.changed);
  ASSERT_TRUE(bad.notice);
  EXPECT_EQ(bad.notice->title, "Could not import palette");
  EXPECT_EQ(bad.notice->body, "line 2: expected red, green, and blue values");
  EXPECT_EQ(s.swatch_palettes.size(), 2u);

  Settings full = gplo_with_palettes(kMaxSwatchPalettes, 0);
  auto refused = import_gimp_palette(full, dir / "Warm.gpl");
  EXPECT_FALSE(refused.changed);
  ASSERT_TRUE(refused.notice);
  EXPECT_EQ(refused.notice->title, "Could not import palette");
  EXPECT_EQ(refused.notice->body,
            "You already have 64 palettes, the most Tamsel keeps. Delete one and import again.");
  EXPECT_EQ(full.swatch_palettes.size(), kMaxSwatchPalettes);
}

TEST(SwatchPaletteOps, DeleteKeepsTheActiveIndexInRange) {
  struct Case {
    std::size_t count;
    std::uint64_t active, removed;
    bool changed;
    std::uint64_t active_after;
  };
  const std::vector<Case> cases = {
      {3, 2, 2, true, 1},  // the active last palette: the new last one
      {3, 0, 2, true, 0},
      {3, 1, 0, true, 1},
      {1, 0, 0, true, 0},  // none left
      {2, 1, 2, false, 1},
      {2, 1, UINT64_MAX, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " palettes, active " << c.active << ", removing " << c.removed);
    Settings s = gplo_with_palettes(c.count, c.active);
    EXPECT_EQ(delete_palette(s, c.removed), c.changed);
    EXPECT_EQ(s.swatch_palettes.size(), c.changed ? c.count - 1 : c.count);
    EXPECT_EQ(s.active_swatch_palette, c.active_after);
    if (c.changed) {
      for (const auto& p : s.swatch_palettes) EXPECT_NE(p.name, "P" + std::to_string(c.removed));
    }
  }
}

TEST(SwatchPaletteOps, RenameSelectAndSwatchesIgnoreOutOfRange) {
  Settings s = gplo_with_palettes(2, 0);
  EXPECT_TRUE(rename_palette(s, 1, " \tSkin tones\xE3\x80\x80 "));
  EXPECT_EQ(s.swatch_palettes[1].name, "Skin tones");
  EXPECT_FALSE(rename_palette(s, 1, "   "));
  EXPECT_FALSE(rename_palette(s, 2, "Other"));
  EXPECT_EQ(s.swatch_palettes[1].name, "Skin tones");

  EXPECT_TRUE(select_palette(s, 1));
  EXPECT_FALSE(select_palette(s, 2));
  EXPECT_EQ(s.active_swatch_palette, 1u);

  EXPECT_TRUE(add_swatch(s, {7, 8, 9}));
  EXPECT_EQ(s.swatch_palettes[1].colors, (std::vector<RgbColor>{{1, 0, 0}, {7, 8, 9}}));
  EXPECT_TRUE(set_swatch_color(s, {4, 5, 6}, 1, 0));
  EXPECT_FALSE(set_swatch_color(s, {4, 5, 6}, 1, 2));
  EXPECT_FALSE(set_swatch_color(s, {4, 5, 6}, 2, 0));
  EXPECT_TRUE(delete_swatch(s, 1, 1));
  EXPECT_FALSE(delete_swatch(s, 1, 1));
  EXPECT_FALSE(delete_swatch(s, 9, 0));
  EXPECT_EQ(s.swatch_palettes[1].colors, (std::vector<RgbColor>{{4, 5, 6}}));
  EXPECT_EQ(s.swatch_palettes[0].colors, (std::vector<RgbColor>{{0, 0, 0}}));

  Settings empty;
  EXPECT_FALSE(add_swatch(empty, {1, 1, 1}));
  EXPECT_TRUE(empty.swatch_palettes.empty());
}

}  // namespace
}  // namespace tamsel::settings
