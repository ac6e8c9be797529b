// The image family: the hand-over of each delegated code, the canvas view's
// zoom, pan, mirror and rotation, the preferences with their clamps and
// saves, dropping a layer onto another, the gradient settings, the saved
// workspaces, the dialogs, prompts and command palette it opens and answers.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/cmd_families.h"
#include "app/command_executor.h"
#include "cmd_test_support.h"
#include "commands/tool_names.h"
#include "render/view_fit.h"

namespace tamsel::app {
namespace {

using testing::CommandTestApp;

// A command state whose settings count their saves with notice.
struct ImageCommandTest : ::testing::Test {
  CommandTestApp t;
  int saves = 0;
  void SetUp() override {
    testing::count_settings_saves(t.app, saves);
  }
  // A 400 x 200 canvas in an 800 x 600 viewport, fitted.
  void open_canvas() {
    t.app.documents.document.emplace();
    t.app.documents.document_open = true;
    t.app.documents.canvas_width = 400;
    t.app.documents.canvas_height = 200;
    t.app.canvas.canvas_view_rect = {0.0f, 0.0f, 800.0f, 600.0f};
    t.app.canvas.view = render::fitted_canvas_view(400, 200, t.app.canvas.canvas_view_rect);
  }
  float zoom() const {
    return render::view_zoom(t.app.canvas.view, 400, 200, t.app.canvas.canvas_view_rect);
  }
};

TEST_F(ImageCommandTest, DelegatedCodesReachTheirOperations) {
  const testing::HandOverCase cases[] = {
      {{425, commands::CanvasPointPayload{4, 5}},
       {CommandOperation::sample_gradient_stop_color, CommandOperation::save_gradient_settings_if_changed}},
      {{426, 900.0}, {CommandOperation::refresh_brush_cursor_preview}},
      {{461, {}}, {CommandOperation::toggle_window_fullscreen}},
      {{485, std::int64_t{1}}, {CommandOperation::activate_tab_at}},
      {{489, std::int64_t{1}}, {CommandOperation::settle_and_switch_tab}},
      {{613, commands::ValuesPayload{{800, 600, 4}}}, {CommandOperation::resize_canvas}},
      {{639, std::int64_t{2}}, {CommandOperation::rotate_or_flip_canvas}},
      {{658, std::int64_t{7}}, {CommandOperation::store_text_session_value}},
      {{671, {}}, {CommandOperation::flatten_text_layer}},
      {{662, {}}, {CommandOperation::reopen_retained_transform}},
      {{694, {}}, {CommandOperation::enable_soft_proof}},
      {{698, commands::ProofSetupValues{}}, {CommandOperation::assign_soft_proof_profile}},
      {{700, {}}, {CommandOperation::start_color_profile_scan}},
      {{614, commands::ValuesPayload{{1, 0, 800, 600, 300}}}, {CommandOperation::resize_image}},
      {{614, commands::ValuesPayload{{1, 0, 800}}}, {}},  // a short payload does nothing
  };
  testing::expect_hand_overs(t, cases);
  EXPECT_FLOAT_EQ(t.app.cmd.tool_options.brush_cursor_preview_size, 512.0f);
  // 617 cancels through the filter session's own entry.
  execute_app_command(t.app, {617, {}});
  EXPECT_TRUE(t.services->called("cancel_filter_preview"));
}

TEST_F(ImageCommandTest, RotationAndMirrorKeepTheSnapInStep) {
  open_canvas();
  t.app.view_rotation_snap = RotationSnap{true, 0.07f};
  for (int i = 0; i < 4; ++i) execute_app_command(t.app, {618, {}});
  EXPECT_NEAR(t.app.canvas.view.rotation, std::numbers::pi / 3.0, 1e-6);
  EXPECT_FALSE(t.app.view_rotation_snap.snapped);
  EXPECT_EQ(t.app.view_rotation_snap.accumulator, 0.0f);

  execute_app_command(t.app, {619, {}});
  EXPECT_NEAR(t.app.canvas.view.rotation, std::numbers::pi / 4.0, 1e-6);
  execute_app_command(t.app, {503, {}});
  EXPECT_TRUE(t.app.canvas.view.mirror_x);
  EXPECT_NEAR(t.app.canvas.view.rotation, -std::numbers::pi / 4.0, 1e-6);
  execute_app_command(t.app, {503, {}});
  EXPECT_FALSE(t.app.canvas.view.mirror_x);
  EXPECT_NEAR(t.app.canvas.view.rotation, std::numbers::pi / 4.0, 1e-6);
  execute_app_command(t.app, {504, {}});
  EXPECT_TRUE(t.app.canvas.view.mirror_y);

  execute_app_command(t.app, {620, {}});
  EXPECT_EQ(t.app.canvas.view.rotation, 0.0f);
  EXPECT_TRUE(t.app.view_rotation_snap.snapped);
  execute_app_command(t.app, {621, 0.5});
  EXPECT_FLOAT_EQ(t.app.canvas.view.rotation, 0.5f);
  execute_app_command(t.app, {621, std::nan("")});
  EXPECT_FLOAT_EQ(t.app.canvas.view.rotation, 0.5f) << "a rotation that is not a number is ignored";
}

TEST_F(ImageCommandTest, ZoomAndPanMoveTheViewAboutItsCentre) {
  open_canvas();
  execute_app_command(t.app, {456, {}});
  EXPECT_NEAR(zoom(), 1.25f, 1e-5);
  execute_app_command(t.app, {457, {}});
  EXPECT_NEAR(zoom(), 1.0f, 1e-5);

  // Actual pixels: the 400 px wide canvas covers 400 window pixels.
  execute_app_command(t.app, {460, {}});
  EXPECT_NEAR(t.app.canvas.view.scale_x * 800.0f, 400.0f, 1e-3);
  execute_app_command(t.app, {462, 3.0});  // three window pixels per canvas pixel
  EXPECT_NEAR(t.app.canvas.view.scale_x * 800.0f, 1200.0f, 1e-2);
  // The interface scale steps and resets; the view stays.
  execute_app_command(t.app, {458, commands::ValuesPayload{{1, 0.1}}});
  EXPECT_NEAR(t.app.shell.ui_scale, 1.1f, 1e-6);
  execute_app_command(t.app, {458, commands::ValuesPayload{{0, 0}}});
  EXPECT_EQ(t.app.shell.ui_scale, 1.0f);
  EXPECT_NEAR(t.app.canvas.view.scale_x * 800.0f, 1200.0f, 1e-2);

  // The scroll bars centre the view on a canvas point; the canvas's corner
  // then sits in the viewport's middle.
  execute_app_command(t.app, {463, commands::CanvasPointPayload{0.0f, 0.0f}});
  const auto corner = document::canvas_point_to_view(t.app.canvas.view, 800, 600, 400, 200, 0.0, 0.0);
  EXPECT_NEAR(corner[0], 400.0, 1e-2);
  EXPECT_NEAR(corner[1], 300.0, 1e-2);
  execute_app_command(t.app, {463, commands::ValuesPayload{{10.0, -20.0}}});
  const auto moved = document::canvas_point_to_view(t.app.canvas.view, 800, 600, 400, 200, 0.0, 0.0);
  EXPECT_NEAR(moved[0], 410.0, 1e-2);
  EXPECT_NEAR(moved[1], 280.0, 1e-2);

  // Fitting brings back zoom 1 without pan, keeping the rotation.
  execute_app_command(t.app, {618, {}});
  execute_app_command(t.app, {459, {}});
  EXPECT_NEAR(zoom(), 1.0f, 1e-5);
  EXPECT_EQ(t.app.canvas.view.pan_x, 0.0f);
  EXPECT_NEAR(t.app.canvas.view.rotation, std::numbers::pi / 12.0, 1e-6);
}

TEST_F(ImageCommandTest, PreferencesAreStoredClampedAndSavedAsEachSays) {
  struct Case {
    commands::AppCommand command;
    int saves;
  };
  const Case cases[] = {
      {{408, std::int64_t{0}}, 1}, {{411, std::int64_t{0}}, 1}, {{412, {}}, 1},
      {{415, std::int64_t{1}}, 1}, {{416, std::int64_t{1}}, 1}, {{417, std::int64_t{2}}, 1},
      {{417, std::int64_t{7}}, 0},                                      // no such readout
      {{448, {}}, 1},              {{449, {}}, 1},
      {{450, commands::ValuesPayload{{0, 1, 1, 0}}}, 1},
      {{455, std::int64_t{3}}, 0},                                      // kept for the next save
  };
  for (const Case& c : cases) {
    const int before = saves;
    execute_app_command(t.app, c.command);
    EXPECT_EQ(saves - before, c.saves) << c.command.code;
  }
  const ui::ViewPreferences& v = t.app.shell.view;
  const settings::Settings& s = t.app.settings.settings;
  EXPECT_FALSE(v.show_brush_cursor);
  EXPECT_EQ(s.show_brush_cursor, false);
  EXPECT_FALSE(v.tool_strip_captions);
  EXPECT_TRUE(v.vector_rulers);
  EXPECT_EQ(s.vector_rulers, true);
  EXPECT_TRUE(v.transparency_checker);
  EXPECT_EQ(s.hold_fork_copies, true);
  EXPECT_EQ(v.status_readout, settings::StatusReadout::None);
  EXPECT_TRUE(v.grid_on);
  EXPECT_FALSE(v.smart_guides);
  EXPECT_EQ(s.smart_guides, false);
  EXPECT_EQ(v.vector_snap, (settings::SnapOptions{false, true, true, false}));
  EXPECT_EQ(v.grid_spacing, 4u);
  EXPECT_EQ(s.grid_spacing, 4u);
  execute_app_command(t.app, {455, std::int64_t{600}});
  EXPECT_EQ(v.grid_spacing, 512u);
  EXPECT_TRUE(t.app.settings.dirty);

  t.app.settings.applied = false;
  t.app.settings.dirty = false;
  execute_app_command(t.app, {123, std::int64_t{0}});
  EXPECT_EQ(s.layers_density, settings::LayersDensity::Compact);
  EXPECT_TRUE(t.app.settings.dirty);
  execute_app_command(t.app, {123, std::int64_t{3}});
  EXPECT_EQ(s.layers_density, settings::LayersDensity::Compact) << "no such density";

  t.app.frame.frame_time = render::FrameTimeStats{false, 12.0f, 40.0f};
  execute_app_command(t.app, {418, std::int64_t{1}});
  EXPECT_TRUE(t.app.frame.frame_time.show_frame_time);
  EXPECT_EQ(t.app.frame.frame_time.frame_time_average_ms, 0.0f);
  EXPECT_EQ(t.app.frame.frame_time.frame_time_worst_ms, 0.0f);
}

// Three layers: the bottom one, one at the top level and one in folder 9.
struct DropLayerTest : ImageCommandTest {
  void SetUp() override {
    ImageCommandTest::SetUp();
    document::Document doc;
    for (std::uint64_t i = 0; i < 3; ++i) {
      doc.layers.push_back(document::new_raster_layer(10 + i, "Layer", 1, 1));
    }
    doc.layers[2].folder = 9;
    doc.active_layer = 1;
    doc.selected_layers = {1};
    t.app.documents.document = std::move(doc);
    t.app.documents.document_open = true;
  }
};

TEST_F(DropLayerTest, ADroppedLayerJoinsTheTargetsFolderOrIsGroupedWithIt) {
  // Onto the bottom layer, onto itself or onto a missing layer: nothing.
  for (const auto& ids : {std::vector<double>{11, 10}, {11, 11}, {11, 99}}) {
    execute_app_command(t.app, {407, commands::ValuesPayload{ids}});
  }
  EXPECT_TRUE(t.services->performed.empty());

  execute_app_command(t.app, {407, commands::ValuesPayload{{11, 12}}});
  ASSERT_EQ(t.services->performed, std::vector<CommandOperation>{CommandOperation::move_layer_in_stack});
  EXPECT_EQ(t.services->performed_commands[0].payload,
            (commands::CommandPayload{commands::TargetPayload{11, 9.0, "folder"}}));

  t.services->performed.clear();
  t.app.documents.document->layers[2].folder.reset();
  execute_app_command(t.app, {407, commands::ValuesPayload{{11, 12}}});
  EXPECT_EQ(t.services->performed, std::vector<CommandOperation>{CommandOperation::group_layers_into_folder});
  EXPECT_EQ(t.app.documents.document->selected_layers.size(), 2u) << "the target and the dragged layer";

  // A stroke under way keeps the layers as they are.
  t.services->performed.clear();
  t.app.hub.live_stroke.stroke_in_progress = true;
  execute_app_command(t.app, {407, commands::ValuesPayload{{11, 12}}});
  EXPECT_TRUE(t.services->performed.empty());
}

TEST_F(ImageCommandTest, GradientSettingsAndPresets) {
  t.app.settings.applied = false;
  settings::ToolGradient g;
  g.stops = {{0.9f, {}, 255, false}, {0.1f, {}, 255, false}, {0.5f, {}, 0, true}};
  execute_app_command(t.app, {420, g});
  ASSERT_EQ(t.app.tools.gradient.stops.size(), 3u);
  EXPECT_FLOAT_EQ(t.app.tools.gradient.stops[0].pos, 0.1f) << "stops are sorted";
  EXPECT_EQ(t.app.settings.settings.tool_gradient, t.app.tools.gradient);

  execute_app_command(t.app, {421, {}});
  execute_app_command(t.app, {422, settings::ToolGradient{}});
  auto& presets = t.app.settings.settings.gradient_presets;
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[1].stops.size(), 2u) << "an empty gradient gets the default stops";
  execute_app_command(t.app, {423, std::int64_t{5}});
  EXPECT_EQ(presets.size(), 2u);
  execute_app_command(t.app, {423, std::int64_t{0}});
  EXPECT_EQ(presets.size(), 1u);
  EXPECT_TRUE(t.app.settings.dirty) << "gradients are saved quietly";

  execute_app_command(t.app, {424, std::int64_t{2}});
  EXPECT_EQ(t.app.cmd.tool_options.selected_gradient_stop, 2u);
  execute_app_command(t.app, {424, std::int64_t{3}});
  EXPECT_FALSE(t.app.cmd.tool_options.selected_gradient_stop);
}

TEST_F(ImageCommandTest, SavedWorkspacesKeepUniqueTrimmedNames) {
  execute_app_command(t.app, {653, std::optional<std::string>("  Inking  ")});
  execute_app_command(t.app, {653, std::optional<std::string>("Colour")});
  execute_app_command(t.app, {653, std::optional<std::string>("   ")});
  auto& list = t.app.settings.settings.workspaces;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Inking");
  EXPECT_TRUE(list[0].dock_layout);
  EXPECT_EQ(list[0].dock_layout_version, 17u);
  EXPECT_EQ(list[0].tool_layout_version, 4u);
  EXPECT_EQ(saves, 2);

  execute_app_command(t.app, {655, commands::NameChange{"Colour", "Inking"}});
  execute_app_command(t.app, {655, commands::NameChange{"  ", "Inking"}});
  EXPECT_EQ(list[0].name, "Inking");
  EXPECT_EQ(list[1].name, "Colour");
  execute_app_command(t.app, {655, commands::NameChange{" Lines ", "Inking"}});
  EXPECT_EQ(list[0].name, "Lines");
  EXPECT_EQ(saves, 3);

  // Applying brings back the tool strip the workspace was saved with.
  const commands::ToolLayout saved_strip = t.app.tool_strips.raster;
  ASSERT_TRUE(commands::move_raster_tool_to_own_slot(t.app.tool_strips, 7, 0));
  ASSERT_NE(t.app.tool_strips.raster, saved_strip);
  execute_app_command(t.app, {654, std::optional<std::string>("Lines")});
  EXPECT_EQ(t.app.tool_strips.raster, saved_strip);
  execute_app_command(t.app, {654, std::optional<std::string>("Nothing")});
  EXPECT_EQ(saves, 4);

  execute_app_command(t.app, {656, std::optional<std::string>("Colour")});
  execute_app_command(t.app, {656, std::optional<std::string>("Colour")});
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(saves, 5);
}

TEST_F(ImageCommandTest, DialogsOpenOnlyWhereTheyApply) {
  execute_app_command(t.app, {638, {}});
  EXPECT_FALSE(t.app.shell.image_size_requested) << "no document";
  open_canvas();
  t.services->book = true;
  execute_app_command(t.app, {638, {}});
  EXPECT_FALSE(t.app.shell.image_size_requested) << "a Book is open";
  t.services->book = false;
  execute_app_command(t.app, {638, {}});
  execute_app_command(t.app, {640, {}});
  EXPECT_TRUE(t.app.shell.image_size_requested);
  EXPECT_TRUE(t.app.shell.canvas_size_requested);

  execute_app_command(t.app, {641, {}});
  execute_app_command(t.app, {643, commands::ShortcutAction::fixed(commands::shortcut::save)});
  EXPECT_TRUE(t.app.shell.dialogs.keyboard_shortcuts_editor);
  EXPECT_TRUE(t.app.shell.shortcut_capture_active);
  t.app.key_bindings.clear();
  execute_app_command(t.app, {644, {}});
  EXPECT_EQ(t.app.key_bindings, commands::default_key_bindings());
  EXPECT_FALSE(t.app.shortcut_capture_target);
  execute_app_command(t.app, {643, commands::ShortcutAction::fixed(commands::shortcut::save)});
  execute_app_command(t.app, {642, {}});
  EXPECT_FALSE(t.app.shell.dialogs.keyboard_shortcuts_editor);
  EXPECT_FALSE(t.app.shell.shortcut_capture_active);

  execute_app_command(t.app, {650, std::optional<std::string>("Studio")});
  ASSERT_TRUE(t.app.shell.dialogs.workspace_name_dialog);
  EXPECT_EQ(t.app.shell.dialogs.workspace_name_dialog->edit, "Studio");
  EXPECT_FALSE(t.app.shell.dialogs.workspace_name_dialog->previous_name);

  execute_app_command(t.app, {648, {}});
  EXPECT_TRUE(t.app.shell.canvas_focus);
}

TEST_F(ImageCommandTest, CommandPaletteOpensRunsAndStars) {
  t.app.settings.applied = false;
  t.app.notice = Notice{};
  execute_app_command(t.app, {645, {}});
  EXPECT_FALSE(t.app.shell.command_palette_open) << "a notice is shown";
  t.app.notice.reset();
  t.app.shell.command_palette_query = "old";
  execute_app_command(t.app, {645, {}});
  EXPECT_TRUE(t.app.shell.command_palette_open);
  EXPECT_TRUE(t.app.shell.command_palette_query.empty());

  // Without a document the entry tells why it cannot run.
  execute_app_command(t.app, {646, std::optional<std::string>("rotate_reset")});
  EXPECT_TRUE(t.app.notice);
  EXPECT_TRUE(t.app.settings.settings.command_recents.empty());
  t.app.notice.reset();
  open_canvas();
  t.app.canvas.view.rotation = 1.0f;
  execute_app_command(t.app, {646, std::optional<std::string>("rotate_reset")});
  EXPECT_FALSE(t.app.notice);
  EXPECT_EQ(t.app.canvas.view.rotation, 0.0f);
  EXPECT_FALSE(t.app.shell.command_palette_open);
  EXPECT_EQ(t.app.settings.settings.command_recents, std::vector<std::string>{"rotate_reset"});

  execute_app_command(t.app, {647, std::optional<std::string>("rotate_reset")});
  EXPECT_EQ(t.app.settings.settings.command_favorites, std::vector<std::string>{"rotate_reset"});
  execute_app_command(t.app, {647, std::optional<std::string>("rotate_reset")});
  EXPECT_TRUE(t.app.settings.settings.command_favorites.empty());
}

TEST_F(ImageCommandTest, PromptAnswersCloseThePromptSoCommandsRunAgain) {
  t.app.shell.dialogs.replace_prompt.kind = 0;
  t.app.frame.pending_save_request = io::SaveRequest{"/tmp/a.png", true};
  EXPECT_FALSE(execute_app_command(t.app, {620, {}})) << "the prompt waits for its answer";
  execute_app_command(t.app, {623, {}});
  EXPECT_EQ(t.app.shell.dialogs.replace_prompt.kind, 2u);
  EXPECT_FALSE(t.app.frame.pending_save_request);
  EXPECT_TRUE(t.services->performed.empty());

  t.app.shell.dialogs.replace_prompt.kind = 1;
  execute_app_command(t.app, {622, {}});
  EXPECT_EQ(t.services->performed, std::vector<CommandOperation>{CommandOperation::run_pending_export});
  EXPECT_EQ(t.app.shell.dialogs.replace_prompt.kind, 2u);

  t.app.shell.dialogs.export_fidelity_prompt = ui::ExportFidelityPrompt{};
  execute_app_command(t.app, {624, {}});
  EXPECT_EQ(t.services->performed.back(), CommandOperation::run_pending_operation);
  EXPECT_FALSE(t.app.shell.dialogs.export_fidelity_prompt);
  EXPECT_TRUE(execute_app_command(t.app, {620, {}}));
}

TEST_F(ImageCommandTest, QuitWaitsForAStrokeAndPrintResolutionRaisesItsNotice) {
  t.app.hub.live_stroke.stroke_in_progress = true;
  execute_app_command(t.app, {487, {}});
  EXPECT_FALSE(t.app.cmd.quit_requested);
  t.app.hub.live_stroke.stroke_in_progress = false;
  execute_app_command(t.app, {487, {}});
  EXPECT_TRUE(t.app.cmd.quit_requested);
  execute_app_command(t.app, {490, {}});
  EXPECT_FALSE(t.app.cmd.quit_requested);

  execute_app_command(t.app, {614, commands::ValuesPayload{{1, 0, 800, 600, 300}}});
  EXPECT_FALSE(t.app.cmd.resolution_changed) << "resampled";
  execute_app_command(t.app, {614, commands::ValuesPayload{{0, 0, 800, 600, 300}}});
  EXPECT_TRUE(t.app.cmd.resolution_changed);
  execute_app_command(t.app, {209, {}});
  EXPECT_FALSE(t.app.cmd.resolution_changed);
}

TEST_F(ImageCommandTest, ReferenceBoardViewAndWindow) {
  execute_app_command(t.app, {604, commands::ValuesPayload{{12, -4, 2}}});
  EXPECT_EQ(t.app.shell.reference.pan, (std::array<float, 2>{12.0f, -4.0f}));
  EXPECT_EQ(t.app.shell.reference.zoom, 2.0f);
  execute_app_command(t.app, {604, {}});
  EXPECT_FALSE(t.app.shell.reference.popout_requested) << "no document is open";
  open_canvas();
  execute_app_command(t.app, {604, {}});
  EXPECT_TRUE(t.app.shell.reference.popout_requested);
  t.app.cmd.tool_options.reference_view_mode = 1;
  execute_app_command(t.app, {605, {}});
  EXPECT_EQ(t.app.cmd.tool_options.reference_view_mode, 3);
}

}  // namespace
}  // namespace tamsel::app
