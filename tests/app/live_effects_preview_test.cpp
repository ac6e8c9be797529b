// The live effects preview: the start guard's refusal, the stop that cancels
// the session with its reason, the discard that repaints exactly what the
// preview covered, and the Mesh Warp preview alpha.

#include "app/live_effects_preview.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "document/tile.h"

namespace tamsel::app {
namespace {

// Plans as told; records the sessions cancelled.
struct ScriptedPreviewServices : LiveEffectsPreviewServices {
  Result<std::vector<LivePreviewPlan>> planned = std::vector<LivePreviewPlan>{};
  std::vector<LivePreviewKind> cancelled;
  std::vector<std::uint64_t> session_ids;
  Result<std::vector<LivePreviewPlan>> plan(const AppState&, std::span<const std::uint64_t>, bool) override {
    return planned;
  }
  std::vector<std::uint64_t> session_layer_ids(const AppState&, LivePreviewKind) override { return session_ids; }
  void cancel_session(AppState&, LivePreviewKind kind) override { cancelled.push_back(kind); }
};

class LiveEffectsPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_bare_test_document(app, tiles, 600, 300);  // 3 x 2 tiles
    services = std::make_shared<ScriptedPreviewServices>();
    app.pixel_edits.live_preview.services = services;
    std::fill(app.canvas.invalidation.canvas_dirty_tiles.begin(), app.canvas.invalidation.canvas_dirty_tiles.end(), 0);
  }
  std::vector<std::uint8_t> dirty() const { return app.canvas.invalidation.canvas_dirty_tiles; }

  document::CpuTileDevice tiles;
  AppState app;
  std::shared_ptr<ScriptedPreviewServices> services;
};

TEST_F(LiveEffectsPreviewTest, GuardRefusesWithTheToolNameAndPassesWithoutPlans) {
  const std::uint64_t ids[] = {1};
  EXPECT_TRUE(check_live_effects_preview(app, ids, false, "Transform"));
  EXPECT_FALSE(app.notice.has_value());
  services->planned = make_error(ErrorCode::invalid, "the binding is broken");
  EXPECT_FALSE(check_live_effects_preview(app, ids, true, "Mesh Warp"));
  ASSERT_TRUE(app.notice.has_value());
  EXPECT_EQ(app.notice->title, "Mesh Warp cannot start");
  EXPECT_EQ(app.notice->body,
            "One of the target layers has live effects that cannot be previewed safely: the binding is broken. "
            "Repair or flatten that layer's effects before using Mesh Warp.");
}

TEST_F(LiveEffectsPreviewTest, EndingThePreviewRepaintsWhatItCovered) {
  LiveEffectsPreviewState& state = app.pixel_edits.live_preview;
  state.map[7] = LivePreviewEntry{};
  state.bounds = paint::DirtyRect{300, 10, 520, 280};  // tiles 1 and 2 of both rows
  post_live_preview_request(app, LivePreviewKind::liquefy);
  // A request whose session layers own no live effects: no plans, the preview ends.
  update_live_effects_preview(app);
  EXPECT_FALSE(state.request);
  EXPECT_TRUE(state.map.empty());
  EXPECT_FALSE(state.bounds);
  EXPECT_EQ(dirty(), (std::vector<std::uint8_t>{0, 1, 1, 0, 1, 1}));
  EXPECT_TRUE(services->cancelled.empty());
  // Nothing posted: the next frame does nothing.
  std::fill(app.canvas.invalidation.canvas_dirty_tiles.begin(), app.canvas.invalidation.canvas_dirty_tiles.end(), 0);
  update_live_effects_preview(app);
  EXPECT_EQ(dirty(), std::vector<std::uint8_t>(6, 0));
}

TEST_F(LiveEffectsPreviewTest, FailuresStopTheSessionWithTheirReason) {
  const struct {
    LivePreviewKind kind;
    std::vector<LivePreviewPlan> plans;
    const char* reason;
  } cases[] = {
      {LivePreviewKind::mesh_warp, {{1, {2}}, {3, {4}}}, "Mesh Warp produced more than one effect owner"},
      {LivePreviewKind::mesh_warp, {{99, {2}}}, "the Mesh Warp effect owner no longer exists"},
      {LivePreviewKind::transform, {{1, {2}}}, "a prospective owner proxy no longer exists"},
      {LivePreviewKind::text_edit, {{1, {2}}}, "a prospective owner proxy no longer exists"},
  };
  for (const auto& c : cases) {
    services->planned = c.plans;
    services->cancelled.clear();
    app.notice.reset();
    post_live_preview_request(app, c.kind, 1);
    update_live_effects_preview(app);
    EXPECT_EQ(services->cancelled, std::vector<LivePreviewKind>{c.kind}) << c.reason;
    ASSERT_TRUE(app.notice.has_value());
    EXPECT_EQ(app.notice->title, "Live effects preview stopped");
    EXPECT_EQ(app.notice->body, std::string("Tamsel cancelled the edit because its live effects could not be "
                                            "previewed safely: ") +
                                    c.reason + ". No preview changes were applied.");
  }
}

TEST(LiveEffectsPreviewAlphaTest, UnionOfTheWarpAndTheLayer) {
  const std::uint8_t cases[][3] = {{255, 0, 255}, {255, 255, 255}, {0, 77, 77}, {128, 128, 192}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(mesh_warp_prospective_alpha(c[0], c[1]), c[2]) << int(c[0]) << " " << int(c[1]);
}

}  // namespace
}  // namespace tamsel::app
