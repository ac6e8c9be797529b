#include "settings/record_ops.h"

#include <gtest/gtest.h>

namespace tamsel::settings {
namespace {

std::vector<std::string> names(const Settings& s) {
  std::vector<std::string> out;
  for (const auto& w : s.workspaces) out.push_back(w.name);
  return out;
}

TEST(RecordOps, WorkspaceSnapshots) {
  Settings s;
  EXPECT_FALSE(store_workspace_snapshot(s, " \u3000", {}));
  WorkspaceSnapshot a;
  a.dock_layout_version = 17;
  ASSERT_TRUE(store_workspace_snapshot(s, "One", a));
  ASSERT_TRUE(store_workspace_snapshot(s, "Two", {}));
  a.dock_layout_version = 16;
  ASSERT_TRUE(store_workspace_snapshot(s, "  One  ", a));  // replaced in place
  EXPECT_EQ(names(s), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(s.workspaces[0].dock_layout_version, 16u);

  EXPECT_FALSE(rename_workspace_snapshot(s, "One", "Two"));   // taken by another
  EXPECT_FALSE(rename_workspace_snapshot(s, "Nope", "Three"));
  EXPECT_FALSE(rename_workspace_snapshot(s, "One", "   "));
  EXPECT_TRUE(rename_workspace_snapshot(s, "One", "One"));    // own name: still saves
  EXPECT_TRUE(rename_workspace_snapshot(s, "One", " Uno "));
  EXPECT_EQ(names(s), (std::vector<std::string>{"Uno", "Two"}));

  WorkspaceSnapshot again;
  again.name = "Two";
  s.workspaces.push_back(again);
  EXPECT_EQ(find_workspace_snapshot(s, "Two"), &s.workspaces[1]);
  EXPECT_TRUE(delete_workspace_snapshot(s, "Two"));
  EXPECT_EQ(names(s), (std::vector<std::string>{"Uno"}));
  EXPECT_FALSE(delete_workspace_snapshot(s, "Two"));
}

TEST(RecordOps, GradientsBrushSizesExportAndRecents) {
  Settings s;
  ToolGradient g;
  g.stops = {ToolGradientStop{0.8f, {}, 1, false}, ToolGradientStop{0.2f, {}, 2, false}};
  EXPECT_EQ(set_tool_gradient(s, g).stops[0].pos, 0.2f);
  EXPECT_EQ(s.tool_gradient->stops[1].pos, 0.8f);
  add_gradient_preset(s, ToolGradient{});
  EXPECT_EQ(s.gradient_presets[0].stops, default_gradient_stops());
  EXPECT_FALSE(delete_gradient_preset(s, 1));
  EXPECT_TRUE(delete_gradient_preset(s, 0));

  s.brush_sizes = {{"old", 5.0f}, {"new", 1.0f}};
  rename_brush_size_entry(s, "old", "new");
  EXPECT_EQ(s.brush_sizes, (std::map<std::string, float>{{"new", 5.0f}}));
  rename_brush_size_entry(s, "missing", "other");
  EXPECT_EQ(s.brush_sizes.size(), 1u);

  EXPECT_TRUE(set_anim_export(s, 0, 1000, AnimationAudioMode::Off, AnimationScaleFilter::Sharp));
  EXPECT_EQ(s.anim_export, (AnimationExportSettings{1, 400, AnimationScaleFilter::Sharp, AnimationAudioMode::Off}));
  EXPECT_FALSE(set_anim_export(s, 1, 400, AnimationAudioMode::Off, AnimationScaleFilter::Sharp));

  for (int i = 0; i < 10; ++i) record_command_recent(s, "c" + std::to_string(i));
  record_command_recent(s, "c5");
  EXPECT_EQ(s.command_recents, (std::vector<std::string>{"c5", "c9", "c8", "c7", "c6", "c4", "c3", "c2"}));
}

}  // namespace
}  // namespace tamsel::settings
