// The brush creator's mark kinds, the merge of imported brushes into the
// preset list, and the Height paper texture shared by dabs and ribbons.
#include <gtest/gtest.h>

#include "paint/brushlib_records.h"
#include "paint/stamp_kernels.h"

namespace tamsel::paint {
namespace {

TEST(BrushMarkKinds, EachKindIsTheDefaultBrushWithItsCharacter) {
  BrushData plain = create_brush_from_mark_kind(BrushMarkKind::plain_round);
  EXPECT_EQ(plain.name, "Plain round");
  EXPECT_EQ(plain.folder, "Painting");
  plain.name = "Round";
  plain.folder = "Basic";
  BrushData def = default_brush();
  EXPECT_EQ(plain.size, def.size);
  EXPECT_EQ(plain.size_dynamics, def.size_dynamics);
  for (uint8_t k = 0; k < kBrushMarkKindCount; ++k) {
    const BrushData a = create_brush_from_mark_kind(static_cast<BrushMarkKind>(k));
    const BrushData b = create_brush_from_mark_kind(static_cast<BrushMarkKind>(k));
    EXPECT_EQ(a.tip != nullptr, k == 2 || k == 6) << int(k);
    if (a.tip) {
      EXPECT_EQ(a.tip->pixels, b.tip->pixels) << "the tip depends only on its seed";
    }
  }
  EXPECT_EQ(create_brush_from_mark_kind(BrushMarkKind::airbrush).folder, "Airbrush");
  EXPECT_EQ(create_brush_from_mark_kind(BrushMarkKind::spray).folder, "Airbrush");
  const BrushData blender = create_brush_from_mark_kind(BrushMarkKind::blender);
  EXPECT_TRUE(blender.smudge);
  EXPECT_FALSE(blender.size_dynamics.by_pressure);
  EXPECT_FLOAT_EQ(create_brush_from_mark_kind(BrushMarkKind::inking_pen).size_dynamics.curve.gamma, 1.6f);
}

BrushData imported_named(std::string name, std::string pack = "", std::string folder = "Own") {
  BrushData b;
  b.name = std::move(name);
  b.pack = std::move(pack);
  b.folder = std::move(folder);
  return b;
}

TEST(ImportedBrushes, SamePackAndNameReplaceInPlaceAndKeepTheFolder) {
  std::vector<BrushData> presets = {imported_named("Builtin", "Set"), imported_named("Ink", "Set", "Moved by user")};
  const std::map<std::string, std::string> remembered = {{std::string("Set\x1F") + "Smear", "Blend"}};
  // Built-ins (below index 1) are never replaced, even when the pair matches.
  auto r = add_imported_brushes(presets, remembered, 1, "Set", "Set",
                                {imported_named("Builtin"), imported_named("Ink"), imported_named("Smear"), imported_named("Ink", "", "Later")});
  ASSERT_EQ(presets.size(), 4u);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.added, 2u);
  EXPECT_EQ(r.last_index, 1u) << "the later record of the same pair wins";
  EXPECT_EQ(presets[1].folder, "Moved by user");
  EXPECT_EQ(presets[1].name, "Ink");
  EXPECT_EQ(presets[2].folder, "Set") << "a new brush goes to the importer's folder";
  EXPECT_EQ(presets[3].folder, "Blend") << "a remembered folder wins";
  EXPECT_TRUE(presets[3].smudge) << "a brush filed into Blend smudges";
  // Importing the same file again keeps the list length.
  r = add_imported_brushes(presets, remembered, 1, "Set", "Set", {imported_named("Builtin"), imported_named("Smear")});
  EXPECT_EQ(presets.size(), 4u);
  EXPECT_EQ(r.added, 0u);
  // Same name in another pack is a different brush; an empty import changes nothing.
  r = add_imported_brushes(presets, remembered, 1, "Other", std::nullopt, {imported_named("Ink")});
  EXPECT_EQ(presets.size(), 5u);
  r = add_imported_brushes(presets, remembered, 1, std::nullopt, std::nullopt, {});
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.added, 0u);
}

TEST(PaperTextureModes, HeightFollowsTheDepositRuleForEveryTexel) {
  // The deposit's Height rule divides by 1 - (1 - g), which differs from g in
  // single precision for some texels; dabs and ribbons share this one rule.
  bool differs_from_plain_g = false;
  for (int texel = 0; texel <= 255; ++texel) {
    const float g = static_cast<float>(texel) / 255.0f;
    for (float w : {0.3f, 0.7f, 0.95f}) {
      const float expected = std::clamp((w - (1 - g)) / std::max(1 - (1 - g), 0.05f), 0.0f, 1.0f);
      EXPECT_EQ(apply_paper_texture_mode(TextureMode::height, w, g), expected);
      differs_from_plain_g |= expected != std::clamp((w - (1 - g)) / std::max(g, 0.05f), 0.0f, 1.0f);
    }
  }
  EXPECT_TRUE(differs_from_plain_g) << "the two forms must differ somewhere for this test to mean anything";
  EXPECT_FLOAT_EQ(apply_paper_texture_mode(TextureMode::multiply, 0.5f, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(apply_paper_texture_mode(TextureMode::subtract, 0.3f, 0.5f), 0.0f);
}

}  // namespace
}  // namespace tamsel::paint
