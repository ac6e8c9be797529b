// The layer commands made in place: flags and labels, layer and folder
// selection, the mask and stroke-tool options with their clamps; and the
// hand-over of everything else.

#include <gtest/gtest.h>

#include "app/cmd_families.h"
#include "app/cmd_routes.h"
#include "app/command_executor.h"
#include "cmd_test_support.h"

namespace tamsel::app {
namespace {

using testing::CommandTestApp;

// A document of three raster layers and one folder.
struct LayerCommandTest : ::testing::Test {
  CommandTestApp t;
  void SetUp() override {
    document::Document doc;
    doc.grid_columns = 1;
    doc.grid_tile_count = 1;
    for (std::uint64_t i = 0; i < 3; ++i) {
      doc.layers.push_back(document::new_raster_layer(i + 1, "Layer " + std::to_string(i + 1), 1, 1));
    }
    doc.active_layer = 1;
    doc.selected_layers = {1};
    document::Folder inks;
    inks.id = 7;
    inks.name = "Inks";
    doc.folders.push_back(inks);
    t.app.documents.document = std::move(doc);
    t.app.documents.document_open = true;
  }
  document::Document& doc() { return *t.app.documents.document; }
};

TEST_F(LayerCommandTest, FlagsAndLabelsChangeTheRevisionOnlyWhenTheyChange) {
  struct Case {
    commands::AppCommand command;
    bool revision_changes;
  };
  const Case cases[] = {
      {{90, std::int64_t{0}}, true},                                // lock transparency
      {{91, std::int64_t{2}}, true},                                // lock
      {{91, std::int64_t{3}}, false},                               // past the last layer
      {{124, commands::TargetPayload{1, 4.0, {}}}, true},           // colour label 4
      {{124, commands::TargetPayload{1, 4.0, {}}}, false},          // the same label again
      {{124, commands::TargetPayload{1, std::nullopt, {}}}, true},  // no label
      {{125, commands::TargetPayload{7, 2.0, {}}}, true},           // folder label
      {{125, commands::TargetPayload{8, 2.0, {}}}, false},          // no such folder
      {{120, std::int64_t{7}}, false},                              // expanding a folder
  };
  for (const Case& c : cases) {
    const std::uint64_t before = doc().revision;
    EXPECT_TRUE(execute_app_command(t.app, c.command));
    EXPECT_EQ(doc().revision != before, c.revision_changes) << c.command.code;
  }
  EXPECT_TRUE(doc().layers[0].alpha_locked);
  EXPECT_TRUE(doc().layers[2].locked);
  EXPECT_FALSE(doc().layers[1].color_label);
  EXPECT_EQ(doc().folders[0].color_label, 2);
  EXPECT_TRUE(doc().folders[0].collapsed);
  EXPECT_TRUE(t.app.documents.history.undo.empty()) << "flag changes record no history";
}

TEST_F(LayerCommandTest, SelectingTheActiveLayerFinishesTextInsteadOfCommitting) {
  execute_app_command(t.app, {86, std::int64_t{1}});
  EXPECT_TRUE(t.services->called("finish_text_edit"));
  EXPECT_FALSE(t.services->called("commit_pending_edits"));

  t.services->calls.clear();
  execute_app_command(t.app, {86, std::int64_t{2}});
  EXPECT_TRUE(t.services->called("leave_vector_mask_edit"));
  EXPECT_TRUE(t.services->called("commit_pending_edits"));
  EXPECT_EQ(doc().active_layer, 2u);
  EXPECT_EQ(doc().selected_layers, (std::vector<std::size_t>{2}));

  execute_app_command(t.app, {88, std::int64_t{0}});
  EXPECT_EQ(doc().selected_layers.size(), 3u);
  execute_app_command(t.app, {86, std::int64_t{9}});
  EXPECT_EQ(doc().selected_layers.size(), 3u) << "an index past the list does nothing";

  execute_app_command(t.app, {116, std::int64_t{7}});
  ASSERT_TRUE(doc().selected_folder);
  EXPECT_EQ(doc().selected_folder->folder_id, 7u);
}

TEST_F(LayerCommandTest, OptionsAreClampedAsStored) {
  struct Case {
    std::uint16_t code;
    double value;
    float expected;
  };
  const Case cases[] = {{502, 300.0, 250.0f}, {502, -4.0, 0.0f}, {502, 80.0, 80.0f}, {681, 1.0, 5.0f},
                        {681, 900.0, 500.0f}, {682, 0.0, 0.2f},  {682, 50.0, 20.0f}};
  for (const Case& c : cases) {
    execute_app_command(t.app, {c.code, c.value});
    const float stored = c.code == 502   ? t.app.cmd.mask_overlay_strength
                         : c.code == 681 ? t.app.cmd.stroke_tools.size
                                         : t.app.cmd.stroke_tools.strength;
    EXPECT_FLOAT_EQ(stored, c.expected) << c.code << " " << c.value;
  }
  // The selected strokes get a clamped width.
  execute_app_command(t.app, {687, 5000.0});
  ASSERT_EQ(t.services->performed.back(), CommandOperation::set_selected_stroke_width);
  EXPECT_EQ(t.services->performed_commands.back().payload, commands::CommandPayload{2048.0});

  execute_app_command(t.app, {500, std::int64_t{1}});
  EXPECT_EQ(t.app.cmd.mask_paint_target, 1);
  EXPECT_TRUE(t.services->called("commit_pending_edits"));
  execute_app_command(t.app, {691, true});
  EXPECT_EQ(t.app.settings.settings.vector_snap_to_control_points, true);
}

TEST_F(LayerCommandTest, StructureChangesAreHandedOverAndConsumed) {
  execute_app_command(t.app, {74, commands::NoPayload{}});
  execute_app_command(t.app, {93, commands::TargetPayload{0, std::nullopt, "Shading"}});
  ASSERT_EQ(t.services->performed.size(), 2u);
  EXPECT_EQ(t.services->performed[0], CommandOperation::merge_active_layer_down);
  EXPECT_EQ(t.services->performed[1], CommandOperation::rename_layer_at);
  for (std::uint16_t code = 0; code <= kLastCommandCode; ++code) {
    if (command_owner(code) != CommandFamily::layer) continue;
    EXPECT_TRUE(run_layer_command(t.app, {code, commands::NoPayload{}})) << code;
  }
}

}  // namespace
}  // namespace tamsel::app
