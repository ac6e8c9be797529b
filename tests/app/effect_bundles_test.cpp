// Live-effect bundles: the bundle of a layer and each refusal text in the
// order the checks run, the folder-local block of a duplicate, split bundles,
// the ambiguous-owner refusal, and the end of a binding that undoes in one
// step with the edit that caused it (joined to the newest entry, or inside
// the caller's group).

#include "app/effect_bundles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/structure_test_document.h"
#include "document/layer_effects.h"

namespace tamsel::app::structure_tests {
namespace {

// Two drop shadows and a bevel: four outputs.
sdm::LayerEffects four_output_stack() {
  sdm::LayerEffects fx;
  fx.drop_shadows.resize(2);
  fx.bevel.emplace();
  return fx;
}

sdm::Layer bundle_test_layer(std::uint64_t id, std::optional<std::uint64_t> folder = std::nullopt) {
  sdm::Layer l = sdm::new_raster_layer(id, "L" + std::to_string(id), 1, 1);
  l.folder = folder;
  return l;
}

// Layers with ids 10.. at indices 0..n-1; the layer at `owner` owns `outputs`.
std::vector<sdm::Layer> bundle_stack(std::size_t n, std::size_t owner, std::vector<std::uint64_t> outputs) {
  std::vector<sdm::Layer> layers;
  for (std::size_t i = 0; i < n; ++i) layers.push_back(bundle_test_layer(10 + i));
  layers[owner].effects = std::make_unique<sdm::LayerEffectState>(sdm::LayerEffectState{four_output_stack(), outputs});
  return layers;
}

std::vector<std::size_t> member_indices(const LiveEffectBundle& b) {
  std::vector<std::size_t> out;
  for (const BundleMember& m : b.members) out.push_back(m.index);
  return out;
}

constexpr const char* kInvalid = "The layer's live-effect binding is invalid, so it was not duplicated.";
constexpr const char* kNotRasterOnly =
    "A generated effect layer is ambiguous or no longer raster-only, so the styled layer was not duplicated.";

TEST(EffectBundles, CollectChecksTheBindingInOrder) {
  struct Case {
    const char* name;
    std::function<void(std::vector<sdm::Layer>&)> damage;
    std::optional<std::string> refusal;
  };
  // Owner id 15 at index 5 with outputs 13, 11, 16, 12 (ids are index + 10).
  const std::vector<Case> cases = {
      {"whole", [](auto&) {}, std::nullopt},
      {"a mask does not matter", [](auto& l) { l[3].mask = sdm::LayerMask{}; }, std::nullopt},
      {"three ids for four outputs", [](auto& l) { l[5].effects->outputs.pop_back(); }, kInvalid},
      {"names the owner", [](auto& l) { l[5].effects->outputs[0] = 15; }, kInvalid},
      {"one id twice", [](auto& l) { l[5].effects->outputs[0] = 11; },
       "The layer's live-effect outputs are ambiguous, so it was not duplicated."},
      {"missing", [](auto& l) { l[5].effects->outputs[1] = 99; },
       "A generated effect layer is missing, so the styled layer was not duplicated."},
      {"id borne twice", [](auto& l) { l[7].id = 13; }, kNotRasterOnly},
      {"text", [](auto& l) { l[3].text.emplace(); }, kNotRasterOnly},
      {"strokes", [](auto& l) { l[3].vector_strokes.emplace(); }, kNotRasterOnly},
      {"vector objects", [](auto& l) { l[3].vector_content.emplace(); }, kNotRasterOnly},
      {"fill", [](auto& l) { l[3].fill = std::make_unique<sdm::FillLayerSettings>(); }, kNotRasterOnly},
      {"adjustment", [](auto& l) { l[3].adjustment = std::make_unique<sdm::AdjustmentState>(); }, kNotRasterOnly},
      {"clone", [](auto& l) { l[3].clone_link.emplace(); }, kNotRasterOnly},
      {"colorize", [](auto& l) { l[3].colorize = std::make_unique<sdm::ColorizeSettings>(); }, kNotRasterOnly},
      {"own effects", [](auto& l) { l[3].effects = std::make_unique<sdm::LayerEffectState>(); }, kNotRasterOnly},
      {"owner id borne twice", [](auto& l) { l[0].id = 15; },
       "The source layer id is ambiguous, so it was not duplicated."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layers = bundle_stack(8, 5, {13, 11, 16, 12});
    c.damage(layers);
    const LiveEffectBundle b = collect_live_effect_bundle(layers, 5);
    EXPECT_EQ(b.refusal, c.refusal);
    if (!c.refusal) {
      EXPECT_EQ(member_indices(b), (std::vector<std::size_t>{1, 2, 3, 5, 6})) << "sorted by index";
    }
  }
  const auto layers = bundle_stack(8, 5, {13, 11, 16, 12});
  EXPECT_EQ(collect_live_effect_bundle(layers, 8).refusal, "The source layer no longer exists.");
  EXPECT_EQ(member_indices(collect_live_effect_bundle(layers, 4)), std::vector<std::size_t>{4}) << "a plain layer";
}

TEST(EffectBundles, DuplicateNeedsOneFolderLocalBlock) {
  constexpr const char* kNotBlock =
      "The live-effect owner and generated layers no longer form one folder-local block, so they were not "
      "duplicated.";
  auto block = bundle_stack(8, 5, {13, 14});
  block[5].effects->effects = sdm::LayerEffects{};
  block[5].effects->effects.drop_shadows.resize(2);
  EXPECT_EQ(member_indices(duplicate_bundle_plan(block, 5)), (std::vector<std::size_t>{3, 4, 5}));

  block[5].effects->outputs = {13, 16};
  EXPECT_EQ(duplicate_bundle_plan(block, 5).refusal, kNotBlock) << "3 and 6 around the owner";

  block[5].effects->outputs = {13, 14};
  block[4].folder = 1;
  EXPECT_EQ(duplicate_bundle_plan(block, 5).refusal, kNotBlock) << "one member in a folder";
}

TEST(EffectBundles, SplitOwnersAndBundleMembership) {
  auto layers = bundle_stack(8, 5, {13, 11, 16, 12});
  EXPECT_TRUE(is_in_live_effect_bundle(layers, 15));
  EXPECT_TRUE(is_in_live_effect_bundle(layers, 16));
  EXPECT_FALSE(is_in_live_effect_bundle(layers, 14));
  EXPECT_TRUE(find_split_bundle_owners(layers, {11, 12, 13, 15, 16}).owners.empty()) << "whole";
  EXPECT_TRUE(find_split_bundle_owners(layers, {14, 17}).owners.empty()) << "none of it";
  EXPECT_EQ(find_split_bundle_owners(layers, {15}).owners, std::vector<std::uint64_t>{15});
  EXPECT_EQ(find_split_bundle_owners(layers, {12}).owners, std::vector<std::uint64_t>{15});
  layers[5].effects->outputs.pop_back();
  EXPECT_EQ(find_split_bundle_owners(layers, {14}).refusal, kInvalid);
}

class EffectBindingTest : public StructureDocTest {
 protected:
  // "B" (in Outer) owns "C" and "D" through two drop shadows.
  void bind() {
    sdm::LayerEffects fx;
    fx.drop_shadows.resize(2);
    sdm::Layer& b = doc().layers[index_of("B")];
    b.effects = std::make_unique<sdm::LayerEffectState>(
        sdm::LayerEffectState{fx, {doc().layers[index_of("C")].id, doc().layers[index_of("D")].id}});
    owner_id = b.id;
    generated_id = doc().layers[index_of("D")].id;
  }
  std::uint64_t owner_id = 0, generated_id = 0;
};

TEST_F(EffectBindingTest, AmbiguousOwnersRefuseTheEdit) {
  bind();
  EXPECT_TRUE(refuse_ambiguous_effect_owner(*app, doc().layers[index_of("A")].id));
  EXPECT_TRUE(refuse_ambiguous_effect_owner(*app, generated_id));
  EXPECT_FALSE(app->notice.has_value());
  sdm::LayerEffects one;
  one.drop_shadows.resize(1);
  doc().layers[index_of("G")].effects =
      std::make_unique<sdm::LayerEffectState>(sdm::LayerEffectState{one, {generated_id}});
  EXPECT_FALSE(refuse_ambiguous_effect_owner(*app, generated_id));
  ASSERT_TRUE(app->notice.has_value());
  EXPECT_EQ(app->notice->title, "Generated layer could not be edited");
  EXPECT_EQ(app->notice->body, kAmbiguousOwnersBody);
  make_generated_layer_independent(*app, generated_id);
  EXPECT_EQ(app->notice->title, "Generated layer could not be made independent");
  EXPECT_TRUE(doc().layers[index_of("B")].effects) << "nothing changed";
}

TEST_F(EffectBindingTest, HandEditOfAGeneratedLayerUndoesWithItsBinding) {
  bind();
  const sdm::LayerEffectState bound = *doc().layers[index_of("B")].effects;
  app->layer_effects.refresh_queue[owner_id] = true;
  // The pixel edit's entry, then the detach joins it.
  sdm::push_history_entry(app->documents.history, sdm::HistoryEntry(sdm::entry::LayerTiles{generated_id, {}, {}}));
  make_generated_layer_independent(*app, generated_id);
  EXPECT_FALSE(doc().layers[index_of("B")].effects);
  EXPECT_FALSE(app->layer_effects.refresh_queue.contains(owner_id));
  ASSERT_EQ(app->documents.history.undo.size(), 1u);
  EXPECT_EQ(app->documents.history.undo.back().kind(), sdm::HistoryKind::Group);
  ASSERT_TRUE(app->timed_notice.has_value());
  EXPECT_EQ(*app->timed_notice,
            (TimedNotice{"Live effects rasterized",
                         "Editing a generated effect layer kept its current raster appearance and removed the live "
                         "owner binding. Undo restores both.",
                         true}));
  undo();
  ASSERT_TRUE(doc().layers[index_of("B")].effects);
  EXPECT_EQ(*doc().layers[index_of("B")].effects, bound);
}

TEST_F(EffectBindingTest, DetachInsideTheCallersGroupIsOneStep) {
  bind();
  sdm::EditHistory& h = app->documents.history;
  for (const bool fold : {false, true}) {
    SCOPED_TRACE(fold);
    sdm::begin_history_group(h);
    sdm::Layer& d = doc().layers[index_of("D")];
    sdm::push_history_entry(h, sdm::HistoryEntry(sdm::entry::LayerAttributes{d.id, sdm::capture_layer_attributes(d)}));
    d.opacity = 0.5f;
    detach_edited_generated_layer(*app, generated_id, owner_id, fold);
    sdm::end_history_group(h);
    ASSERT_EQ(h.undo.size(), 1u);
    undo();
    EXPECT_TRUE(doc().layers[index_of("B")].effects);
    EXPECT_EQ(doc().layers[index_of("D")].opacity, 1.0f);
    h = {};
  }
}

TEST_F(EffectBindingTest, ReleaseAndStructureSnapshot) {
  bind();
  auto snapshot = capture_layer_structure_or_notify(*app);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->layer_folders.size(), doc().layers.size());
  sdm::begin_history_group(app->documents.history);
  release_live_binding(*app, owner_id);
  release_live_binding(*app, doc().layers[index_of("A")].id);  // no binding: nothing recorded
  sdm::end_history_group(app->documents.history);
  EXPECT_FALSE(doc().layers[index_of("B")].effects);
  EXPECT_FALSE(app->timed_notice.has_value()) << "the command shows its own notice";
  undo();
  EXPECT_TRUE(doc().layers[index_of("B")].effects);

  store().record_failure(gpu::GpuTileError::readback(gpu::kDevicePollFailed));
  EXPECT_FALSE(capture_layer_structure_or_notify(*app).has_value());
  ASSERT_TRUE(app->notice.has_value());
  EXPECT_EQ(app->notice->title, "Layer structure could not be changed");
  EXPECT_FALSE(app->notice->body.empty());
}

}  // namespace
}  // namespace tamsel::app::structure_tests
