// Live layer effects in the stored document: a stack of every kind survives
// save and open through the container, and the load checks drop exactly the
// record pairs that cannot be trusted.
#include "document/format/effect_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "document/format/model_decoder.h"
#include "document/format/model_encoder.h"
#include "document/format/native_container.h"
#include "document/format/native_reader.h"

namespace tamsel::format {
namespace {

namespace dm = tamsel::document;

constexpr uint32_t kFxCanvas = 256;

dm::LayerEffects fxt_every_kind() {
  dm::LayerEffects fx;
  fx.drop_shadows = {dm::ShadowEffect{0.5f, 45, 7, 0.25f, 9, {1, 2, 3}, 27}, dm::ShadowEffect{}};
  fx.inner_shadows = {dm::ShadowEffect{}};
  fx.strokes = {dm::StrokeEffect{0.8f, 2, {9, 9, 9}, 30, dm::kStrokeCenter}};
  fx.color_overlays = {dm::ColorOverlayEffect{}};
  fx.inner_glows = {dm::InnerGlowEffect{0.4f, 0.5f, 3, {4, 5, 6}, 5, dm::kGlowSourceCenter}};
  dm::GradientOverlayEffect g;
  g.stops = {{0, 1, {1, 1, 1}}, {0.4f, 0.5f, {7, 8, 9}}, {1, 0, {255, 0, 0}}};
  g.shape = 3;
  g.reverse = 1;
  g.align_with_layer = 0;
  g.angle = -30;
  g.scale = 1.25f;
  fx.gradient_overlays = {g};
  dm::PatternOverlayEffect p;
  p.width = 2;
  p.height = 1;
  p.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  p.name = "Dots";
  p.id = "pat-1";
  p.scale = 50;
  p.offset_x = -3;
  fx.pattern_overlays = {p};
  dm::BevelEffect b;
  b.style = dm::kBevelOuter;
  b.direction = 0;
  b.soften = 2;
  fx.bevel = b;
  fx.outer_glow = dm::OuterGlowEffect{};
  return fx;
}

TEST(EffectRecords, EveryKindSurvivesSaveAndOpen) {
  dm::CpuTileDevice tiles;
  const dm::GridSize grid = dm::canvas_grid_size(kFxCanvas, kFxCanvas);
  std::vector<dm::Layer> layers;
  layers.push_back(dm::new_raster_layer(1, "Paper", grid.tile_count, grid.columns));
  layers.push_back(dm::new_raster_layer(2, "Ink", grid.tile_count, grid.columns));
  const dm::LayerEffects fx = fxt_every_kind();
  std::vector<uint64_t> outputs;
  for (uint64_t k = 0; k < dm::effect_slot_count(fx); ++k) {
    outputs.push_back(10 + k);
    layers.push_back(dm::new_raster_layer(10 + k, "out", grid.tile_count, grid.columns));
  }
  layers[1].effects = std::make_unique<dm::LayerEffectState>(dm::LayerEffectState{fx, outputs});
  dm::Document doc = document_from_loaded_layers(std::move(layers), 1, kFxCanvas, kFxCanvas);
  dm::EditHistory history;
  ModelEncodeInput in;
  in.width = in.height = kFxCanvas;
  auto rec = encode_document_model(tiles, doc, history, in);
  ASSERT_TRUE(rec.ok()) << rec.error().message;
  EXPECT_EQ(rec->layer_effects.size(), 1u);
  EXPECT_EQ(rec->layer_effects_extra.size(), 1u);
  auto zip = write_native_container(*rec, std::nullopt);
  ASSERT_TRUE(zip.ok()) << zip.error().message;
  auto read = read_native_document_from_memory(*zip, zip->size());
  ASSERT_TRUE(read.ok()) << read.error().message;
  dm::CpuTileDevice load_tiles;
  auto loaded = decode_document_model(load_tiles, std::move(read->record), read->stored_version);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  const dm::Layer& owner = loaded->document.layers[1];
  ASSERT_TRUE(owner.effects);
  EXPECT_EQ(owner.effects->effects, fx);
  EXPECT_EQ(owner.effects->outputs, outputs);
}

// Layers 1 (paper), 2 (owner), 3 and 4 (outputs), 5 (text).
struct FxtLoad {
  std::vector<dm::Layer> layers;
  dm::EditHistory history;
  std::vector<LayerEffectsEntry> main;
  std::vector<LayerEffectsExtraWire> extra;
};

FxtLoad fxt_base() {
  FxtLoad f;
  for (uint64_t id = 1; id <= 5; ++id) f.layers.push_back(dm::new_raster_layer(id, "L", 1, 1));
  f.layers[4].text = dm::TextSettings{};
  LayerEffectsEntry e;
  e.layer_id = 2;
  e.generated_layer_ids = {3, 4};
  EffectShadowWire shadow;
  shadow.opacity = 0.5f;
  shadow.size = 4;
  shadow.distance = 3;
  e.effects.drop_shadows = {shadow};
  EffectStrokeWire stroke;
  stroke.opacity = 1;
  stroke.size = 2;
  e.effects.strokes = {stroke};
  f.main.push_back(e);
  return f;
}

TEST(EffectRecords, LoadChecksDropUntrustedPairs) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(FxtLoad&)> edit;
    bool installed;
  };
  const Case cases[] = {
      {"valid", [](FxtLoad&) {}, true},
      {"opacity -0.0 passes", [](FxtLoad& f) { f.main[0].effects.drop_shadows[0].opacity = -0.0f; }, true},
      {"opacity above 1", [](FxtLoad& f) { f.main[0].effects.drop_shadows[0].opacity = 1.0000001f; }, false},
      {"opacity NaN", [nan](FxtLoad& f) { f.main[0].effects.drop_shadows[0].opacity = nan; }, false},
      {"negative opacity", [](FxtLoad& f) { f.main[0].effects.drop_shadows[0].opacity = -0.5f; }, false},
      {"blend index 30", [](FxtLoad& f) { f.main[0].effects.strokes[0].blend_mode = 30; }, false},
      {"stroke position 3", [](FxtLoad& f) { f.main[0].effects.strokes[0].position = 3; }, false},
      {"two main records", [](FxtLoad& f) { f.main.push_back(f.main[0]); }, false},
      {"three ids for two slots", [](FxtLoad& f) { f.main[0].generated_layer_ids.push_back(1); }, false},
      {"an output that is a text layer", [](FxtLoad& f) { f.main[0].generated_layer_ids[1] = 5; }, false},
      {"a masked output", [](FxtLoad& f) { f.layers[3].mask = dm::LayerMask{dm::TileSlots(1), true}; }, true},
      {"an output listed twice", [](FxtLoad& f) { f.main[0].generated_layer_ids[1] = 3; }, false},
      {"the owner among its outputs", [](FxtLoad& f) { f.main[0].generated_layer_ids[1] = 2; }, false},
      {"eleven drop shadows", [](FxtLoad& f) { f.main[0].effects.drop_shadows.resize(11); }, false},
      {"no effect at all",
       [](FxtLoad& f) {
         f.main[0].effects = {};
         f.main[0].generated_layer_ids.clear();
       },
       false},
      {"an unknown owner", [](FxtLoad& f) { f.main[0].layer_id = 99; }, false},
      {"two extension records",
       [](FxtLoad& f) {
         LayerEffectsExtraWire x;
         x.layer_id = 2;
         f.extra = {x, x};
       },
       false},
  };
  for (const Case& c : cases) {
    FxtLoad f = fxt_base();
    c.edit(f);
    const LayerIdIndex index = index_layers_by_id(f.layers, f.history);
    validate_layer_effects_after_load(f.layers, f.history, index, std::move(f.main), std::move(f.extra), 64, 64);
    EXPECT_EQ(f.layers[1].effects != nullptr, c.installed) << c.name;
    for (std::size_t i = 2; i < f.layers.size(); ++i) EXPECT_FALSE(f.layers[i].effects) << c.name;
  }
}

TEST(EffectRecords, BlendIndicesSkipPassThroughAndBevelNeedsTwoOutputs) {
  FxtLoad f = fxt_base();
  f.main[0].effects.drop_shadows[0].blend_mode = 26;
  f.main[0].effects.strokes.clear();
  f.main[0].effects.drop_shadows.clear();
  f.main[0].effects.outer_glow = EffectGlowWire{{}, 26, 0.5f, 0, 3};
  f.main[0].generated_layer_ids = {3, 4, 1};
  LayerEffectsExtraWire x;
  x.layer_id = 2;
  x.bevel = EffectBevelWire{};
  x.bevel->altitude = 30;
  f.extra = {x};
  // An extension record of a layer without a main record is ignored.
  LayerEffectsExtraWire stray;
  stray.layer_id = 3;
  stray.inner_glows.resize(1);
  f.extra.push_back(stray);
  const LayerIdIndex index = index_layers_by_id(f.layers, f.history);
  validate_layer_effects_after_load(f.layers, f.history, index, std::move(f.main), std::move(f.extra), 64, 64);
  ASSERT_TRUE(f.layers[1].effects);
  EXPECT_EQ(f.layers[1].effects->effects.outer_glow->blend_mode, 27) << "index 26 is Dissolve";
  EXPECT_TRUE(f.layers[1].effects->effects.bevel);
  EXPECT_FALSE(f.layers[2].effects);
}

TEST(EffectRecords, OwnerKeptByTheHistoryGetsItsEffects) {
  FxtLoad f = fxt_base();
  dm::Layer owner = std::move(f.layers[1]);
  f.layers.erase(f.layers.begin() + 1);
  f.history.undo.emplace_back(dm::entry::LayerRemoved{std::move(owner), 1});
  const LayerIdIndex index = index_layers_by_id(f.layers, f.history);
  validate_layer_effects_after_load(f.layers, f.history, index, std::move(f.main), std::move(f.extra), 64, 64);
  const auto* removed = f.history.undo[0].as<dm::entry::LayerRemoved>();
  ASSERT_TRUE(removed->layer.effects);
  EXPECT_EQ(removed->layer.effects->outputs, (std::vector<uint64_t>{3, 4}));

  // An output that later stops being plain makes the stack untrusted.
  f.layers[2].colorize = std::make_unique<dm::ColorizeSettings>();
  EXPECT_EQ(collect_unusable_effect_layers(f.layers, f.history, index), (std::vector<uint64_t>{2}));
}

}  // namespace
}  // namespace tamsel::format
