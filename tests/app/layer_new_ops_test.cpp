// New layers below the active one on the nested test document, and the
// attribute commands on a generated effect layer: the result, the refusal
// while a preview is open, and one undo step restoring the stored document
// exactly.

#include <gtest/gtest.h>

#include "app/command_executor.h"
#include "app/structure_test_document.h"

namespace tamsel::app::structure_tests {
namespace {

using commands::AppCommand;

class LayerBelowTest : public StructureDocTest {
 protected:
  void run(const AppCommand& command) { (void)execute_app_command(*app, command); }
  void expect_one_step_round_trip(const AppCommand& command, const std::string& wanted_stack) {
    const std::vector<std::uint8_t> before = encoded();
    run(command);
    EXPECT_EQ(stack(), wanted_stack);
    ASSERT_EQ(app->documents.history.undo.size(), 1u);
    const std::vector<std::uint8_t> after = encoded();
    undo();
    EXPECT_EQ(encoded(), before) << "undo restores the document";
    redo();
    EXPECT_EQ(encoded(), after) << "redo brings the change back";
    app->documents.history = {};
  }
};

TEST_F(LayerBelowTest, TheNewLayerTakesTheActiveLayersPlaceInItsFolder) {
  select(0);
  expect_one_step_round_trip({70, commands::NoPayload{}},
                             "Paper Layer 1 A B/Outer C/Inner D/Inner E/Outer G");
  EXPECT_EQ(doc().active_layer, 1u) << "above the bottom layer when that is active";
  EXPECT_EQ(doc().selected_layers, std::vector<std::size_t>{1});

  select(index_of("D"));
  expect_one_step_round_trip({70, commands::NoPayload{}},
                             "Paper Layer 1 A B/Outer C/Inner Layer 2/Inner D/Inner E/Outer G");
  EXPECT_EQ(active(), "Layer 2");

  app->shell.filter_preview_open = true;
  const std::string unchanged = stack();
  run({70, commands::NoPayload{}});
  EXPECT_EQ(stack(), unchanged) << "refused while a filter preview is open";
  EXPECT_TRUE(app->documents.history.undo.empty());
}

TEST_F(LayerBelowTest, EditingAGeneratedLayerEndsItsBindingInTheSameStep) {
  sdm::Layer& owner = doc().layers[index_of("B")];
  const std::uint64_t generated = doc().layers[index_of("D")].id;
  owner.effects = std::make_unique<sdm::LayerEffectState>(sdm::LayerEffectState{{}, {generated}});
  select(index_of("D"));
  const std::vector<std::uint8_t> before = encoded();
  for (const AppCommand& command : {AppCommand{89, std::int64_t(generated)}, AppCommand{96, 0.5}}) {
    run(command);
    EXPECT_FALSE(doc().layers[index_of("B")].effects) << command.code;
    ASSERT_EQ(app->documents.history.undo.size(), 1u) << command.code;
    EXPECT_EQ(app->documents.history.undo.back().kind(), sdm::HistoryKind::Group);
    undo();
    EXPECT_EQ(encoded(), before) << command.code;
    ASSERT_TRUE(doc().layers[index_of("B")].effects);
    app->documents.history = {};
  }
}

}  // namespace
}  // namespace tamsel::app::structure_tests
