// The attribute, rename and new-folder commands through the executor on a
// document over the GPU tile store: values, refusals, one undo step per
// command (a run of opacity edits stays one), and undo and redo restore the
// attributes exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/command_executor.h"
#include "app/keys_shortcuts.h"
#include "app/layer_attribute_ops.h"
#include "app_test_document.h"
#include "document/layer.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

using commands::AppCommand;
using commands::TargetPayload;

// Every attribute an undo must restore, of every layer and folder.
struct AttrState {
  std::vector<std::tuple<std::uint64_t, std::string, float, bool, bool, std::uint8_t>> layers;
  std::vector<document::Folder> folders;
  friend bool operator==(const AttrState&, const AttrState&) = default;
};

AttrState attr_state(const document::Document& doc) {
  AttrState s;
  for (const document::Layer& l : doc.layers) {
    s.layers.emplace_back(l.id, l.name, l.opacity, l.visible, l.clipped, static_cast<std::uint8_t>(l.blend_mode));
  }
  s.folders = doc.folders;
  return s;
}

class AttributeCommandTest : public gpu::testing::GpuTest {
 protected:
  AppState app;
  std::uint64_t folder = 0;

  void SetUp() override {
    GpuTest::SetUp();
    open_bare_test_document(app, device_, 64, 64);
    document::Document& d = doc();
    document::insert_new_raster_layer(d, 1);
    document::insert_new_raster_layer(d, 2);
    folder = document::create_folder(d);
    d.active_layer = 2;
  }
  document::Document& doc() { return *app.documents.document; }
  document::Layer& active() { return doc().layers[doc().active_layer]; }
  std::size_t undo_count() const { return app.documents.history.undo.size(); }
  void run(const AppCommand& command) { (void)execute_app_command(app, command); }
};

TEST_F(AttributeCommandTest, EachCommandSetsItsValueRefusesBadOnesAndCoalescesOpacityRuns) {
  const std::uint64_t id = active().id;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    AppCommand command;
    std::size_t new_entries;
    bool revision_advances;
    bool (*holds)(const document::Layer&, const document::Folder&);
  };
  const Case cases[] = {
      {"opacity 0.5", {96, 0.5}, 1, false, [](const document::Layer& l, const document::Folder&) { return l.opacity == 0.5f; }},
      {"opacity run", {96, 0.3}, 0, false, [](const document::Layer& l, const document::Folder&) { return l.opacity == 0.3f; }},
      {"below 0", {96, -0.2}, 0, false, [](const document::Layer& l, const document::Folder&) { return l.opacity == 0.0f; }},
      {"not a number", {96, nan}, 0, false, [](const document::Layer& l, const document::Folder&) { return l.opacity == 0.0f; }},
      {"blend 3", {95, std::int64_t{3}}, 1, false, [](const document::Layer& l, const document::Folder&) { return int(l.blend_mode) == 3; }},
      {"same blend", {95, std::int64_t{3}}, 0, false, [](const document::Layer& l, const document::Folder&) { return int(l.blend_mode) == 3; }},
      {"pass-through on a layer", {95, std::int64_t{26}}, 0, false, [](const document::Layer& l, const document::Folder&) { return int(l.blend_mode) == 3; }},
      {"blend 200", {95, std::int64_t{200}}, 0, false, [](const document::Layer& l, const document::Folder&) { return int(l.blend_mode) == 3; }},
      // An attribute entry of the same layer in between keeps the run going.
      {"above 1", {96, 1.7}, 0, false, [](const document::Layer& l, const document::Folder&) { return l.opacity == 1.0f; }},
      {"drag ended", {107, commands::NoPayload{}}, 0, false, [](const document::Layer&, const document::Folder&) { return true; }},
      {"new run", {96, 0.25}, 1, false, [](const document::Layer& l, const document::Folder&) { return l.opacity == 0.25f; }},
      {"hide", {89, std::int64_t(id)}, 1, true, [](const document::Layer& l, const document::Folder&) { return !l.visible; }},
      {"clip", {92, std::int64_t(id)}, 1, true, [](const document::Layer& l, const document::Folder&) { return l.clipped; }},
      {"no such layer", {89, std::int64_t{999}}, 0, false, [](const document::Layer& l, const document::Folder&) { return !l.visible; }},
      {"folder opacity", {122, TargetPayload{folder, 0.5, {}}}, 1, false, [](const document::Layer&, const document::Folder& f) { return f.opacity == 0.5f; }},
      {"folder opacity run", {122, TargetPayload{folder, 0.7, {}}}, 0, false, [](const document::Layer&, const document::Folder& f) { return f.opacity == 0.7f; }},
      {"folder NaN", {122, TargetPayload{folder, nan, {}}}, 0, false, [](const document::Layer&, const document::Folder& f) { return f.opacity == 0.7f; }},
      {"folder to pass-through", {121, TargetPayload{folder, 26.0, {}}}, 1, true, [](const document::Layer&, const document::Folder& f) { return int(f.blend_mode) == 26; }},
      // The blend entry in between keeps the folder's opacity run going.
      {"pass-through opacity to 1", {122, TargetPayload{folder, 1.0, {}}}, 0, true, [](const document::Layer&, const document::Folder& f) { return f.opacity == 1.0f; }},
      {"pass-through opacity 1 to 0.5", {122, TargetPayload{folder, 0.5, {}}}, 0, true, [](const document::Layer&, const document::Folder& f) { return f.opacity == 0.5f; }},
      {"pass-through opacity 0.5 to 0.7", {122, TargetPayload{folder, 0.7, {}}}, 0, false, [](const document::Layer&, const document::Folder& f) { return f.opacity == 0.7f; }},
      {"folder blend 3", {121, TargetPayload{folder, 3.0, {}}}, 1, true, [](const document::Layer&, const document::Folder& f) { return int(f.blend_mode) == 3; }},
      {"folder blend 31", {121, TargetPayload{folder, 31.0, {}}}, 0, false, [](const document::Layer&, const document::Folder& f) { return int(f.blend_mode) == 3; }},
      {"folder hidden", {119, std::int64_t(folder)}, 1, true, [](const document::Layer&, const document::Folder& f) { return !f.visible; }},
      {"no such folder", {119, std::int64_t{77}}, 0, false, [](const document::Layer&, const document::Folder& f) { return !f.visible; }},
  };
  std::vector<AttrState> after_each{attr_state(doc())};
  std::size_t steps = 0;
  for (const Case& c : cases) {
    const std::size_t entries = undo_count();
    const std::uint64_t revision = doc().revision;
    run(c.command);
    EXPECT_EQ(undo_count() - entries, c.new_entries) << c.what;
    EXPECT_EQ(doc().revision != revision, c.revision_advances) << c.what;
    EXPECT_TRUE(c.holds(active(), *document::find_folder(doc(), folder))) << c.what;
    if (undo_count() != entries) {
      ++steps;
      after_each.push_back(attr_state(doc()));
    } else {
      after_each.back() = attr_state(doc());
    }
  }
  // Each undo step restores the attributes from before its command (or run), exactly.
  for (std::size_t i = steps; i > 0; --i) {
    step_test_history(app, true);
    EXPECT_EQ(attr_state(doc()), after_each[i - 1]) << "undo to step " << i - 1;
  }
  for (std::size_t i = 1; i <= steps; ++i) {
    step_test_history(app, false);
    EXPECT_EQ(attr_state(doc()), after_each[i]) << "redo to step " << i;
  }
}

TEST_F(AttributeCommandTest, ShortcutStepsCycleTheLayerBlendModesAndStepOpacity) {
  const std::pair<int, int> cycle[] = {{0, 1}, {25, 27}, {26, 1}, {29, 30}, {30, 0}};
  for (const auto& [from, to] : cycle) EXPECT_EQ(next_layer_blend_mode(std::uint8_t(from)), to) << from;

  active().blend_mode = document::BlendMode::hard_mix_soft;  // 30
  const auto cycled = shortcut_action_command(app, commands::ShortcutAction::fixed(commands::shortcut::cycle_blend_mode));
  ASSERT_TRUE(cycled);
  EXPECT_EQ(*cycled, (AppCommand{95, std::int64_t{0}}));

  active().opacity = 0.95f;
  step_active_layer_opacity(app, 0.1f);
  EXPECT_EQ(active().opacity, 1.0f);
  EXPECT_EQ(undo_count(), 1u);
  step_active_layer_opacity(app, 0.1f);
  EXPECT_EQ(undo_count(), 1u) << "already at 1: nothing recorded";
  step_active_layer_opacity(app, -0.5f);
  step_active_layer_opacity(app, -0.1f);
  EXPECT_EQ(undo_count(), 3u) << "steps never coalesce";
  toggle_active_layer_visibility(app);
  cycle_active_layer_blend_mode(app);
  EXPECT_FALSE(active().visible);
  EXPECT_EQ(int(active().blend_mode), 0);
  EXPECT_EQ(undo_count(), 5u);
}

TEST_F(AttributeCommandTest, RenameFollowsTheLayerIdAcrossAnUndoThatShiftsIndices) {
  const std::uint64_t id = active().id;
  const std::string old_name = active().name;
  // A layer inserted below, recorded; the rename is queued by id while it exists.
  const std::size_t below = document::insert_new_raster_layer(doc(), 2);
  document::push_history_entry(app.documents.history, document::entry::LayerInserted{below});
  const AppCommand rename{93, TargetPayload{id, std::nullopt, "Ink"}};
  step_test_history(app, true);
  const AttrState before = attr_state(doc());
  run(rename);
  const document::Layer* renamed = nullptr;
  for (const document::Layer& l : doc().layers) {
    if (l.id == id) renamed = &l;
  }
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->name, "Ink");
  const std::size_t entries = undo_count();
  run(rename);
  EXPECT_EQ(undo_count(), entries) << "the same name records nothing";
  step_test_history(app, true);
  EXPECT_EQ(attr_state(doc()), before);
  step_test_history(app, false);
  EXPECT_EQ(renamed->name, "Ink");
  run({93, TargetPayload{12345, std::nullopt, "Lost"}});
  EXPECT_EQ(undo_count(), entries);

  run({94, TargetPayload{folder, std::nullopt, "Inks"}});
  EXPECT_EQ(document::find_folder(doc(), folder)->name, "Inks");
  run({94, TargetPayload{folder, std::nullopt, "Inks"}});
  EXPECT_EQ(undo_count(), entries + 1);
  step_test_history(app, true);
  EXPECT_EQ(document::find_folder(doc(), folder)->name, "Group 1");
  EXPECT_FALSE(old_name.empty());
}

TEST_F(AttributeCommandTest, NewFolderIsATopLevelGroupThatOneUndoRemoves) {
  document::create_folder(doc());
  document::create_folder(doc());
  const std::vector<document::Folder> before = doc().folders;
  run({115, commands::NoPayload{}});
  ASSERT_EQ(doc().folders.size(), 4u);
  const document::Folder& made = doc().folders.back();
  EXPECT_EQ(made.name, "Group 4");
  EXPECT_FALSE(made.parent);
  EXPECT_EQ(made.opacity, 1.0f);
  EXPECT_TRUE(made.visible);
  EXPECT_EQ(undo_count(), 1u);
  step_test_history(app, true);
  EXPECT_EQ(doc().folders, before);
}

}  // namespace
}  // namespace tamsel::app
