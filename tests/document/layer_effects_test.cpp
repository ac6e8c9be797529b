#include "document/layer_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "document/effect_outputs.h"

namespace tamsel::document {
namespace {

LayerEffects fx_one_drop_shadow() {
  LayerEffects s;
  s.drop_shadows = {ShadowEffect{}};
  return s;
}

PatternOverlayEffect fx_pattern(uint32_t w, uint32_t h, std::size_t bytes) {
  PatternOverlayEffect p;
  p.pixels.resize(bytes);
  p.width = w;
  p.height = h;
  return p;
}

template <class T, class F>
T fx_with(F&& edit) {
  T v{};
  edit(v);
  return v;
}

TEST(LayerEffectsModel, SlotsFollowKindOrderAndCountBevelTwice) {
  LayerEffects s;
  EXPECT_TRUE(effect_output_slots(s).empty());
  EXPECT_FALSE(validate_layer_effects(s)) << "an empty stack is not valid";
  s.strokes = {StrokeEffect{}, StrokeEffect{}};
  s.bevel = BevelEffect{};
  s.drop_shadows = {ShadowEffect{}};
  s.outer_glow = OuterGlowEffect{};
  s.color_overlays = {ColorOverlayEffect{}};
  const std::vector<EffectSlot> want = {
      {0, EffectKind::drop_shadow}, {0, EffectKind::outer_glow},    {0, EffectKind::color_overlay},
      {0, EffectKind::stroke},      {1, EffectKind::stroke},        {0, EffectKind::bevel_shadows},
      {0, EffectKind::bevel_highlights}};
  EXPECT_EQ(effect_output_slots(s), want);
  EXPECT_EQ(effect_slot_count(s), 7u);
  EXPECT_EQ(layer_effect_enabled_by_key(s, "stroke"), 2u);
  EXPECT_EQ(layer_effect_enabled_by_key(s, "bevel"), 1u);
  EXPECT_EQ(layer_effect_enabled_by_key(s, "inner_glow"), 0u);
  EXPECT_EQ(effect_output_name("Ink", EffectKind::bevel_highlights), "Ink's Bevel Highlights");
}

TEST(LayerEffectsModel, SlotAttributesCarryClipRules) {
  LayerEffects s;
  s.strokes = {fx_with<StrokeEffect>([](auto& t) { t.position = kStrokeInside; }), StrokeEffect{}};
  s.bevel = fx_with<BevelEffect>([](auto& b) { b.style = kBevelOuter; });
  s.inner_glows = {InnerGlowEffect{}};
  EXPECT_TRUE(effect_slot_attributes(s, {0, EffectKind::stroke})->clipped);
  EXPECT_FALSE(effect_slot_attributes(s, {1, EffectKind::stroke})->clipped);
  EXPECT_FALSE(effect_slot_attributes(s, {0, EffectKind::bevel_shadows})->clipped);
  EXPECT_TRUE(effect_slot_attributes(s, {0, EffectKind::inner_glow})->clipped);
  EXPECT_EQ(effect_slot_attributes(s, {0, EffectKind::bevel_shadows})->blend_mode, kEffectBlendMultiply);
  EXPECT_FALSE(effect_slot_attributes(s, {2, EffectKind::stroke}));
}

TEST(LayerEffectsModel, ValidationRefusesEachBrokenRule) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(LayerEffects&)> edit;
    bool valid;
  };
  const Case cases[] = {
      {"defaults", [](LayerEffects&) {}, true},
      {"edge values", [](LayerEffects& s) { s.drop_shadows[0] = {1, -360, 1000, 1, 0, {}, 1}; }, true},
      {"eleven drop shadows", [](LayerEffects& s) { s.drop_shadows.resize(11); }, false},
      {"ten drop shadows", [](LayerEffects& s) { s.drop_shadows.resize(10); }, true},
      {"angle 360.001", [](LayerEffects& s) { s.drop_shadows[0].angle = 360.001f; }, false},
      {"NaN size", [nan](LayerEffects& s) { s.drop_shadows[0].size = nan; }, false},
      {"pass through", [](LayerEffects& s) { s.color_overlays = {{1, {}, kEffectBlendPassThrough}}; }, false},
      {"dissolve", [](LayerEffects& s) { s.color_overlays = {{1, {}, 27}}; }, true},
      {"unsupported name", [](LayerEffects& s) { s.unsupported = {"satin"}; }, false},
      {"gradient with equal stops",
       [](LayerEffects& s) {
         s.gradient_overlays = {GradientOverlayEffect{}};
         s.gradient_overlays[0].stops = {{0, 1, {}}, {0.5f, 1, {}}, {0.5f, 1, {}}, {1, 1, {}}};
       },
       true},
      {"gradient stops out of order",
       [](LayerEffects& s) {
         s.gradient_overlays = {GradientOverlayEffect{}};
         s.gradient_overlays[0].stops = {{0, 1, {}}, {0.6f, 1, {}}, {0.5f, 1, {}}};
       },
       false},
      {"gradient with one stop",
       [](LayerEffects& s) {
         s.gradient_overlays = {GradientOverlayEffect{}};
         s.gradient_overlays[0].stops.resize(1);
       },
       false},
      {"gradient with 17 stops",
       [](LayerEffects& s) {
         s.gradient_overlays = {GradientOverlayEffect{}};
         s.gradient_overlays[0].stops.assign(17, {});
       },
       false},
      {"gradient scale 0.09",
       [](LayerEffects& s) { s.gradient_overlays = {fx_with<GradientOverlayEffect>([](auto& g) { g.scale = 0.09f; })}; }, false},
      {"pattern 8192 x 1",
       [](LayerEffects& s) {
         s.pattern_overlays = {fx_pattern(8192, 1, 32768)};
       },
       true},
      {"pattern one byte short",
       [](LayerEffects& s) {
         s.pattern_overlays = {fx_pattern(2, 2, 15)};
       },
       false},
      {"bevel depth 0.0099", [](LayerEffects& s) { s.bevel = fx_with<BevelEffect>([](auto& b) { b.depth = 0.0099f; }); }, false},
      {"bevel depth 0.01", [](LayerEffects& s) { s.bevel = fx_with<BevelEffect>([](auto& b) { b.depth = 0.01f; }); }, true},
      {"bevel altitude 90.5", [](LayerEffects& s) { s.bevel = fx_with<BevelEffect>([](auto& b) { b.altitude = 90.5f; }); }, false},
  };
  for (const Case& c : cases) {
    LayerEffects s = fx_one_drop_shadow();
    c.edit(s);
    EXPECT_EQ(validate_layer_effects(s), c.valid) << c.name;
  }
}

TEST(LayerEffectsModel, MemoryCheckBoundsWorkspaceAndBlurSamples) {
  const LayerEffects one = fx_one_drop_shadow();
  // 9 canvas grids of 4 bytes for one drop shadow.
  EXPECT_EQ(*check_layer_effects_memory(100, 100, one), 100u * 100 * 4 * 9);
  auto big = check_layer_effects_memory(16384, 16384, one);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message, "the layer-effects workspace needs 9663676416 bytes, above the 1073741824-byte safe limit");
  EXPECT_FALSE(check_layer_effects_memory(0, 10, one));

  LayerEffects shadow = one;
  shadow.drop_shadows[0].size = 100;
  auto refused = check_layer_effects_memory(1000, 1000, shadow);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "the layer-effects blur needs 434000000 kernel samples, above the 268435456-sample safe limit");
  shadow.drop_shadows[0].size = 50;
  EXPECT_TRUE(check_layer_effects_memory(1000, 1000, shadow));
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), 1001.0f}) {
    shadow.drop_shadows[0].size = bad;
    auto r = check_layer_effects_memory(100, 100, shadow);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "the layer-effects blur work overflowed");
  }
}

// Layers: 0 paper, 1 owner (id 10), outputs 20 and 21 above.
std::vector<Layer> fx_layers() {
  std::vector<Layer> layers;
  for (uint64_t id : {1, 10, 20, 21}) layers.push_back(new_raster_layer(id, "L", 1, 1));
  return layers;
}

TEST(LayerEffectsModel, ConsistencyRefusesBrokenBindings) {
  LayerEffects two = fx_one_drop_shadow();
  two.strokes = {StrokeEffect{}};
  struct Case {
    const char* name;
    std::vector<uint64_t> outputs;
    std::function<void(std::vector<Layer>&)> edit;
    bool consistent;
  };
  const Case cases[] = {
      {"good", {20, 21}, [](std::vector<Layer>&) {}, true},
      {"one short", {20}, [](std::vector<Layer>&) {}, false},
      {"owner among outputs", {10, 21}, [](std::vector<Layer>&) {}, false},
      {"an id twice", {20, 20}, [](std::vector<Layer>&) {}, false},
      {"missing layer", {20, 99}, [](std::vector<Layer>&) {}, false},
      {"text output", {20, 21}, [](std::vector<Layer>& l) { l[2].text = TextSettings{}; }, false},
      {"fill output", {20, 21}, [](std::vector<Layer>& l) { l[2].fill = std::make_unique<FillLayerSettings>(); }, false},
      {"clone output", {20, 21}, [](std::vector<Layer>& l) { l[3].clone_link = CloneSource{1, 0, 0}; }, false},
      {"colorize output", {20, 21},
       [](std::vector<Layer>& l) { l[3].colorize = std::make_unique<ColorizeSettings>(); }, false},
      {"output with effects", {20, 21},
       [](std::vector<Layer>& l) { l[3].effects = std::make_unique<LayerEffectState>(); }, false},
      {"masked output", {20, 21}, [](std::vector<Layer>& l) { l[3].mask = LayerMask{TileSlots(1), true}; }, true},
      {"owner id twice", {20, 21}, [](std::vector<Layer>& l) { l[0].id = 10; }, false},
  };
  for (const Case& c : cases) {
    std::vector<Layer> layers = fx_layers();
    c.edit(layers);
    EXPECT_EQ(effect_outputs_consistent(layers, 10, two, c.outputs, 64, 64), c.consistent) << c.name;
  }
  std::vector<Layer> layers = fx_layers();
  EXPECT_TRUE(effect_outputs_unlocked(layers, 10, two, std::vector<uint64_t>{20, 21}, 64, 64));
  layers[3].locked = true;
  EXPECT_FALSE(effect_outputs_unlocked(layers, 10, two, std::vector<uint64_t>{20, 21}, 64, 64));
}

TEST(LayerEffectsModel, NewOutputsArePlacedByGroup) {
  // Stack: 0 paper, 1 owner(10), 2 clipped layer(30), 3 top layer(40).
  std::vector<Layer> layers;
  for (uint64_t id : {1, 10, 30, 40}) layers.push_back(new_raster_layer(id, "L", 1, 1));
  layers[2].clipped = true;
  LayerEffects s;
  s.drop_shadows = {ShadowEffect{}, ShadowEffect{}};
  s.color_overlays = {ColorOverlayEffect{}};
  s.strokes = {StrokeEffect{}};
  const auto slots = effect_output_slots(s);  // ds0, ds1, color, stroke
  std::vector<std::optional<uint64_t>> none(slots.size());
  EXPECT_EQ(effect_output_insert_index(layers, 1, slots, none, 0), 1u) << "below: under the owner";
  EXPECT_EQ(effect_output_insert_index(layers, 1, slots, none, 2), 2u) << "inner: above the owner";
  EXPECT_EQ(effect_output_insert_index(layers, 1, slots, none, 3), 3u) << "top: above the clipped layers";

  // With the second shadow bound at index 1 (id 50), the first goes under it;
  // a bound colour overlay lifts the stroke above it too.
  layers.insert(layers.begin() + 1, new_raster_layer(50, "S2", 1, 1));
  std::vector<std::optional<uint64_t>> bound = {std::nullopt, 50, std::nullopt, std::nullopt};
  EXPECT_EQ(effect_output_insert_index(layers, 2, slots, bound, 0), 1u);
  bound[2] = 30;
  EXPECT_EQ(effect_output_insert_index(layers, 2, slots, bound, 3), 4u);
  // A reference layer outside the owner's folder does not count.
  layers[1].folder = 77;
  bound[2] = std::nullopt;
  EXPECT_EQ(effect_output_insert_index(layers, 2, slots, bound, 0), 2u);
}

TEST(LayerEffectsModel, OutputAttributesFollowTheOwner) {
  Layer out = new_raster_layer(5, "o", 1, 1);
  const EffectSlotAttributes shadow{0.75f, kEffectBlendMultiply, false};
  EXPECT_TRUE(apply_effect_output_attributes(out, shadow, 0.5f, true, false));
  EXPECT_FLOAT_EQ(out.opacity, 0.375f);
  EXPECT_EQ(out.blend_mode, BlendMode::multiply);
  EXPECT_FALSE(apply_effect_output_attributes(out, shadow, 0.5f, true, false)) << "nothing changed";
  EXPECT_TRUE(apply_effect_output_attributes(out, shadow, 1.0f, false, true));
  EXPECT_FLOAT_EQ(out.opacity, 0.75f) << "the output's own opacity is never an input";
  EXPECT_FALSE(out.visible);
  EXPECT_TRUE(out.clipped) << "a clipped owner clips even its shadow";
}

}  // namespace
}  // namespace tamsel::document
