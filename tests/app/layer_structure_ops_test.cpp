// The layer structure commands on a document with nested folders, a mask, a
// clipped and a hidden layer (structure_test_document.h), on lavapipe:
// each command's result (order, folders, active layer, selection), undo and
// redo restoring the stored document byte for byte, and every refusal with
// its exact text and no change. Then live-effect bundles going, moving and
// being copied whole or ending their binding with undo, and a property:
// random sequences of the commands keep every folder one unbroken run, so
// save, open and save again give the same bytes and the same tree.

#include "app/layer_structure_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "app/effect_bundles.h"
#include "app/layer_commands.h"
#include "app/structure_test_document.h"
#include "document/format/document_save.h"
#include "document/format/model_decoder.h"
#include "document/format/native_reader.h"
#include "document/layer_effects.h"
#include "document/layer_structure.h"

namespace tamsel::app::structure_tests {
namespace {

class LayerStructureOpsTest : public StructureDocTest {
 public:
  std::uint64_t id_of(const std::string& name) { return doc().layers[index_of(name)].id; }
  std::string selection() {
    std::string out;
    for (const std::size_t i : doc().selected_layers) out += (out.empty() ? "" : " ") + doc().layers.at(i).name;
    return out;
  }
  void select_names(const std::vector<std::string>& names) {
    doc().selected_layers.clear();
    for (const auto& n : names) doc().selected_layers.push_back(index_of(n));
    std::sort(doc().selected_layers.begin(), doc().selected_layers.end());
    doc().active_layer = index_of(names.back());
  }
};

struct StructureCase {
  const char* name;
  std::function<void(LayerStructureOpsTest&)> prepare;  // selection, locks...
  std::function<void(LayerStructureOpsTest&)> run;
  // Expected stack and folders; empty: unchanged.
  std::string stack;
  std::string folders;
  std::string active;
  std::string selection;
  // A refusal's notice: title and body.
  std::string title{};
  std::string body{};
};

void select_layer(LayerStructureOpsTest& t, const std::string& n) { t.select_names({n}); }

const std::string kStack = "Paper A B/Outer C/Inner D/Inner E/Outer G";
const std::string kFolders = "Outer Inner<Outer";

TEST_F(LayerStructureOpsTest, CommandsAndTheirUndoOnNestedFolders) {
  using T = LayerStructureOpsTest;
  const std::vector<StructureCase> cases = {
      {"delete a top-level layer", [](T& t) { select_layer(t, "A"); }, [](T& t) { delete_active_layer(*t.app); },
       "Paper B/Outer C/Inner D/Inner E/Outer G", kFolders, "B", "B"},
      {"delete a layer in a nested folder", [](T& t) { select_layer(t, "C"); },
       [](T& t) { delete_active_layer(*t.app); }, "Paper A B/Outer D/Inner E/Outer G", kFolders, "D", "D"},
      {"delete the Paper", [](T& t) { select_layer(t, "Paper"); }, [](T& t) { delete_active_layer(*t.app); }, "",
       "", "", "", "Layer could not be deleted", "The base paper and the last remaining layer cannot be deleted."},
      {"delete a locked layer",
       [](T& t) {
         select_layer(t, "D");
         t.doc().layers[t.index_of("D")].locked = true;
       },
       [](T& t) { delete_active_layer(*t.app); }, "", "", "", "", "Layer could not be deleted",
       "Unlock every layer that would be deleted, then try again."},
      {"delete while a preview is open", [](T& t) { t.app->shell.filter_preview_open = true; },
       [](T& t) { delete_active_layer(*t.app); }, "", "", "", "", "Finish the live preview first",
       "Apply or cancel the open filter or layer effects editor before deleting a layer."},
      {"delete the inner folder", [](T&) {}, [](T& t) { delete_folder(*t.app, t.inner); },
       "Paper A B/Outer E/Outer G", "Outer", "A", "A"},
      {"delete the outer folder", [](T&) {}, [](T& t) { delete_folder(*t.app, t.outer); }, "Paper A G", "", "A", "A"},
      {"delete a folder with a locked layer", [](T& t) { t.doc().layers[t.index_of("E")].locked = true; },
       [](T& t) { delete_folder(*t.app, t.outer); }, "", "", "", "", "Folder could not be deleted",
       "Unlock every layer that would be deleted, then try again."},
      {"move a layer into the inner folder", [](T&) {},
       [](T& t) { move_layer_to_folder(*t.app, t.id_of("A"), t.inner); },
       "Paper B/Outer C/Inner D/Inner A/Inner E/Outer G", kFolders, "A", "A"},
      {"move a nested layer to the top level", [](T&) {},
       [](T& t) { move_layer_to_folder(*t.app, t.id_of("C"), std::nullopt); },
       "Paper A B/Outer D/Inner E/Outer C G", kFolders, "C", "C"},
      {"move a locked layer", [](T& t) { t.doc().layers[t.index_of("A")].locked = true; },
       [](T& t) { move_layer_to_folder(*t.app, t.id_of("A"), t.inner); }, "", "", "", "", "", ""},
      {"reorder below another layer", [](T&) {}, [](T& t) { reorder_layer(*t.app, t.id_of("G"), t.id_of("A"), false); },
       "Paper G A B/Outer C/Inner D/Inner E/Outer", kFolders, "G", "G"},
      {"reorder into a folder beside its layer", [](T&) {},
       [](T& t) { reorder_layer(*t.app, t.id_of("A"), t.id_of("D"), true); },
       "Paper B/Outer C/Inner D/Inner A/Inner E/Outer G", kFolders, "A", "A"},
      {"reorder below the Paper lands above it", [](T&) {},
       [](T& t) { reorder_layer(*t.app, t.id_of("G"), t.id_of("Paper"), false); },
       "Paper G A B/Outer C/Inner D/Inner E/Outer", kFolders, "G", "G"},
      {"reorder the Paper", [](T&) {}, [](T& t) { reorder_layer(*t.app, t.id_of("Paper"), t.id_of("G"), true); }, "",
       "", "", "", "", ""},
      {"move a folder to the top level", [](T&) {},
       [](T& t) { move_folder(*t.app, t.inner, std::nullopt, std::nullopt, false); },
       "Paper A B/Outer E/Outer G C/Inner D/Inner", "Outer Inner", "D", "D"},
      {"move a folder below a top-level layer", [](T&) {},
       [](T& t) { move_folder(*t.app, t.inner, std::nullopt, t.id_of("A"), false); },
       "Paper C/Inner D/Inner A B/Outer E/Outer G", "Outer Inner", "D", "D"},
      {"move a folder where its parent's run would break", [](T&) {},
       [](T& t) { move_folder(*t.app, t.inner, t.outer, t.id_of("G"), true); }, "", "", "", "", "", ""},
      {"move a folder into its own sub-folder", [](T&) {},
       [](T& t) { move_folder(*t.app, t.outer, t.inner, std::nullopt, false); }, "", "", "", "", "", ""},
      {"move a folder with a locked layer", [](T& t) { t.doc().layers[t.index_of("C")].locked = true; },
       [](T& t) { move_folder(*t.app, t.inner, std::nullopt, std::nullopt, false); }, "", "", "", "",
       "Folder could not be moved", "Unlock every layer in the folder before moving it."},
      {"dissolve the active layer's folder", [](T& t) { select_layer(t, "C"); },
       [](T& t) { dissolve_active_folder(*t.app); }, "Paper A B/Outer C/Outer D/Outer E/Outer G", "Outer", "C", "C"},
      {"dissolve at the top level", [](T& t) { select_layer(t, "A"); }, [](T& t) { dissolve_active_folder(*t.app); },
       "", "", "", "", "", ""},
      {"dissolve with a locked layer",
       [](T& t) {
         select_layer(t, "C");
         t.doc().layers[t.index_of("D")].locked = true;
       },
       [](T& t) { dissolve_active_folder(*t.app); }, "", "", "", "", "Folder could not be dissolved",
       "Unlock every layer in the folder before dissolving it."},
      {"group two top-level layers", [](T& t) { t.select_names({"A", "G"}); },
       [](T& t) { group_selected_layers(*t.app); }, "Paper B/Outer C/Inner D/Inner E/Outer A/Group 3 G/Group 3",
       "Outer Inner<Outer Group 3", "G", "A G"},
      {"group inside a nested folder", [](T& t) { t.select_names({"C", "D"}); },
       [](T& t) { group_selected_layers(*t.app); }, "Paper A B/Outer C/Group 3 D/Group 3 E/Outer G",
       "Outer Inner<Outer Group 3<Inner", "D", "C D"},
      {"group layers of two folders", [](T& t) { t.select_names({"B", "C"}); },
       [](T& t) { group_selected_layers(*t.app); }, "", "", "", "", "Cannot group these layers",
       "Select layers from the same folder, or select only top-level layers, then try again."},
      {"group the Paper alone", [](T& t) { select_layer(t, "Paper"); }, [](T& t) { group_selected_layers(*t.app); },
       "", "", "", "", "Cannot group these layers",
       "Select layers from the same folder, or select only top-level layers, then try again."},
      {"group a locked layer",
       [](T& t) {
         t.select_names({"A", "G"});
         t.doc().layers[t.index_of("G")].locked = true;
       },
       [](T& t) { group_selected_layers(*t.app); }, "", "", "", "", "Cannot group these layers",
       "Unlock every selected layer before grouping."},
      {"duplicate a hidden layer in a nested folder", [](T& t) { select_layer(t, "D"); },
       [](T& t) { duplicate_layer_command(*t.app); }, "Paper A B/Outer C/Inner D/Inner D copy/Inner E/Outer G",
       kFolders, "D copy", "D copy"},
      {"duplicate the masked layer", [](T& t) { select_layer(t, "C"); },
       [](T& t) { duplicate_layer_command(*t.app); }, "Paper A B/Outer C/Inner C copy/Inner D/Inner E/Outer G",
       kFolders, "C copy", "C copy"},
      {"new layer at the top of a nested folder", [](T& t) { select_layer(t, "D"); },
       [](T& t) { add_raster_layer_with_history(*t.app); },
       "Paper A B/Outer C/Inner D/Inner Layer 1/Inner E/Outer G", kFolders, "Layer 1", "Layer 1"},
  };
  for (const StructureCase& c : cases) {
    SCOPED_TRACE(c.name);
    make_app();
    c.prepare(*this);
    const auto before = encoded();
    const std::string before_selection = selection(), before_active = active();
    c.run(*this);
    if (c.stack.empty()) {
      EXPECT_EQ(encoded(), before) << "nothing changes";
      EXPECT_EQ(selection(), before_selection);
      EXPECT_TRUE(app->documents.history.undo.empty()) << "nothing is recorded";
      if (c.title.empty()) {
        EXPECT_FALSE(app->notice.has_value()) << app->notice->title;
      } else {
        ASSERT_TRUE(app->notice.has_value());
        EXPECT_EQ(app->notice->title, c.title);
        EXPECT_EQ(app->notice->body, c.body);
      }
      continue;
    }
    EXPECT_FALSE(app->notice.has_value());
    EXPECT_EQ(stack(), c.stack);
    EXPECT_EQ(folders(), c.folders);
    EXPECT_EQ(active(), c.active);
    EXPECT_EQ(selection(), c.selection);
    EXPECT_TRUE(sdm::folder_runs_unbroken(doc()));
    ASSERT_EQ(app->documents.history.undo.size(), 1u) << "one undo step";
    const auto after = encoded();
    undo();
    EXPECT_EQ(encoded(), before) << "undo";
    EXPECT_EQ(stack(), kStack);
    EXPECT_EQ(active(), before_active);
    redo();
    EXPECT_EQ(encoded(), after) << "redo";
  }
}

// "B" (in Outer) owns "C" and "D" (in Inner) through two drop shadows.
class StructureBundleTest : public LayerStructureOpsTest {
 public:
  void bind(const std::string& owner, std::vector<std::string> outputs) {
    sdm::LayerEffects fx;
    fx.drop_shadows.resize(outputs.size());
    std::vector<std::uint64_t> ids;
    for (const auto& n : outputs) ids.push_back(id_of(n));
    doc().layers[index_of(owner)].effects =
        std::make_unique<sdm::LayerEffectState>(sdm::LayerEffectState{fx, ids});
  }
  bool bound(const std::string& owner) { return doc().layers[index_of(owner)].effects != nullptr; }
  std::string timed_body() { return app->timed_notice ? app->timed_notice->body.value_or("") : ""; }
};

TEST_F(StructureBundleTest, BundlesGoAndMoveWholeOrEndTheirBindingWithUndo) {
  bind("B", {"C", "D"});
  select_layer(*this, "B");
  delete_active_layer(*app);
  EXPECT_EQ(stack(), "Paper A E/Outer G") << "the owner takes its generated layers";
  undo();
  EXPECT_EQ(stack(), kStack);
  EXPECT_TRUE(bound("B"));

  select_layer(*this, "D");
  delete_active_layer(*app);
  EXPECT_EQ(stack(), "Paper A B/Outer C/Inner E/Outer G");
  EXPECT_FALSE(bound("B"));
  EXPECT_EQ(timed_body(),
            "Deleting one generated effect layer kept the remaining siblings as ordinary raster layers and removed "
            "their live owner binding. Undo restores both.");
  undo();
  EXPECT_EQ(stack(), kStack);
  EXPECT_TRUE(bound("B"));

  delete_folder(*app, inner);
  EXPECT_EQ(stack(), "Paper A B/Outer E/Outer G");
  EXPECT_FALSE(bound("B")) << "the owner outside the folder is released";
  EXPECT_EQ(timed_body(),
            "Deleting a folder that contained generated effect layers kept any outside owner and removed its live "
            "binding. Undo restores both.");
  undo();
  EXPECT_TRUE(bound("B"));

  reorder_layer(*app, id_of("A"), id_of("C"), true);
  ASSERT_TRUE(app->notice.has_value());
  EXPECT_EQ(app->notice->body, "Drop this layer beside an ordinary layer, not inside a live-effect bundle.");
  EXPECT_EQ(stack(), kStack);

  app->timed_notice.reset();
  move_folder(*app, inner, std::nullopt, std::nullopt, false);
  EXPECT_EQ(stack(), "Paper A B/Outer E/Outer G C/Inner D/Inner");
  EXPECT_FALSE(bound("B"));
  EXPECT_EQ(timed_body(),
            "Moving a folder that contained only part of a generated effect bundle kept every raster layer and "
            "removed the live binding. Undo restores both.");
  undo();
  EXPECT_EQ(stack(), kStack);
  EXPECT_TRUE(bound("B"));
}

TEST_F(StructureBundleTest, AnOwnerMovesGroupsAndCopiesWithItsBundle) {
  // Top-level "A" owns "G" directly above it.
  reorder_layer(*app, id_of("G"), id_of("A"), true);
  app->documents.history = {};
  bind("A", {"G"});
  select_layer(*this, "A");
  duplicate_layer_command(*app);
  EXPECT_EQ(stack(), "Paper A G A copy G copy B/Outer C/Inner D/Inner E/Outer");
  const sdm::Layer& copy = doc().layers[index_of("A copy")];
  ASSERT_TRUE(copy.effects);
  EXPECT_EQ(copy.effects->outputs, std::vector<std::uint64_t>{id_of("G copy")}) << "the copy drives the copied output";
  undo();
  EXPECT_EQ(stack(), "Paper A G B/Outer C/Inner D/Inner E/Outer");

  move_layer_to_folder(*app, id_of("A"), inner);
  EXPECT_EQ(stack(), "Paper B/Outer C/Inner D/Inner A/Inner G/Inner E/Outer") << "the bundle moves as one block";
  EXPECT_TRUE(bound("A"));
  undo();

  select_layer(*this, "A");
  group_selected_layers(*app);
  EXPECT_EQ(stack(), "Paper A/Group 3 G/Group 3 B/Outer C/Inner D/Inner E/Outer") << "the owner's outputs join";
  undo();

  select_layer(*this, "G");
  group_selected_layers(*app);
  EXPECT_FALSE(bound("A"));
  EXPECT_EQ(timed_body(),
            "Grouping generated effect layers without their owner kept the raster layers and removed the live "
            "binding. Undo restores both.");
  undo();
  EXPECT_TRUE(bound("A"));
}

// ---- save, open, save

std::vector<std::uint8_t> saved_bytes(render::GpuTileDevice& tiles, const sdm::Document& d) {
  format::ModelEncodeInput input;
  input.width = kStructureSide;
  input.height = kStructureSide;
  const sdm::EditHistory none;
  auto saved = format::write_native_container(tiles, d, none, input, std::nullopt, false);
  EXPECT_TRUE(saved.ok()) << saved.error().message;
  if (!saved.ok()) return {};
  const auto* container = std::get_if<format::NativeContainer>(&*saved);
  EXPECT_NE(container, nullptr);
  return container ? container->bytes : std::vector<std::uint8_t>{};
}

TEST_F(LayerStructureOpsTest, RandomStructureCommandsSurviveSaveOpenSave) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    make_app();
    std::mt19937 rng(seed);
    const auto pick = [&](std::size_t n) { return std::size_t(rng() % std::max<std::size_t>(n, 1)); };
    const auto any_layer = [&] { return doc().layers[pick(doc().layers.size())].id; };
    const auto any_folder = [&]() -> std::optional<std::uint64_t> {
      if (doc().folders.empty() || rng() % 3 == 0) return std::nullopt;
      return doc().folders[pick(doc().folders.size())].id;
    };
    for (int step = 0; step < 40; ++step) {
      select(pick(doc().layers.size()));
      const unsigned op = rng() % 8;
      SCOPED_TRACE(::testing::Message() << "step " << step << " op " << op);
      switch (op) {
        case 0: add_raster_layer_with_history(*app); break;
        case 1: delete_active_layer(*app); break;
        case 2: move_layer_to_folder(*app, any_layer(), any_folder()); break;
        case 3: reorder_layer(*app, any_layer(), any_layer(), rng() % 2 == 0); break;
        case 4:
          sdm::toggle_layer_selection(doc(), pick(doc().layers.size()));
          group_selected_layers(*app);
          break;
        case 5: dissolve_active_folder(*app); break;
        case 6: duplicate_layer_command(*app); break;
        default:
          if (const auto f = any_folder()) {
            const std::optional<std::uint64_t> target = rng() % 2 ? std::optional(any_layer()) : std::nullopt;
            move_folder(*app, *f, any_folder(), target, rng() % 2 == 0);
          }
      }
      app->notice.reset();
      ASSERT_TRUE(sdm::folder_runs_unbroken(doc())) << stack();
      const auto first = saved_bytes(store(), doc());
      auto read = format::read_native_document_from_memory(first, first.size() + 1);
      ASSERT_TRUE(read.ok()) << read.error().message;
      auto loaded = format::decode_document_model(store(), std::move(read->record), read->stored_version);
      ASSERT_TRUE(loaded.ok()) << loaded.error().message;
      const std::string tree = stack() + " | " + folders();
      std::swap(*app->documents.document, loaded->document);
      EXPECT_EQ(stack() + " | " + folders(), tree) << "the same tree after open";
      EXPECT_EQ(saved_bytes(store(), doc()), first) << "save, open, save";
      std::swap(*app->documents.document, loaded->document);
    }
    EXPECT_GE(app->documents.history.undo.size(), 10u) << "the sequence changed the document";
  }
}

}  // namespace
}  // namespace tamsel::app::structure_tests
