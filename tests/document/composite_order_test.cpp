#include "document/composite_order.h"

#include <gtest/gtest.h>

namespace tamsel::document {
namespace {

Document base(std::initializer_list<const char*> names) {
  CpuTileDevice dev;
  Document doc = std::move(create_document_with_paper(dev, 256, 256, std::nullopt).value());
  for (const char* n : names) {
    const std::size_t i = insert_new_raster_layer(doc, doc.layers.size());
    doc.layers[i].name = n;
  }
  return doc;
}

using K = TreeRowKind;
using C = CompositeKind;

TEST(CompositeOrder, FolderExampleTreeAndOrder) {
  Document doc = base({"A", "B"});
  const uint64_t f = create_folder(doc);
  doc.layers[1].folder = f;
  doc.layers[2].folder = f;
  const auto rows = flatten_layer_tree(doc);
  const std::vector<LayerTreeEntry> want = {
      {K::folder_open, 0, f, 1, 2, 0}, {K::layer, 1, 2, 0, 0, 0}, {K::layer, 1, 1, 0, 0, 0},
      {K::folder_close, 0, f, 0, 0, 0}, {K::layer, 0, 0, 0, 0, 0}};
  EXPECT_EQ(rows, want);
  const auto order = build_composite_order(doc);
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0].kind, C::layer);
  EXPECT_EQ(order[0].layer_index, 0u);
  EXPECT_EQ(order[1].kind, C::folder_begin);
  EXPECT_TRUE(order[1].visible);
  EXPECT_EQ(order[2].layer_index, 1u);
  EXPECT_EQ(order[3].layer_index, 2u);
  EXPECT_EQ(order[4].kind, C::folder_end);
  EXPECT_EQ(order[4].folder_index, 0u);
}

TEST(CompositeOrder, PassThroughAndIsolation) {
  struct Case {
    float opacity;
    bool mask, mask_enabled;
    bool pass, isolated;
    uint64_t inner_depth;
  } cases[] = {
      {1.0f, false, false, true, false, 0},
      {0.5f, false, false, false, true, 1},
      {1.0f, true, true, false, true, 1},
      {1.0f, true, false, true, false, 0},  // a disabled mask does not count
  };
  for (const auto& c : cases) {
    Document doc = base({"A", "B"});
    const uint64_t outer = create_folder(doc), inner = create_folder(doc);
    doc.folders[0].blend_mode = BlendMode::pass_through;
    doc.folders[0].opacity = c.opacity;
    doc.folders[1].parent = outer;
    if (c.mask) doc.folder_masks[outer] = FolderMask{TileSlots(1), c.mask_enabled};
    doc.layers[1].folder = inner;
    doc.layers[2].folder = inner;
    const auto order = build_composite_order(doc);
    const auto& outer_begin = order[1];
    EXPECT_EQ(outer_begin.folder_id, outer);
    EXPECT_EQ(outer_begin.pass_through, c.pass);
    EXPECT_EQ(outer_begin.pass_through_isolated, c.isolated);
    EXPECT_EQ(order[2].folder_id, inner);
    EXPECT_EQ(order[2].isolation_depth, c.inner_depth) << c.opacity << c.mask << c.mask_enabled;
  }
}

TEST(CompositeOrder, EmptyInterruptedAndDeepFolders) {
  Document doc = base({"A", "B", "C"});
  const uint64_t empty = create_folder(doc), f = create_folder(doc);
  (void)empty;
  doc.layers[1].folder = f;
  doc.layers[3].folder = f;  // B at index 2 interrupts the run
  const auto rows = flatten_layer_tree(doc);
  int opens = 0;
  for (const auto& r : rows) {
    EXPECT_NE(r.id == empty && r.kind != K::layer, true) << "an empty folder has no rows";
    opens += r.kind == K::folder_open;
  }
  EXPECT_EQ(opens, 2) << "an interrupted folder opens twice";

  Document deep = base({"A"});
  for (int i = 0; i < 9; ++i) create_folder(deep);
  for (std::size_t i = 1; i < 9; ++i) deep.folders[i].parent = deep.folders[i - 1].id;
  deep.layers[1].folder = deep.folders[8].id;
  const auto deep_rows = flatten_layer_tree(deep);
  const auto order = build_composite_order(deep);
  std::size_t layers = 0, folder_entries = 0;
  for (const auto& e : order) (e.kind == C::layer ? layers : folder_entries)++;
  EXPECT_EQ(layers, 2u) << "every layer row is present";
  // Path depth is capped at 8 ancestors + own folder = 9 rows; the innermost (depth 8) entries are missing.
  std::size_t open_rows = 0;
  for (const auto& r : deep_rows) open_rows += r.kind == K::folder_open;
  EXPECT_EQ(folder_entries, 2 * open_rows - 2);
}

TEST(CompositeOrder, FirstLiveFilterLayer) {
  auto adj = [](AdjustmentParams p) { return std::make_unique<AdjustmentState>(AdjustmentState{NotCompiled{}, p}); };
  auto params = [](auto v) { return AdjustmentParams{AdjustmentPayload{v}}; };
  Document doc = base({"small blur", "short motion", "hidden", "iso", "hit"});
  doc.layers[1].adjustment = adj(params(GaussianBlurParams{0.4f}));
  doc.layers[2].adjustment = adj(params(MotionBlurParams{0, 1}));
  const uint64_t hidden = create_folder(doc), iso = create_folder(doc);
  doc.folders[0].visible = false;
  doc.folders[1].blend_mode = BlendMode::normal;
  doc.layers[3].folder = hidden;
  doc.layers[3].adjustment = adj(params(GaussianBlurParams{5}));
  doc.layers[4].folder = iso;
  doc.layers[4].adjustment = adj(params(MedianParams{2}));
  doc.layers[5].adjustment = adj(params(GaussianBlurParams{2.2f}));
  const auto order = build_composite_order(doc);
  auto hit = first_live_filter_layer(doc.layers, order);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->layer_index, 5u);
  EXPECT_EQ(hit->margin, 7u);
  EXPECT_EQ(order[hit->position].layer_index, 5u);

  doc.layers[5].adjustment = adj(params(SharpenParams{1, 0.1f, 0, 0}));
  EXPECT_EQ(first_live_filter_layer(doc.layers, build_composite_order(doc))->margin, 2u) << "radius raised to 0.5";
  doc.layers[5].adjustment = adj(params(MotionBlurParams{0, 9}));
  EXPECT_EQ(first_live_filter_layer(doc.layers, build_composite_order(doc))->margin, 5u);
  doc.layers[5].visible = false;
  EXPECT_FALSE(first_live_filter_layer(doc.layers, build_composite_order(doc)));
}

}  // namespace
}  // namespace tamsel::document
