// The edit family: the hand-over of the selection, clipboard and session
// codes, picking tools with their refusals, the tool strip, the option
// clamps of the Fill, Liquefy, Mesh Warp, Smudge and eyedropper tools, and
// the reference layer.

#include <gtest/gtest.h>

#include <cmath>

#include "app/cmd_families.h"
#include "app/command_executor.h"
#include "cmd_test_support.h"

namespace tamsel::app {
namespace {

using testing::CommandTestApp;

// A document of two raster layers, the upper one active.
struct EditCommandTest : ::testing::Test {
  CommandTestApp t;
  int saves = 0;
  void SetUp() override {
    testing::count_settings_saves(t.app, saves);
    document::Document doc;
    doc.layers.push_back(document::new_raster_layer(1, "Paper", 1, 1));
    doc.layers.push_back(document::new_raster_layer(2, "Ink", 1, 1));
    doc.active_layer = 1;
    doc.selected_layers = {1};
    t.app.documents.document = std::move(doc);
    t.app.documents.document_open = true;
  }
  document::Layer& active() { return t.app.documents.document->layers[1]; }
};

TEST_F(EditCommandTest, DelegatedCodesReachTheirOperations) {
  const testing::HandOverCase cases[] = {
      {{332, {}}, {CommandOperation::select_all_command}},
      {{336, {}}, {CommandOperation::reselect_command}},
      {{341, commands::ValuesPayload{{0, 4.0}}}, {CommandOperation::modify_selection_edge}},
      {{346, {}}, {CommandOperation::cut_command}},
      {{348, {}}, {CommandOperation::paste_as_new_layer_command}},
      {{365, {}}, {}},  // Fill Selection is built: it runs here (a no-op without a selection)
      {{368, {}}, {CommandOperation::clear_pixels_in_selection}},
      {{370, {}}, {CommandOperation::commit_transform_session}},
      {{374, {}}, {CommandOperation::crop_canvas_to_selection}},
      {{375, {}}, {CommandOperation::flip_transform_session}},
      {{378, std::int64_t{4}}, {CommandOperation::set_transform_mode}},
      {{381, {}}, {CommandOperation::cancel_mesh_warp_session}},
      {{394, {}}, {CommandOperation::switch_quick_mask}},
      {{334, commands::ValuesPayload{{1, 0.5}}}, {CommandOperation::set_transform_numeric_field}},
      {{334, std::int64_t{1}}, {}},  // a Liquefy step needs both values
  };
  testing::expect_hand_overs(t, cases);
}

TEST_F(EditCommandTest, FillOptionsAreClampedAsTheToolTakesThem) {
  struct Case {
    std::uint16_t code;
    std::int64_t value;
    std::int64_t expected;
  };
  const settings::FillToolOptions& f = t.app.tools.fill;
  const Case cases[] = {
      {387, 250, 100}, {387, 40, 40}, {396, -50, -20}, {396, 7, 7}, {397, 40, 16}, {400, 9, 3},
      {402, 4, 3},     {402, 200, 5}, {402, 0, 1},     {402, 3, 3}, {403, 7, 2},   {403, 1, 1},
  };
  for (const Case& c : cases) {
    execute_app_command(t.app, {c.code, c.value});
    const std::int64_t stored = c.code == 387   ? std::int64_t{f.tolerance_percent}
                                : c.code == 396 ? std::int64_t{f.expand}
                                : c.code == 397 ? std::int64_t{f.close_gap}
                                : c.code == 400 ? std::int64_t{f.aa}
                                : c.code == 402 ? std::int64_t{f.sample}
                                                : std::int64_t{f.expand_mode};
    EXPECT_EQ(stored, c.expected) << c.code << " " << c.value;
  }
  const std::uint16_t flags[] = {390, 398, 399, 401, 404};
  for (const std::uint16_t code : flags) execute_app_command(t.app, {code, std::int64_t{0}});
  EXPECT_FALSE(f.sample_all_layers || f.contiguous || f.wall_canvas_edge || f.soft_edge || f.gradient);
  execute_app_command(t.app, {404, true});
  EXPECT_TRUE(f.gradient);
}

TEST_F(EditCommandTest, SessionSettingsChangeOnlyWhileNoSessionIsOpen) {
  CanvasToolOptions& o = t.app.cmd.tool_options;
  const std::pair<std::int64_t, std::uint32_t> grids[] = {{2, 3}, {4, 5}, {6, 7}, {20, 9}, {-3, 3}, {0, 3}};
  for (const auto& [given, stored] : grids) {
    execute_app_command(t.app, {335, given});
    EXPECT_EQ(o.mesh_warp_grid, stored) << given;
  }

  execute_app_command(t.app, {383, std::int64_t{3}});
  execute_app_command(t.app, {383, std::int64_t{4}});
  execute_app_command(t.app, {384, 5.0});
  execute_app_command(t.app, {385, 1.5});
  execute_app_command(t.app, {386, true});
  EXPECT_EQ(o.liquefy.mode, 3);
  EXPECT_EQ(o.liquefy.size, 12.0f);
  EXPECT_EQ(o.liquefy.strength, 1.0f);
  EXPECT_TRUE(o.liquefy.reverse);
  execute_app_command(t.app, {384, 4000.0});
  EXPECT_EQ(o.liquefy.size, 1024.0f);

  // An open session keeps its tool's settings as they were.
  t.app.warp.mesh = std::make_unique<MeshWarpSession>();
  t.app.warp.liquefy = std::make_unique<LiquefySession>();
  execute_app_command(t.app, {335, std::int64_t{5}});
  execute_app_command(t.app, {383, std::int64_t{1}});
  execute_app_command(t.app, {384, 50.0});
  execute_app_command(t.app, {385, 0.25});
  execute_app_command(t.app, {386, false});
  EXPECT_EQ(o.mesh_warp_grid, 3u);
  EXPECT_EQ(o.liquefy.mode, 3);
  EXPECT_EQ(o.liquefy.size, 1024.0f);
  EXPECT_EQ(o.liquefy.strength, 1.0f);
  EXPECT_TRUE(o.liquefy.reverse);
  t.app.warp.mesh.reset();
  t.app.warp.liquefy.reset();
}

TEST_F(EditCommandTest, ToolOptionsAndTheSmudgeSampleSize) {
  execute_app_command(t.app, {388, std::int64_t{1000}});
  EXPECT_EQ(t.app.settings.settings.eyedropper.radius, 300);
  execute_app_command(t.app, {389, std::int64_t{0}});
  EXPECT_FALSE(t.app.settings.settings.eyedropper.sample_merged);
  execute_app_command(t.app, {366, std::int64_t{3}});
  execute_app_command(t.app, {366, std::int64_t{4}});
  EXPECT_EQ(t.app.cmd.tool_options.selection_combine_mode, 3);
  execute_app_command(t.app, {377, {}});
  EXPECT_TRUE(t.app.cmd.tool_options.transform_lock_aspect);

  t.app.cmd.tool_options.clone_source_offset = std::array<double, 2>{3, 4};
  execute_app_command(t.app, {393, std::int64_t{0}});
  EXPECT_FALSE(t.app.cmd.tool_options.clone_aligned);
  EXPECT_FALSE(t.app.cmd.tool_options.clone_source_offset) << "the next stroke measures the offset anew";

  const std::pair<double, double> sizes[] = {{std::nan(""), 0.15}, {INFINITY, 0.15}, {2.0, 1.0}, {0.01, 0.05}};
  for (const auto& [given, stored] : sizes) {
    t.services->performed_commands.clear();
    execute_app_command(t.app, {392, given});
    ASSERT_EQ(t.services->performed.back(), CommandOperation::store_smudge_sample_size);
    EXPECT_NEAR(std::get<double>(t.services->performed_commands.back().payload), stored, 1e-6) << given;
  }

  execute_app_command(t.app, {405, std::int64_t{0}});
  EXPECT_FALSE(t.app.shell.view.smart_shape);
  EXPECT_EQ(t.app.settings.settings.smart_shape, false);
  EXPECT_EQ(saves, 1);
}

TEST_F(EditCommandTest, PickingAToolCommitsTheOldOneOrRefuses) {
  t.app.tools.active_tool = 0;
  active().text = document::TextSettings{};
  execute_app_command(t.app, {331, std::int64_t{24}});
  EXPECT_EQ(t.app.tools.active_tool, 0) << "Layer Move runs as its own operation, which refuses a text layer";
  EXPECT_EQ(t.services->performed, std::vector<CommandOperation>{CommandOperation::run_layer_move});
  EXPECT_FALSE(t.services->called("commit_pending_edits"));
  t.services->performed.clear();

  active().text.reset();
  active().vector_content = document::VectorContent{};
  execute_app_command(t.app, {369, {}});
  EXPECT_EQ(t.app.tools.active_tool, 0) << "Transform refuses a vector layer";
  ASSERT_TRUE(t.app.shell.canvas_notice);
  EXPECT_EQ(t.app.shell.canvas_notice->title, "Transform is not available on a vector layer");

  active().vector_content.reset();
  execute_app_command(t.app, {369, {}});
  EXPECT_EQ(t.app.tools.active_tool, 13);
  EXPECT_TRUE(t.services->called("commit_pending_edits"));
  execute_app_command(t.app, {331, std::int64_t{24}});
  EXPECT_EQ(t.services->performed, std::vector<CommandOperation>{CommandOperation::run_layer_move});
  execute_app_command(t.app, {331, std::int64_t{66}});
  EXPECT_EQ(t.app.tools.active_tool, 13) << "no such tool";
}

TEST_F(EditCommandTest, ToolStripChangesAreSavedOnlyWhenTheStripChanged) {
  const commands::ToolLayout defaults = t.app.tool_strips.raster;
  // Clone shares its default slot with Heal.
  execute_app_command(t.app, {342, commands::ValuesPayload{{7, 0}}});
  EXPECT_NE(t.app.tool_strips.raster, defaults);
  EXPECT_EQ(saves, 1);
  execute_app_command(t.app, {343, std::int64_t{7}});
  EXPECT_EQ(saves, 2);
  execute_app_command(t.app, {343, std::int64_t{7}});
  EXPECT_EQ(saves, 2) << "already in its group";
  execute_app_command(t.app, {342, commands::ValuesPayload{{7, 0}}});
  execute_app_command(t.app, {379, {}});
  EXPECT_EQ(t.app.tool_strips.raster, defaults);
}

TEST_F(EditCommandTest, TheReferenceLayerChangesTheDocumentOnce) {
  document::Document& doc = *t.app.documents.document;
  execute_app_command(t.app, {406, commands::TargetPayload{1, 1.0, {}}});
  EXPECT_TRUE(doc.layers[1].reference);
  EXPECT_EQ(doc.revision, 1u);
  EXPECT_TRUE(t.app.documents.modified);
  execute_app_command(t.app, {406, commands::TargetPayload{1, 1.0, {}}});
  EXPECT_EQ(doc.revision, 1u) << "no change";
  execute_app_command(t.app, {406, commands::TargetPayload{0, 1.0, {}}});
  EXPECT_TRUE(doc.layers[0].reference);
  EXPECT_FALSE(doc.layers[1].reference) << "one reference layer at a time";
  execute_app_command(t.app, {406, commands::TargetPayload{5, 1.0, {}}});
  EXPECT_EQ(doc.revision, 2u);
}

}  // namespace
}  // namespace tamsel::app
