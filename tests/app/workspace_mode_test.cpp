// The workspace mode switch: its guards, what it stops and commits first,
// the per-mode tool memory and the full re-render around Animation.

#include "app/workspace_mode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"

namespace tamsel::app {
namespace {

using ui::WorkspaceMode;

class WorkspaceModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.settings.applied = true;
    app_.services.save_settings_or_notify = [this](AppState&) { log_.push_back("save"); };
    app_.documents.document_open = true;
    app_.documents.document.emplace();
    app_.documents.document->layers.resize(2);
    WorkspaceModeServices& s = app_.mode_services;
    s.commit_vector_mask_edit = [this](AppState& a) {
      log_.push_back(a.playback.timeline.playing ? "mask commit while playing" : "mask commit");
    };
    s.commit_pending_edits = [this](AppState&) { log_.push_back("commit"); };
    s.select_tool = [this](AppState& a, commands::ToolId t) {
      log_.push_back("select " + std::to_string(t));
      a.tools.active_tool = t;
    };
    s.queue_all_colorize_layers = [this](AppState&) { log_.push_back("colorize"); };
    s.ensure_animation_layer_setup = [this](AppState&) { log_.push_back("animation layers"); };
    s.mark_canvas_tiles_dirty = [this](AppState&, std::span<const std::uint64_t> tiles) {
      log_.push_back("dirty " + std::to_string(tiles.size()));
      EXPECT_EQ(tiles.back(), tiles.size() - 1);
    };
    s.tool_name = [](commands::ToolId t) { return "tool" + std::to_string(t); };
  }

  AppState app_;
  std::vector<std::string> log_;
};

TEST_F(WorkspaceModeTest, SwitchingToTheCurrentModeDoesNothing) {
  set_workspace_mode(app_, WorkspaceMode::illustration);
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(app_.frame.redraw_requested);
}

TEST_F(WorkspaceModeTest, AnimationRefusesLiveEffectsBeforeCloneLayers) {
  app_.documents.document->layers[0].clone_link = document::CloneSource{};
  app_.documents.document->layers[1].effects = std::make_unique<document::LayerEffectState>();
  set_workspace_mode(app_, WorkspaceMode::animation);
  ASSERT_TRUE(app_.notice);
  EXPECT_EQ(app_.notice->title, kAnimationEffectsTitle);
  EXPECT_EQ(app_.shell.workspace_mode, WorkspaceMode::illustration);
  EXPECT_TRUE(log_.empty()) << "no save, nothing committed";

  app_.documents.document->layers[1].effects.reset();
  set_workspace_mode(app_, WorkspaceMode::animation);
  EXPECT_EQ(app_.notice->title, kAnimationClonesTitle);
  EXPECT_TRUE(log_.empty());
}

TEST_F(WorkspaceModeTest, LeavingAnimationStopsPlaybackAndAudioBeforeCommitting) {
  app_.shell.workspace_mode = WorkspaceMode::animation;
  app_.playback.timeline.playing = true;
  app_.playback.audio = std::make_shared<animation::AudioClock>();
  app_.playback.audio->playing = true;
  app_.documents.canvas_width = 1000;
  app_.documents.canvas_height = 600;
  set_workspace_mode(app_, WorkspaceMode::vector);
  EXPECT_FALSE(app_.playback.timeline.playing);
  EXPECT_FALSE(app_.playback.audio->playing);
  EXPECT_EQ(log_, (std::vector<std::string>{"mask commit", "commit", "colorize", "save", "dirty 12"}))
      << "the Colorize layers are queued once; 1000 x 600 is 4 x 3 tiles";
  EXPECT_EQ(app_.settings.settings.last_active_mode, "vector");
  EXPECT_TRUE(app_.frame.redraw_requested);
}

TEST_F(WorkspaceModeTest, ToolMemoryRestoresTheToolBeforeVectorMaskEditing) {
  // Vector-mask editing began from the Brush and switched to DirectSelect.
  app_.tools.active_tool = commands::kToolDirectSelect;
  app_.tools.vector_mask.tool_before = commands::kToolBrush;
  app_.tools.vector_mask.saved_mask_editing = 1;
  app_.tools.vector_mask.target_layer = 4;
  app_.tools.mode_tools = {commands::kToolBrush, commands::kToolPanel, commands::kToolBrush};
  set_workspace_mode(app_, WorkspaceMode::vector);
  EXPECT_EQ(log_, (std::vector<std::string>{"mask commit", "select 0", "commit", "save"}))
      << "illustration to vector re-renders nothing";
  EXPECT_EQ(app_.tools.mode_tools[0], commands::kToolBrush) << "the restored Brush is remembered";
  EXPECT_EQ(app_.tools.active_tool, commands::kToolGraphicSelect) << "the Panel tool does not start the vector mode";
  EXPECT_EQ(app_.tools.vector_mask.tool_before, commands::kNoTool);
  EXPECT_EQ(app_.tools.vector_mask.saved_mask_editing, 2);
  EXPECT_TRUE(app_.tools.vector_mask.mask_editing);
  EXPECT_FALSE(app_.tools.vector_mask.target_layer);
  EXPECT_EQ(app_.settings.settings.last_graphic_tool, "tool63");

  log_.clear();
  set_workspace_mode(app_, WorkspaceMode::animation);
  EXPECT_EQ(app_.tools.mode_tools[1], commands::kToolGraphicSelect);
  EXPECT_EQ(app_.tools.active_tool, commands::kToolBrush);
  EXPECT_EQ(log_, (std::vector<std::string>{"mask commit", "commit", "animation layers", "save", "dirty 64"}));
  EXPECT_EQ(app_.settings.settings.last_active_mode, "animation");
}

TEST(WorkspaceModeTool, VectorModeKeepsVectorToolsButThePanelTool) {
  struct Case {
    commands::ToolId remembered, used;
  };
  const Case cases[] = {{36, 36}, {37, 37}, {65, 65}, {63, 38}, {35, 38}, {66, 38}, {0, 38}, {255, 38}};
  for (const Case& c : cases) EXPECT_EQ(vector_mode_tool(c.remembered), c.used) << int(c.remembered);
}

}  // namespace
}  // namespace tamsel::app
