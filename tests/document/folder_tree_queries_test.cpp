// The folder tree queries on small hand-made trees: ancestor counts with a
// dangling parent and a cycle, the insert index of an empty folder, the depth
// limit of a folder move, and whether every folder is one unbroken run.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "document/document.h"
#include "document/layer_structure.h"

namespace tamsel::document {
namespace {

Document folder_tree_doc(std::size_t layers) {
  Document doc;
  for (std::size_t i = 0; i < layers; ++i) doc.layers.push_back(new_raster_layer(i, "L", 1, 1));
  doc.next_layer_id = layers;
  return doc;
}

// A chain of `n` folders, each inside the previous; returns their ids.
std::vector<uint64_t> folder_chain(Document& doc, std::size_t n, std::optional<uint64_t> parent = std::nullopt) {
  std::vector<uint64_t> ids;
  for (std::size_t i = 0; i < n; ++i) {
    const uint64_t id = create_folder(doc);
    find_folder(doc, id)->parent = parent;
    parent = id;
    ids.push_back(id);
  }
  return ids;
}

TEST(FolderTreeQueries, AncestorCountsAndTheDepthLimitOfAMove) {
  Document doc = folder_tree_doc(2);
  const auto chain = folder_chain(doc, 8);  // chain[k] has k ancestors
  EXPECT_EQ(folder_ancestor_count(doc, chain[0]), 0u);
  EXPECT_EQ(folder_ancestor_count(doc, chain[7]), 7u);
  const uint64_t loose = create_folder(doc);
  EXPECT_FALSE(folder_depth_after_move(doc, loose, chain[6])) << "6 ancestors: the folder gets 7";
  EXPECT_TRUE(folder_depth_after_move(doc, loose, chain[7])) << "7 ancestors: the folder would get 8";
  const auto deep = folder_chain(doc, 4);  // deep[3] sits 3 below deep[0]
  EXPECT_FALSE(folder_depth_after_move(doc, deep[0], chain[0])) << "1 + 3";
  EXPECT_TRUE(folder_depth_after_move(doc, deep[0], chain[4])) << "5 + 3";

  const uint64_t dangling = create_folder(doc);
  find_folder(doc, dangling)->parent = 999;
  EXPECT_EQ(folder_ancestor_count(doc, dangling), 1u);
  const uint64_t a = create_folder(doc), b = create_folder(doc);
  find_folder(doc, a)->parent = b;
  find_folder(doc, b)->parent = a;
  EXPECT_EQ(folder_ancestor_count(doc, a), 1u) << "a cycle ends the walk";
  EXPECT_FALSE(folder_depth_after_move(doc, a, std::nullopt));
}

TEST(FolderTreeQueries, InsertIndexAndDescendants) {
  Document doc = folder_tree_doc(8);
  const uint64_t parent = create_folder(doc), empty = create_folder(doc), other = create_folder(doc);
  find_folder(doc, empty)->parent = parent;
  for (std::size_t i = 2; i <= 5; ++i) doc.layers[i].folder = parent;
  EXPECT_EQ(folder_insertion_index(doc, empty), 6u) << "after its parent's layers";
  EXPECT_EQ(folder_insertion_index(doc, other), 8u) << "nothing holds layers: the end";
  EXPECT_EQ(descendant_folder_ids(doc, parent), std::vector<uint64_t>{empty});
}

TEST(FolderTreeQueries, FolderRunsAndTheInsertThatMustNotBreakThem) {
  Document doc = folder_tree_doc(6);
  const uint64_t outer = create_folder(doc), inner = create_folder(doc);
  find_folder(doc, inner)->parent = outer;
  doc.layers[2].folder = outer;
  doc.layers[3].folder = inner;
  doc.layers[4].folder = outer;
  EXPECT_TRUE(folder_runs_unbroken(doc));
  // The active layer sits in the nested folder; a layer asked for at the top
  // of the stack in that folder goes to the top of the folder instead.
  doc.active_layer = 3;
  const std::size_t at = insert_new_raster_layer(doc, doc.layers.size());
  EXPECT_EQ(at, 4u);
  EXPECT_EQ(doc.layers[at].folder, inner);
  EXPECT_TRUE(folder_runs_unbroken(doc));
  // A top-level layer asked for inside the outer run goes above it.
  doc.insert_at_top_level = true;
  doc.active_layer = 1;
  EXPECT_EQ(insert_new_raster_layer(doc, 3), 6u);
  EXPECT_TRUE(folder_runs_unbroken(doc));
  doc.layers[7].folder = outer;
  EXPECT_FALSE(folder_runs_unbroken(doc)) << "the new top-level layer splits the run";
}

}  // namespace
}  // namespace tamsel::document
