#include "document/document.h"

#include <gtest/gtest.h>

#include "document/history_entry.h"
#include "document/tile_snapshots.h"

namespace tamsel::document {
namespace {

Document make_doc(uint32_t w = 512, uint32_t h = 512) {
  static CpuTileDevice dev;
  return std::move(create_document_with_paper(dev, w, h, std::nullopt).value());
}

// Adds raster layers named as given, each above the last.
Document doc_with_names(std::initializer_list<const char*> names) {
  Document doc = make_doc();
  for (const char* n : names) {
    const std::size_t i = insert_new_raster_layer(doc, doc.layers.size());
    doc.layers[i].name = n;
  }
  return doc;
}

TEST(Document, GridSizeFromCanvas) {
  struct Case {
    uint32_t w, h;
    uint64_t columns, count;
  } cases[] = {{1000, 600, 4, 12}, {256, 256, 1, 1}, {257, 1, 2, 2}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    const Document doc = make_doc(c.w, c.h);
    EXPECT_EQ(doc.grid_columns, c.columns) << c.w << "x" << c.h;
    EXPECT_EQ(doc.grid_tile_count, c.count) << c.w << "x" << c.h;
    EXPECT_EQ(doc.layers[0].pixels.slots.size(), c.count);
  }
  EXPECT_EQ(canvas_grid_size(4294967295u, 4294967295u).tile_count, 4294967295u) << "32-bit product saturates";
  CpuTileDevice dev;
  EXPECT_FALSE(create_document_with_paper(dev, 4294967295u, 4294967295u, std::nullopt))
      << "a canvas too large for the slot lists is refused before allocating";
}

TEST(Document, NewDocumentHasPaper) {
  CpuTileDevice dev;
  auto doc = create_document_with_paper(dev, 600, 300, LinearRgba{1, 1, 1, 1});
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->layers.size(), 1u);
  const Layer& paper = doc->layers[0];
  EXPECT_EQ(paper.name, "Paper");
  EXPECT_EQ(paper.id, 0u);
  EXPECT_EQ(doc->next_layer_id, 1u);
  EXPECT_EQ(paper.pixels.occupancy.count, 6u);
  EXPECT_TRUE(bottom_layer_covers_canvas(*doc));
  EXPECT_FALSE(bottom_layer_is_empty(*doc));
  const Document blank = make_doc();
  EXPECT_TRUE(bottom_layer_is_empty(blank));
  EXPECT_FALSE(bottom_layer_covers_canvas(blank));
  EXPECT_NE(doc->change_stamp, blank.change_stamp) << "stamps are unique across documents";
}

TEST(Document, DefaultLayerNames) {
  struct Case {
    std::vector<const char*> names;
    std::string next;
  } cases[] = {
      {{"Layer 3", "layer 9"}, "Layer 4"},
      {{"Layer +7"}, "Layer 8"},
      {{"Layer 07"}, "Layer 8"},
      {{"Layer -2", "Layer 2a", "Layer 99999999999", "Layer ", "Layer +", "Layer  3"}, "Layer 1"},
      {{"Layer 4294967295"}, "Layer 0"},
      {{"Graphic 12"}, "Layer 1"},
  };
  for (const auto& c : cases) {
    Document doc = make_doc();
    for (const char* n : c.names) {
      Layer l = new_raster_layer(doc.next_layer_id++, n, doc.grid_tile_count, doc.grid_columns);
      doc.layers.push_back(std::move(l));
    }
    const std::size_t i = insert_new_raster_layer(doc, doc.layers.size());
    EXPECT_EQ(doc.layers[i].name, c.next) << c.names.front();
  }
  Document doc = doc_with_names({"Layer 5"});
  const std::size_t v = insert_new_vector_layer(doc);
  EXPECT_EQ(doc.layers[v].name, "Graphic 1") << "the vector rule ignores raster names";
  EXPECT_TRUE(doc.layers[v].vector_content);
  EXPECT_EQ(doc.layers[insert_new_vector_layer(doc)].name, "Graphic 2");
}

TEST(Document, InsertAndRemoveKeepSelectionInvariants) {
  Document doc = doc_with_names({"A", "B", "C"});  // Paper, A, B, C; C active
  EXPECT_EQ(doc.active_layer, 3u);
  const uint64_t rev = doc.revision;
  auto removed = remove_layer_at(doc, 1);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->name, "A");
  EXPECT_EQ(doc.layers[doc.active_layer].name, "C") << "removing below the active keeps the same layer active";
  EXPECT_EQ(doc.selected_layers, std::vector<std::size_t>{doc.active_layer});
  EXPECT_GT(doc.revision, rev);
  EXPECT_FALSE(remove_layer_at(doc, 9));

  Document single = make_doc();
  EXPECT_FALSE(remove_layer_at(single, 0)) << "the last layer is never removed";
  EXPECT_EQ(single.layers.size(), 1u);

  // A Paper layer inserted at the bottom keeps the same layers selected.
  CpuTileDevice dev;
  select_single_layer(doc, 1);
  toggle_layer_selection(doc, 2);
  insert_paper_layer(doc, dev, {1, 1, 1, 1});
  EXPECT_EQ(doc.layers[0].name, "Paper");
  EXPECT_EQ(doc.active_layer, 3u);
  EXPECT_EQ(doc.selected_layers, (std::vector<std::size_t>{2, 3}));
}

TEST(Document, SelectionOperations) {
  Document doc = doc_with_names({"1", "2", "3", "4", "5"});
  select_single_layer(doc, 5);
  toggle_layer_selection(doc, 5);
  EXPECT_EQ(doc.selected_layers, std::vector<std::size_t>{5}) << "toggling the only selected layer changes nothing";
  toggle_layer_selection(doc, 1);
  toggle_layer_selection(doc, 3);
  EXPECT_EQ(doc.active_layer, 3u);
  toggle_layer_selection(doc, 3);
  EXPECT_EQ(doc.active_layer, 5u) << "the highest remaining index becomes active";
  EXPECT_EQ(doc.selected_layers, (std::vector<std::size_t>{1, 5}));

  select_single_layer(doc, 5);
  doc.selected_layers = {0, 5};
  select_layer_range(doc, 2);
  EXPECT_EQ(doc.selected_layers, (std::vector<std::size_t>{0, 2, 3, 4, 5}));
  EXPECT_EQ(doc.active_layer, 2u);
  doc.selected_folder = SelectedFolder{1, 1};
  select_layer_range(doc, 99);
  EXPECT_TRUE(doc.selected_folder) << "out of range is ignored entirely";
  select_single_layer(doc, 1);
  EXPECT_FALSE(doc.selected_folder);
}

TEST(Document, FoldersVisibilityAndPrune) {
  Document doc = doc_with_names({"A", "B"});
  const uint64_t f1 = create_folder(doc), f2 = create_folder(doc), f3 = create_folder(doc);
  EXPECT_EQ(doc.folders[2].name, "Group 3");
  doc.folders[1].parent = f1;
  doc.layers[1].folder = f2;
  EXPECT_TRUE(is_layer_effectively_visible(doc, 1));
  doc.folders[0].visible = false;
  EXPECT_FALSE(is_layer_effectively_visible(doc, 1)) << "a hidden ancestor hides the layer";
  doc.folders[0].visible = true;

  ASSERT_FALSE(set_folder_mask(doc, 77, FolderMask{}));
  EXPECT_FALSE(doc.folder_masks.contains(77));
  set_folder_mask(doc, f1, FolderMask{TileSlots(doc.grid_tile_count), true});
  // Deleting folder 1 leaves its contents at the top level and drops its mask.
  std::erase_if(doc.folders, [&](const Folder& f) { return f.id == f1; });
  prune_dangling_folder_refs(doc);
  EXPECT_FALSE(doc.folders[0].parent);
  EXPECT_TRUE(doc.folder_masks.empty());
  EXPECT_EQ(doc.layers[1].folder, f2);
  EXPECT_EQ(doc.folders[doc.folders.size() - 1].id, f3);
  create_folder(doc);
  EXPECT_EQ(doc.folders.back().name, "Group 3") << "folder names count folders, so they can repeat";

  // Removing every folder also clears the layers' references.
  doc.folders.clear();
  prune_dangling_folder_refs(doc);
  EXPECT_FALSE(doc.layers[1].folder);
}

TEST(Document, DamagedFolderChainsTerminate) {
  Document doc = doc_with_names({"A"});
  for (int i = 0; i < 12; ++i) create_folder(doc);
  for (std::size_t i = 1; i < doc.folders.size(); ++i) doc.folders[i].parent = doc.folders[i - 1].id;
  doc.layers[1].folder = doc.folders.back().id;
  EXPECT_TRUE(is_layer_effectively_visible(doc, 1));
  EXPECT_EQ(folder_ancestors(doc, doc.folders.back().id).size(), kMaxFolderDepth);
  doc.folders[0].parent = doc.folders[2].id;  // a cycle
  EXPECT_TRUE(is_layer_effectively_visible(doc, 1));
  EXPECT_LE(folder_ancestors(doc, doc.folders[2].id).size(), kMaxFolderDepth);
  // A top-level insertion while the active layer sits in the looped chain ends.
  doc.insert_at_top_level = true;
  select_single_layer(doc, 1);
  doc.insert_at_top_level = true;
  const std::size_t at = insert_new_raster_layer(doc, 1);
  EXPECT_FALSE(doc.layers[at].folder);
  EXPECT_EQ(at, 2u) << "lands above the whole folder run";
}

TEST(Document, TopLevelInsertionLeavesTheFolderRun) {
  Document doc = doc_with_names({"A", "B", "C"});
  const uint64_t outer = create_folder(doc), inner = create_folder(doc);
  doc.folders[1].parent = outer;
  doc.layers[1].folder = inner;
  doc.layers[2].folder = outer;
  select_single_layer(doc, 1);
  const std::size_t inside = insert_new_raster_layer(doc, 2);
  EXPECT_EQ(inside, 2u);
  EXPECT_EQ(doc.layers[2].folder, inner) << "a new layer joins the active layer's folder";
  doc.insert_at_top_level = true;
  const std::size_t top = insert_new_raster_layer(doc, 2);
  EXPECT_EQ(top, 4u) << "directly above the outermost folder's run";
  EXPECT_FALSE(doc.layers[top].folder);
  EXPECT_FALSE(doc.insert_at_top_level);
}

TEST(Document, ReferenceLayerIsExclusive) {
  Document doc = doc_with_names({"A", "B"});
  EXPECT_TRUE(set_exclusive_reference_layer(doc, 1, true));
  EXPECT_FALSE(set_exclusive_reference_layer(doc, 1, true));
  EXPECT_TRUE(set_exclusive_reference_layer(doc, 2, true));
  EXPECT_FALSE(doc.layers[1].reference);
  EXPECT_TRUE(set_exclusive_reference_layer(doc, 9, true)) << "an out-of-range index clears every flag";
  for (const auto& l : doc.layers) EXPECT_FALSE(l.reference);
}

TEST(Document, TileForWriteCopiesSharedTiles) {
  CpuTileDevice dev;
  Document doc = doc_with_names({"Ink"});
  const uint64_t rev = doc.revision;
  auto fresh = layer_tile_for_write(doc, dev, 1, 3);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(doc.revision, rev + 1);
  EXPECT_EQ(doc.layers[1].pixels.occupancy.count, 1u);
  std::vector<uint8_t> red(kTileBytes, 0);
  for (std::size_t i = 0; i < kTileBytes; i += 4) red[i] = red[i + 3] = 255;
  (*fresh)->write_rgba(red);
  fresh->reset();
  auto again = layer_tile_for_write(doc, dev, 1, 3);
  EXPECT_EQ(again->get(), doc.layers[1].pixels.slots[3].get()) << "a sole holder writes in place";
  EXPECT_EQ(doc.revision, rev + 1) << "a present slot leaves the revision alone";
  again->reset();

  // A history entry holds the layer's tile (here through a removed-layer copy).
  HistoryEntry held(entry::LayerRemoved{doc.layers[1].clone(), 1});
  const TileRef shared = doc.layers[1].pixels.slots[3];
  auto writable = layer_tile_for_write(doc, dev, 1, 3);
  ASSERT_TRUE(writable);
  EXPECT_NE(writable->get(), shared.get()) << "a shared tile is never written through";
  std::vector<uint8_t> blue(kTileBytes, 0);
  for (std::size_t i = 0; i < kTileBytes; i += 4) blue[i + 2] = blue[i + 3] = 255;
  (*writable)->write_rgba(blue);
  const auto& kept = held.as<entry::LayerRemoved>()->layer.pixels.slots[3];
  EXPECT_EQ(kept->rgba(), red) << "the entry still holds the old pixels";
  EXPECT_EQ(doc.layers[1].pixels.slots[3]->rgba(), blue);

  // A LayerTiles snapshot shares the tile's packed bytes; writing the tile
  // replaces them and leaves the snapshot's bytes as they were.
  const uint64_t slot3[] = {3};
  auto snap = snapshot_tiles_at_indices(dev, doc.layers[1].pixels.slots, slot3);
  ASSERT_TRUE(snap);
  HistoryEntry tiles_entry(entry::LayerTiles{doc.layers[1].id, std::nullopt, std::move(*snap)});
  auto sole = layer_tile_for_write(doc, dev, 1, 3);
  (*sole)->write_rgba(red);
  const auto& kept_bytes = tiles_entry.as<entry::LayerTiles>()->tiles[0].bytes;
  EXPECT_EQ(unpack_tile_or_zero_fill(*kept_bytes), blue);
  EXPECT_EQ(doc.layers[1].pixels.slots[3]->rgba(), red);
  sole->reset();

  TileSlots old = clear_layer_tiles(doc.layers[1]);
  EXPECT_EQ(old.size(), doc.grid_tile_count);
  EXPECT_EQ(doc.layers[1].pixels.occupancy.count, 0u);
  EXPECT_EQ(present_tile_count(doc.layers[1].pixels.slots), 0u);
}

}  // namespace
}  // namespace tamsel::document

namespace tamsel::document {
namespace {

TEST(BlendModeTable, ShaderIndexAndNameOfEveryMode) {
  struct Case {
    BlendMode mode;
    std::uint32_t shader;
    std::string_view name;
  };
  const Case cases[] = {
      {BlendMode::normal, 0, "Normal"},          {BlendMode::lighter_color, 25, "Lighter Color"},
      {BlendMode::pass_through, 0, "Pass Through"}, {BlendMode::dissolve, 26, "Dissolve"},
      {BlendMode::grain_merge, 27, "Grain Merge"}, {BlendMode::hard_mix_soft, 29, "Hard Mix (Soft)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blend_mode_shader_index(c.mode), c.shader) << c.name;
    EXPECT_EQ(blend_mode_name(c.mode), c.name);
  }
  for (std::uint8_t code = 0; code < 26; ++code) {
    EXPECT_EQ(blend_mode_shader_index(static_cast<BlendMode>(code)), code);
  }
}

}  // namespace
}  // namespace tamsel::document
