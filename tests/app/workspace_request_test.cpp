// The mode command's question (asked only where a switch could lose work)
// and leaving Animation after a step that brought back what it cannot keep.

#include <gtest/gtest.h>

#include <memory>

#include "app/app_state.h"
#include "app/workspace_mode.h"
#include "document/edit_history.h"

namespace tamsel::app {
namespace {

using ui::WorkspaceMode;

struct WorkspaceRequestTest : ::testing::Test {
  AppState app;
  void SetUp() override {
    app.documents.document_open = true;
    app.documents.document.emplace();
    app.documents.document->layers.resize(2);
    app.mode_services.commit_pending_edits = [](AppState&) {};
  }
  document::Document& doc() { return *app.documents.document; }
};

TEST_F(WorkspaceRequestTest, TheQuestionIsAskedOnlyWhenWorkCouldBeLost) {
  struct Case {
    const char* what;
    void (*set)(AppState&);
    WorkspaceMode mode;
    bool asks;
  };
  const Case cases[] = {
      {"untouched", [](AppState&) {}, WorkspaceMode::animation, false},
      {"only empty groups", [](AppState& a) {
         auto group = std::make_shared<document::VectorNode>();
         group->children.push_back(std::make_shared<document::VectorNode>());
         a.documents.document->layers[1].vector_content = document::VectorContent{{group}, 0, false};
       }, WorkspaceMode::vector, false},
      {"an object", [](AppState& a) {
         auto object = std::make_shared<document::VectorNode>();
         object->payload_bytes = 40;
         auto group = std::make_shared<document::VectorNode>();
         group->children.push_back(object);
         a.documents.document->layers[1].vector_content = document::VectorContent{{group}, 0, false};
       }, WorkspaceMode::vector, true},
      {"changed", [](AppState& a) { a.documents.modified = true; }, WorkspaceMode::vector, true},
      {"saved to a file", [](AppState& a) { a.documents.file_path = "/tmp/art.tam"; }, WorkspaceMode::vector, true},
      {"question turned off", [](AppState& a) {
         a.documents.modified = true;
         a.settings.settings.dont_ask_mode_switch = true;
       }, WorkspaceMode::vector, false},
      {"animation of several frames", [](AppState& a) {
         a.documents.modified = true;
         a.playback.timeline.frame_count = 2;
       }, WorkspaceMode::animation, false},
      {"no document", [](AppState& a) { a.documents.document_open = false; }, WorkspaceMode::vector, false},
  };
  for (const Case& c : cases) {
    SetUp();
    app.documents.modified = false;
    app.documents.file_path.reset();
    app.settings.settings.dont_ask_mode_switch = false;
    app.playback.timeline.frame_count = 1;
    app.shell.workspace_mode = WorkspaceMode::illustration;
    app.shell.dialogs.mode_switch_prompt.reset();
    c.set(app);
    request_workspace_mode(app, c.mode);
    EXPECT_EQ(app.shell.dialogs.mode_switch_prompt.has_value(), c.asks) << c.what;
    EXPECT_EQ(app.shell.workspace_mode, c.asks ? WorkspaceMode::illustration : c.mode) << c.what;
  }
}

TEST_F(WorkspaceRequestTest, TheQuestionNamesTheDocument) {
  app.documents.modified = true;
  request_workspace_mode(app, WorkspaceMode::vector);
  ASSERT_TRUE(app.shell.dialogs.mode_switch_prompt);
  EXPECT_EQ(app.shell.dialogs.mode_switch_prompt->document_name, "Untitled");
  EXPECT_EQ(app.shell.dialogs.mode_switch_prompt->target_mode, 1);
  app.documents.file_path = "/tmp/work/Cover.tam";
  request_workspace_mode(app, WorkspaceMode::animation);
  EXPECT_EQ(app.shell.dialogs.mode_switch_prompt->document_name, "Cover.tam");
}

TEST_F(WorkspaceRequestTest, AStepThatBringsBackClonesOrEffectsLeavesAnimation) {
  EXPECT_FALSE(leave_animation_if_unsupported(app)) << "not in Animation";
  app.shell.workspace_mode = WorkspaceMode::animation;
  EXPECT_FALSE(leave_animation_if_unsupported(app));
  EXPECT_EQ(app.shell.workspace_mode, WorkspaceMode::animation);

  doc().layers[0].clone_link = document::CloneSource{};
  std::optional<Notice> left = leave_animation_if_unsupported(app);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->title, kAnimationClonesTitle);
  EXPECT_EQ(app.shell.workspace_mode, WorkspaceMode::illustration);

  // Live effects win over clones wherever they sit.
  app.shell.workspace_mode = WorkspaceMode::animation;
  doc().layers[1].effects = std::make_unique<document::LayerEffectState>();
  left = leave_animation_if_unsupported(app);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->title, kAnimationEffectsTitle);
}

TEST_F(WorkspaceRequestTest, EachWorkspaceGetsItsToolsPresetBack) {
  for (const char* name : {"Pen", "Soft"}) {
    paint::BrushData b = paint::default_brush();
    b.name = name;
    app.brush.presets.push_back(b);
  }
  app.tools.active_tool = commands::kToolBrush;
  app.brush.selected_preset = 1;
  set_workspace_mode(app, WorkspaceMode::vector);
  EXPECT_EQ(app.tools.active_tool, commands::kToolGraphicSelect);
  app.brush.selected_preset = 0;
  set_workspace_mode(app, WorkspaceMode::illustration);
  EXPECT_EQ(app.tools.active_tool, commands::kToolBrush);
  EXPECT_EQ(app.brush.selected_preset, 1u);
}

}  // namespace
}  // namespace tamsel::app
