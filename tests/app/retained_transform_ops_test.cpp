// The retained transform on a layer of a small document on lavapipe: what a
// commit keeps and its budget edge, the silent drop and the bake, Rasterize
// Transform, and the checks by which Edit Transform bakes a record it can no
// longer reopen, or does nothing at all. Every change of the record is one
// undo step that brings it back.

#include "app/retained_transform_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/cmd_services.h"
#include "app/transform_session.h"
#include "document/retained_transform.h"
#include "document/tile_snapshots.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kRetainW = 300, kRetainH = 200;  // tiles 0 and 1

class RetainedTransformTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    fresh_document();
  }
  // A Paper and an active layer painted in slot 0.
  void fresh_document() {
    app = std::make_unique<AppState>();
    attach_test_gpu_canvas(*app, instance_, adapter_, device_, queue_, kRetainW, kRetainH);
    install_bare_test_document(*app, *app->canvas.tile_store.device, kRetainW, kRetainH);
    const std::size_t index = document::insert_new_raster_layer(doc(), 1);
    doc().active_layer = index;
    paint_slot(0, 40);
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }
  document::Document& doc() { return *app->documents.document; }
  document::Layer& layer() { return doc().layers[1]; }

  // Slot `slot` of the layer becomes one colour.
  void paint_slot(std::uint64_t slot, std::uint8_t value) {
    const std::vector<std::uint8_t> rgba(document::kTileBytes, value);
    (void)document::put_grid_tile(layer().pixels, slot, app->canvas.tile_store.device->new_tile_from_raw(rgba));
  }

  // A 4 x 4 source at (x, y) whose one original tile was empty.
  RetainedSource source_at(std::uint32_t x, std::uint32_t y) {
    return {document::pack_rgba8_image(std::vector<std::uint8_t>(4 * 4 * 4, 200)), {x, y, 4, 4}};
  }
  void retain(RetainedSource source, std::size_t extra_tile_bytes = 0) {
    document::RetainedAffineParams params;
    params.content_bounds = {source.rect[0], source.rect[1], source.rect[0] + 3, source.rect[1] + 3};
    params.scale = {-1, 1};  // mirrored
    std::vector<std::pair<std::uint64_t, std::optional<std::vector<std::uint8_t>>>> tiles{{0, std::nullopt}};
    if (extra_tile_bytes) tiles.emplace_back(1, std::vector<std::uint8_t>(extra_tile_bytes, 1));
    retain_layer_transform(*app, layer().id, std::move(source), std::move(tiles), params);
  }
  std::uint64_t present_fingerprint() {
    auto snap = document::snapshot_tiles_at_indices(*app->canvas.tile_store.device, layer().pixels.slots,
                                                    std::vector<std::uint64_t>{0});
    return snap ? document::fingerprint_tiles_fnv1a(*snap) : 0;
  }

  std::unique_ptr<AppState> app;
};

TEST_F(RetainedTransformTest, ACommitKeepsARecordThatUndoAndRedoMove) {
  retain(source_at(10, 10));
  ASSERT_TRUE(layer().retained_transform);
  const auto first = layer().retained_transform;
  EXPECT_EQ(first->fingerprint, present_fingerprint());
  EXPECT_EQ(first->source_rect, (std::array<std::uint32_t, 4>{10, 10, 4, 4}));
  retain(source_at(20, 20));
  ASSERT_TRUE(layer().retained_transform);
  EXPECT_NE(layer().retained_transform, first);
  EXPECT_EQ(app->documents.history.undo.size(), 2u);
  step_test_history(*app, true);
  EXPECT_EQ(layer().retained_transform, first);
  step_test_history(*app, true);
  EXPECT_FALSE(layer().retained_transform);
  step_test_history(*app, false);
  EXPECT_EQ(layer().retained_transform, first);

  // Layers that may not keep one: unknown, with live effects.
  const std::size_t before = app->documents.history.undo.size();
  retain_layer_transform(*app, 999, source_at(0, 0), {{0, std::nullopt}}, document::RetainedAffineParams{});
  layer().effects = std::make_unique<document::LayerEffectState>();
  retain(source_at(0, 0));
  EXPECT_EQ(layer().retained_transform, first);
  EXPECT_EQ(app->documents.history.undo.size(), before);
  EXPECT_FALSE(app->timed_notice);
}

// The estimate of the kept bytes may reach 256 MiB exactly; one byte more
// keeps no record at all, also not the earlier one, and says why.
TEST_F(RetainedTransformTest, TheBudgetHoldsAtItsEdgeAndOverItNoRecordRemains) {
  retain(source_at(10, 10));
  ASSERT_TRUE(layer().retained_transform);
  const std::uint64_t source_bytes = source_at(0, 0).packed_pixels.size();
  const std::size_t to_edge = std::size_t(document::kRetainedTransformBudget - source_bytes);
  retain(source_at(20, 20), to_edge);
  ASSERT_TRUE(layer().retained_transform);
  EXPECT_EQ(document::retained_transform_size_estimate(*layer().retained_transform),
            document::kRetainedTransformBudget);
  EXPECT_FALSE(app->timed_notice);
  retain(source_at(30, 30), to_edge + 1);
  EXPECT_FALSE(layer().retained_transform);
  ASSERT_TRUE(app->timed_notice);
  EXPECT_EQ(app->timed_notice->title, "Transform applied as pixels");
  EXPECT_EQ(app->timed_notice->body,
            "This transform's source is larger than the 256 MiB a layer keeps for re-editing, so Edit Transform "
            "will not offer it.");
  EXPECT_TRUE(app->timed_notice->long_notice);
  step_test_history(*app, true);
  EXPECT_TRUE(layer().retained_transform);
}

TEST_F(RetainedTransformTest, DropIsSilentAndRasterizeBakesWithItsNotice) {
  retain(source_at(10, 10));
  drop_retained_transform(*app, layer().id);
  EXPECT_FALSE(layer().retained_transform);
  EXPECT_FALSE(app->timed_notice);
  step_test_history(*app, true);
  ASSERT_TRUE(layer().retained_transform);
  EXPECT_TRUE(can_edit_retained_transform(*app));

  ASSERT_TRUE(command_services(*app).perform(CommandOperation::flatten_retained_transform, *app, {}));
  EXPECT_FALSE(layer().retained_transform);
  EXPECT_FALSE(can_edit_retained_transform(*app));
  ASSERT_TRUE(app->timed_notice);
  EXPECT_EQ(app->timed_notice->title, "Transform rasterized");
  EXPECT_EQ(app->timed_notice->body, "The transform is now plain pixels; Edit Transform no longer offers it.");
  step_test_history(*app, true);
  EXPECT_TRUE(layer().retained_transform);

  // Rasterize on a layer without a record changes nothing.
  doc().active_layer = 0;
  const std::size_t steps = app->documents.history.undo.size();
  rasterize_retained_transform(*app);
  EXPECT_EQ(app->documents.history.undo.size(), steps);
}

// A record Edit Transform can no longer reopen is baked, as its own undo
// step, with a notice that says why.
TEST_F(RetainedTransformTest, EditTransformBakesARecordItCannotReopen) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* body;
  };
  const Case cases[] = {
      {"painted on after the commit",
       [this] {
         retain(source_at(10, 10));
         paint_slot(0, 41);
       },
       "The layer was painted on after the transform, so re-opening it would erase that paint. The transform "
       "stays as pixels."},
      {"the source off the canvas", [this] { retain(source_at(298, 10)); },
       "The retained transform no longer fits this canvas, so it has been baked."},
      {"the source unreadable",
       [this] { retain(RetainedSource{{1, 5, 0, 0, 0, 200, 200, 200, 200}, {10, 10, 4, 4}}); },
       "The retained source could not be read, so the transform stays as pixels."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_document();
    c.make();
    ASSERT_TRUE(layer().retained_transform);
    const std::size_t steps = app->documents.history.undo.size();
    ASSERT_TRUE(command_services(*app).perform(CommandOperation::reopen_retained_transform, *app, {}));
    EXPECT_FALSE(layer().retained_transform);
    ASSERT_TRUE(app->timed_notice);
    EXPECT_EQ(app->timed_notice->title, "Transform rasterized");
    EXPECT_EQ(app->timed_notice->body, c.body);
    EXPECT_EQ(app->documents.history.undo.size(), steps + 1);
    // Undo brings the record back; while the reason stands, it is baked again.
    step_test_history(*app, true);
    ASSERT_TRUE(layer().retained_transform);
    app->timed_notice.reset();
    edit_retained_transform(*app);
    EXPECT_FALSE(layer().retained_transform);
    EXPECT_TRUE(app->timed_notice);
  }
}

// The bottom layer, a locked layer and a layer that is not plain pixels are
// passed over without a word, the record kept.
TEST_F(RetainedTransformTest, EditTransformIgnoresLayersItDoesNotServe) {
  retain(source_at(10, 10));
  paint_slot(0, 41);  // would be baked if it were looked at
  struct Case {
    const char* name;
    std::function<void(AppState&)> set, reset;
  };
  const Case cases[] = {
      {"locked", [](AppState& a) { a.documents.document->layers[1].locked = true; },
       [](AppState& a) { a.documents.document->layers[1].locked = false; }},
      {"with a mask",
       [](AppState& a) { a.documents.document->layers[1].mask.emplace(); },
       [](AppState& a) { a.documents.document->layers[1].mask.reset(); }},
  };
  const std::size_t steps = app->documents.history.undo.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(*app);
    EXPECT_FALSE(can_edit_retained_transform(*app));
    edit_retained_transform(*app);
    c.reset(*app);
    EXPECT_TRUE(layer().retained_transform);
    EXPECT_EQ(app->documents.history.undo.size(), steps);
    EXPECT_FALSE(app->timed_notice);
  }
  // The bottom layer carrying a record (as no commit would give it).
  doc().layers[0].retained_transform = layer().retained_transform;
  doc().active_layer = 0;
  EXPECT_FALSE(can_edit_retained_transform(*app));
  edit_retained_transform(*app);
  EXPECT_TRUE(doc().layers[0].retained_transform);
  EXPECT_EQ(app->documents.history.undo.size(), steps);
  EXPECT_FALSE(app->notice);
}

// Edit Transform puts the tiles from before the commit back under an open
// Transform; Cancel leaves everything as before it, with no undo step, and
// Apply is one undo step that returns there.
TEST_F(RetainedTransformTest, EditTransformReopensTheTransform) {
  retain(source_at(10, 10));  // the commit replaced an empty slot 0
  const auto record = layer().retained_transform;
  const auto before = test_layer_tiles(*app, 1);
  const std::size_t steps = app->documents.history.undo.size();
  ASSERT_EQ(app->tools.active_tool, 0);
  for (bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "apply" : "cancel");
    edit_retained_transform(*app);
    ASSERT_TRUE(app->transform.session);
    EXPECT_EQ(app->tools.active_tool, kToolTransform);
    EXPECT_TRUE(test_layer_tiles(*app, 1)[0].empty());
    EXPECT_EQ(app->transform.session->scale, (std::array<float, 2>{-1, 1}));
    EXPECT_EQ(app->transform.session->source_rect, (std::array<float, 4>{10, 10, 4, 4}));
    ASSERT_TRUE(app->timed_notice);
    EXPECT_EQ(app->timed_notice->title, "Editing the retained transform");
    if (apply) {
      commit_transform_session(*app);
      EXPECT_EQ(app->documents.history.undo.size(), steps + 1);
      step_test_history(*app, true);
    } else {
      cancel_transform_session(*app);
      EXPECT_EQ(app->documents.history.undo.size(), steps);
    }
    EXPECT_FALSE(app->transform.session);
    EXPECT_EQ(app->documents.history.group_depth, 0u);
    EXPECT_EQ(app->tools.active_tool, 0);
    EXPECT_EQ(test_layer_tiles(*app, 1), before);
    EXPECT_EQ(layer().retained_transform, record);
  }
}

}  // namespace
}  // namespace tamsel::app
