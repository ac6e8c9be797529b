// The layer-command guard and prologue, and the new raster layer commands on
// lavapipe: where the new layer goes (above the active one, in its folder,
// above the Paper), its one undo step, the states that refuse silently, and
// the layer that takes a stroke started on the Paper together with its ruler.

#include "app/layer_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/structure_test_document.h"
#include "gpu/tile_device_health.h"

namespace tamsel::app::structure_tests {
namespace {

using LayerCommandsTest = StructureDocTest;

TEST_F(LayerCommandsTest, NewLayerGoesAboveTheActiveOneInItsFolderAsOneStep) {
  struct Case {
    const char* active;
    const char* expected_stack;
  };
  const Case cases[] = {
      {"Paper", "Paper Layer 1 A B/Outer C/Inner D/Inner E/Outer G"},
      {"C", "Paper A B/Outer C/Inner Layer 1/Inner D/Inner E/Outer G"},
      {"D", "Paper A B/Outer C/Inner D/Inner Layer 1/Inner E/Outer G"},
      {"G", "Paper A B/Outer C/Inner D/Inner E/Outer G Layer 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    make_app();
    select(index_of(c.active));
    const auto before = encoded();
    add_raster_layer_with_history(*app);
    EXPECT_EQ(stack(), c.expected_stack);
    EXPECT_EQ(active(), "Layer 1");
    EXPECT_EQ(doc().selected_layers, std::vector<std::size_t>{doc().active_layer});
    EXPECT_EQ(services->calls, (std::vector<std::string>{"leave_vector_mask_edit", "commit_pending_edits"}));
    ASSERT_EQ(app->documents.history.undo.size(), 1u);
    const auto after = encoded();
    undo();
    EXPECT_EQ(encoded(), before);
    redo();
    EXPECT_EQ(encoded(), after);
  }
}

TEST_F(LayerCommandsTest, GuardRefusesSilentlyWhileSomethingElseOwnsTheDocument) {
  const std::vector<std::pair<const char*, std::function<void(AppState&)>>> states = {
      {"filter dialog", [](AppState& a) { a.shell.open_filter_dialog = 3; }},
      {"modal pop-up", [](AppState& a) { a.shell.gui_popup_open = true; }},
      {"filter preview", [](AppState& a) { a.shell.filter_preview_open = true; }},
      {"effects editor", [](AppState& a) { a.shell.layer_effects_editor_open = true; }},
      {"effects session", [](AppState& a) { a.layer_effects.session.emplace(); }},
      {"pending canvas edit", [](AppState& a) { a.services.ui_inputs.has_pending_canvas_edit = [](const AppState&) { return true; }; }},
      {"shape drag", [](AppState& a) { a.shape_tool.drag_start = paint::Vec2{1, 1}; }},
      {"no document", [](AppState& a) { a.documents.document_open = false; }},
  };
  for (const auto& [name, set_state] : states) {
    SCOPED_TRACE(name);
    AppState& a = *app;
    set_state(a);
    const std::size_t layers = doc().layers.size();
    add_raster_layer_with_history(a);
    EXPECT_EQ(doc().layers.size(), layers);
    EXPECT_TRUE(a.documents.history.undo.empty());
    EXPECT_TRUE(services->calls.empty()) << "nothing is committed";
    EXPECT_FALSE(a.notice.has_value());
    make_app();
  }
  services->selection_gesture = true;
  add_raster_layer_with_history(*app);
  EXPECT_TRUE(app->documents.history.undo.empty());
}

TEST_F(LayerCommandsTest, FailedDeviceStopsAfterThePrologue) {
  store().record_failure(gpu::GpuTileError::readback(gpu::kDevicePollFailed));
  const std::size_t layers = doc().layers.size();
  add_raster_layer_with_history(*app);
  EXPECT_EQ(doc().layers.size(), layers);
  EXPECT_TRUE(app->documents.history.undo.empty());
  EXPECT_EQ(services->calls, (std::vector<std::string>{"leave_vector_mask_edit", "commit_pending_edits"}));
}

TEST_F(LayerCommandsTest, PaintingOnThePaperGetsALayerAboveItThatTakesTheRuler) {
  select(0);
  new_layer_when_painting_on_paper(*app);
  EXPECT_EQ(stack(), "Paper Layer 1 A B/Outer C/Inner D/Inner E/Outer G");
  EXPECT_EQ(doc().active_layer, 1u);
  EXPECT_EQ(services->calls, (std::vector<std::string>{
                                 "sync_rulers", "hand_ruler_to_layer " + std::to_string(doc().layers[1].id)}));
  undo();
  EXPECT_EQ(stack(), "Paper A B/Outer C/Inner D/Inner E/Outer G");

  services->calls.clear();
  select(index_of("C"));
  new_layer_when_painting_on_paper(*app);
  EXPECT_EQ(stack(), "Paper A B/Outer C/Inner D/Inner E/Outer G");
  EXPECT_TRUE(services->calls.empty());
}

}  // namespace
}  // namespace tamsel::app::structure_tests
