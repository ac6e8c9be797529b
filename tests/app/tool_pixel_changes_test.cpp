// The bookkeeping after a layer's pixels changed: marks, and the followers by kind.

#include "app/tool_pixel_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"

namespace tamsel::app {
namespace {

class RecordingLayerChanges final : public LayerChangeServices {
 public:
  void queue_layer_effects_refresh(AppState&, std::uint64_t) override { calls.push_back("effects"); }
  void make_generated_layer_independent(AppState&, std::uint64_t) override { calls.push_back("independent"); }
  void detach_generated_layer_from_owner(AppState&, std::uint64_t, std::uint64_t extra) override {
    calls.push_back("detach " + std::to_string(extra));
  }
  void update_clones_of_source_layer(AppState&, std::uint64_t, std::span<const std::uint64_t>) override {
    calls.push_back("clones");
  }
  void invalidate_dependent_layer_caches(AppState&, std::uint64_t) override { calls.push_back("caches"); }
  void refresh_current_cel_thumbnail(AppState&, std::uint64_t) override { calls.push_back("cel"); }
  std::vector<std::string> calls;
};

TEST(LayerPixelChanges, FollowersByKindAndMarksAlways) {
  struct Case {
    std::uint64_t kind;
    bool skip;
    bool animation;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0, false, false, {"effects", "clones", "caches"}},
      {2, false, false, {"independent", "effects", "clones", "caches"}},
      {5, false, false, {"detach 9", "clones", "caches"}},
      {2, true, false, {}},
      {2, true, true, {"cel"}},
  };
  for (const Case& c : cases) {
    AppState app;
    app.documents.canvas_width = 1024;
    app.documents.canvas_height = 512;
    app.shell.workspace_mode = c.animation ? ui::WorkspaceMode::animation : ui::WorkspaceMode::illustration;
    RecordingLayerChanges services;
    const std::vector<std::uint64_t> tiles{1, 3};
    notify_layer_pixels_changed(app, services, 7, tiles, c.skip, c.kind, 9);
    EXPECT_EQ(services.calls, c.calls) << c.kind << " " << c.skip;
    EXPECT_TRUE(app.canvas.invalidation.timelapse_layers_changed);
    EXPECT_TRUE(app.canvas.invalidation.last_edit_time);
    ASSERT_TRUE(app.canvas.invalidation.layer_changed_tiles.contains(7));
    EXPECT_EQ(std::get<render::TileList>(app.canvas.invalidation.layer_changed_tiles.at(7)), tiles);
  }
}

TEST(LayerPixelChanges, AllLayersChangedReplacesTileLists) {
  AppState app;
  document::CpuTileDevice tiles;
  auto doc = document::create_document_with_paper(tiles, 512, 512, std::nullopt);
  ASSERT_TRUE(doc.ok());
  app.documents.document.emplace(std::move(doc).value());
  document::insert_new_raster_layer(*app.documents.document, 1);
  auto& changed = app.canvas.invalidation.layer_changed_tiles;
  changed[0] = render::TileList{2};
  mark_all_layers_changed(app);
  EXPECT_EQ(changed.size(), 2u);
  for (const auto& layer : app.documents.document->layers) {
    EXPECT_TRUE(std::holds_alternative<render::WholeLayer>(changed.at(layer.id)));
  }
}

}  // namespace
}  // namespace tamsel::app
