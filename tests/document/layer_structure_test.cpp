#include "document/layer_structure.h"

#include <gtest/gtest.h>

#include <functional>

namespace tamsel::document {
namespace {

struct Fixture {
  CpuTileDevice dev;
  Document doc;
  explicit Fixture(int layers) : doc(std::move(create_document_with_paper(dev, 256, 256, std::nullopt).value())) {
    for (int i = 1; i <= layers; ++i) {
      const std::size_t at = insert_new_raster_layer(doc, doc.layers.size());
      doc.layers[at].name = "L" + std::to_string(i);
    }
  }
  std::string names() const {
    std::string s;
    for (const Layer& l : doc.layers) s += (s.empty() ? "" : " ") + l.name;
    return s;
  }
  // A chain of n nested folders; returns their ids outermost first.
  std::vector<uint64_t> chain(int n) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < n; ++i) {
      ids.push_back(create_folder(doc));
      if (i > 0) find_folder(doc, ids.back())->parent = ids[ids.size() - 2];
    }
    return ids;
  }
};

TEST(LayerStructure, BottomLayerNeverMoves) {
  Fixture f(3);
  const uint64_t rev = f.doc.revision;
  EXPECT_FALSE(move_layer_beside(f.doc, 0, 2, true));
  const uint64_t ids[] = {f.doc.layers[0].id, f.doc.layers[2].id};
  EXPECT_FALSE(move_layers_beside_anchor(f.doc, ids, ids[1], f.doc.layers[3].id, true));
  EXPECT_FALSE(move_layers_to_folder(f.doc, ids, ids[1], create_folder(f.doc)));
  EXPECT_EQ(f.names(), "Paper L1 L2 L3");
  (void)rev;
  // Dropped below the bottom layer, a layer lands at index 1.
  EXPECT_TRUE(move_layer_beside(f.doc, 3, 0, false));
  EXPECT_EQ(f.names(), "Paper L3 L1 L2");
  EXPECT_EQ(f.doc.active_layer, 1u);
}

TEST(LayerStructure, MoveOutOfNestedFolderGoesAboveOutermostRun) {
  Fixture f(4);
  const auto ids = f.chain(3);
  f.doc.layers[1].folder = ids[0];
  f.doc.layers[2].folder = ids[2];
  f.doc.layers[3].folder = ids[1];
  move_layer_to_folder(f.doc, 2, std::nullopt);
  EXPECT_EQ(f.names(), "Paper L1 L3 L2 L4");
  EXPECT_FALSE(f.doc.layers[3].folder);
  EXPECT_EQ(f.doc.active_layer, 3u);
  // Into a folder: just above its highest layer.
  move_layer_to_folder(f.doc, 4, ids[0]);
  EXPECT_EQ(f.names(), "Paper L1 L3 L4 L2");
  EXPECT_EQ(f.doc.layers[3].folder, ids[0]);
}

TEST(LayerStructure, MovingFoldersRespectsNestingLimits) {
  Fixture f(3);
  const auto ids = f.chain(2);  // ids[1] inside ids[0]
  f.doc.layers[1].folder = ids[1];
  f.doc.layers[2].folder = ids[0];
  const uint64_t rev = f.doc.revision;
  move_folder(f.doc, ids[0], ids[1], std::nullopt, false);
  EXPECT_EQ(f.doc.revision, rev) << "not into its own subfolder";
  EXPECT_EQ(find_folder(f.doc, ids[0])->parent, std::nullopt);

  const auto deep = f.chain(7);  // deep[6] has 6 ancestors
  move_folder(f.doc, ids[0], deep[6], std::nullopt, false);
  EXPECT_EQ(find_folder(f.doc, ids[0])->parent, std::nullopt) << "the subfolder would get 8 ancestors";
  move_folder(f.doc, ids[1], deep[5], std::nullopt, false);
  EXPECT_EQ(find_folder(f.doc, ids[1])->parent, deep[5]) << "7 ancestors are allowed";

  // A folder without layers only changes its parent.
  const uint64_t empty = create_folder(f.doc);
  const std::string before = f.names();
  move_folder(f.doc, empty, ids[0], std::nullopt, false);
  EXPECT_EQ(find_folder(f.doc, empty)->parent, ids[0]);
  EXPECT_EQ(f.names(), before);
}

TEST(LayerStructure, MoveFolderRunBesideAnchor) {
  Fixture f(5);
  const uint64_t g = create_folder(f.doc);
  f.doc.layers[1].folder = g;
  f.doc.layers[2].folder = g;
  move_folder(f.doc, g, std::nullopt, f.doc.layers[4].id, true);
  EXPECT_EQ(f.names(), "Paper L3 L4 L1 L2 L5");
  EXPECT_EQ(f.doc.active_layer, 4u);
  const uint64_t rev = f.doc.revision;
  move_folder(f.doc, g, std::nullopt, f.doc.layers[3].id, true);
  EXPECT_EQ(f.doc.revision, rev) << "an anchor inside the run changes nothing";
}

TEST(LayerStructure, GroupSelectedLayers) {
  Fixture f(7);
  f.doc.selected_layers = {2, 5, 7};
  const auto [ok, id] = group_selected_layers(f.doc);
  ASSERT_TRUE(ok);
  EXPECT_EQ(f.names(), "Paper L1 L3 L4 L6 L2 L5 L7");
  for (std::size_t i = 5; i <= 7; ++i) EXPECT_EQ(f.doc.layers[i].folder, id);
  EXPECT_EQ(f.doc.active_layer, 7u);
  EXPECT_EQ(f.doc.selected_layers, (std::vector<std::size_t>{5, 6, 7}));
  EXPECT_EQ(f.doc.folders.back().name, "Group 1");

  struct Refusal {
    const char* name;
    std::function<void(Fixture&)> setup;
  } refusals[] = {
      {"two folders", [](Fixture& x) {
         x.doc.layers[1].folder = create_folder(x.doc);
         x.doc.layers[2].folder = create_folder(x.doc);
         x.doc.selected_layers = {1, 2};
       }},
      {"only the bottom layer", [](Fixture& x) { x.doc.selected_layers = {0}; }},
      {"inside a folder with 7 ancestors", [](Fixture& x) {
         const auto ids = x.chain(8);
         x.doc.layers[1].folder = ids.back();
         x.doc.selected_layers = {1};
       }},
      {"folder ids exhausted", [](Fixture& x) {
         x.doc.next_folder_id = UINT64_MAX;
         x.doc.selected_layers = {1};
       }},
  };
  for (const auto& r : refusals) {
    Fixture x(3);
    r.setup(x);
    const std::string before = x.names();
    const std::size_t folders = x.doc.folders.size();
    EXPECT_EQ(group_selected_layers(x.doc), (std::pair<bool, uint64_t>{false, 0})) << r.name;
    EXPECT_EQ(x.names(), before) << r.name;
    EXPECT_EQ(x.doc.folders.size(), folders) << r.name;
  }
}

TEST(LayerStructure, DuplicateMakesUnsharedCopy) {
  Fixture f(2);
  Layer& ink = f.doc.layers[1];
  ink.name = "Ink";
  ink.reference = true;
  ink.clone_link = CloneSource{2, 5, -5};
  auto t = layer_tile_for_write(f.doc, f.dev, 1, 0);
  (*t)->write_rgba(std::vector<uint8_t>(kTileBytes, 42));
  t->reset();
  auto at = duplicate_layer(f.doc, f.dev, 1, 2);
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, 2u);
  const Layer& copy = f.doc.layers[2];
  EXPECT_EQ(copy.name, "Ink copy");
  EXPECT_NE(copy.id, f.doc.layers[1].id);
  EXPECT_FALSE(copy.reference);
  EXPECT_EQ(copy.clone_link, f.doc.layers[1].clone_link);
  ASSERT_TRUE(copy.pixels.slots[0]);
  EXPECT_NE(copy.pixels.slots[0].get(), f.doc.layers[1].pixels.slots[0].get());
  EXPECT_EQ(copy.pixels.slots[0]->rgba(), f.doc.layers[1].pixels.slots[0]->rgba());
  EXPECT_EQ(copy.pixels.occupancy.count, 1u);

  f.dev.set_health_error(make_error(ErrorCode::unknown, "GPU tile device has been abandoned"));
  const std::size_t n = f.doc.layers.size();
  auto failed = duplicate_layer(f.doc, f.dev, 1, 2);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "GPU tile device has been abandoned");
  EXPECT_EQ(f.doc.layers.size(), n);
}

TEST(LayerStructure, RestoreKeepsLayersMadeAfterTheSnapshot) {
  Fixture f(2);
  auto snap = capture_layer_structure(f.doc, f.dev, false);
  ASSERT_TRUE(snap);
  const uint64_t g = create_folder(f.doc);
  f.doc.layers[1].folder = g;
  insert_new_raster_layer(f.doc, 1);
  f.doc.layers[1].name = "late";
  f.doc.layers[1].folder = g;
  restore_layer_structure(f.doc, f.dev, std::move(*snap));
  EXPECT_EQ(f.names(), "Paper L1 L2 late");
  EXPECT_TRUE(f.doc.folders.empty());
  EXPECT_FALSE(f.doc.layers[1].folder);
  EXPECT_FALSE(f.doc.layers[3].folder) << "a later layer does not keep a folder the snapshot removed";
}

TEST(LayerStructure, ReplaceLayerListResizesGrid) {
  Fixture f(2);
  std::vector<Layer> fresh;
  fresh.push_back(new_raster_layer(40, "only", 6, 0));
  auto [old, old_active] = replace_layer_list(f.doc, std::move(fresh), 600, 400, 9);
  EXPECT_EQ(old.size(), 3u);
  EXPECT_EQ(old_active, 2u);
  EXPECT_EQ(f.doc.grid_columns, 3u);
  EXPECT_EQ(f.doc.grid_tile_count, 6u);
  EXPECT_EQ(f.doc.active_layer, 0u);
  EXPECT_EQ(f.doc.layers[0].pixels.occupancy.columns, 3u);
}

}  // namespace
}  // namespace tamsel::document
