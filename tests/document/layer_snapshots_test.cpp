#include "document/layer_snapshots.h"

#include <gtest/gtest.h>

#include "document/edit_history.h"

namespace tamsel::document {
namespace {

Document doc_with_layer(CpuTileDevice& dev) {
  Document doc = std::move(create_document_with_paper(dev, 512, 256, std::nullopt).value());
  insert_new_raster_layer(doc, 1);
  return doc;
}

TEST(LayerSnapshots, StructureSnapshotPacksFolderMasks) {
  CpuTileDevice dev;
  Document doc = doc_with_layer(dev);
  auto plain = capture_layer_structure(doc, dev, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->layer_folders.size(), 2u);
  EXPECT_TRUE(plain->folders.empty());
  EXPECT_TRUE(plain->folder_masks.empty());

  const uint64_t f = create_folder(doc);
  set_folder_mask(doc, f, FolderMask{TileSlots(2), false});
  auto snap = capture_layer_structure(doc, dev, false);
  ASSERT_TRUE(snap);
  ASSERT_TRUE(snap->folder_masks.contains(f));
  EXPECT_TRUE(snap->folder_masks.at(f).tiles.empty()) << "a mask without tiles packs to an empty list";
  EXPECT_FALSE(snap->folder_masks.at(f).enabled);

  dev.set_health_error(make_error(ErrorCode::unknown, "GPU tile device has been abandoned"));
  EXPECT_FALSE(capture_layer_structure(doc, dev, false));
  EXPECT_FALSE(capture_layer_structure(doc, dev, true)) << "the store must also agree to skip the check";
  dev.set_read_back_not_needed(true);
  EXPECT_TRUE(capture_layer_structure(doc, dev, true));
}

TEST(LayerSnapshots, AttributesAndDetachedContent) {
  CpuTileDevice dev;
  Document doc = doc_with_layer(dev);
  Layer& l = doc.layers[1];
  l.mask = LayerMask{TileSlots(2), false};
  l.effects = std::make_unique<LayerEffectState>();
  l.effects->effects.drop_shadows = {ShadowEffect{}};
  l.effects->outputs = {9};
  const auto s = capture_layer_attributes(l);
  EXPECT_EQ(s.mask_enabled, false);
  ASSERT_TRUE(s.effects);
  EXPECT_NE(s.effects.get(), l.effects.get()) << "a deep copy";
  EXPECT_FALSE(capture_layer_attributes(doc.layers[0]).mask_enabled);

  EditHistory h;
  EXPECT_FALSE(detach_vector_content_with_undo(doc, h, l.id)) << "a raster layer has nothing to detach";
  l.vector_content = VectorContent{};
  l.locked = true;
  EXPECT_FALSE(detach_vector_content_with_undo(doc, h, l.id));
  EXPECT_TRUE(h.undo.empty());
  l.locked = false;
  EXPECT_TRUE(detach_vector_content_with_undo(doc, h, l.id));
  EXPECT_FALSE(l.vector_content);
  EXPECT_EQ(h.undo.back().kind(), HistoryKind::LayerObjects);
}

TEST(LayerSnapshots, StrokeEditRecordsOnce) {
  EditHistory h;
  StrokeEditSession session{nullptr, std::vector<VectorStrokeRef>{}, StrokeEditState::changed};
  EXPECT_TRUE(finish_stroke_edit_history(session, h, 4));
  EXPECT_FALSE(finish_stroke_edit_history(session, h, 4));
  EXPECT_EQ(h.undo.size(), 1u);
  StrokeEditSession unchanged{nullptr, std::vector<VectorStrokeRef>{}, StrokeEditState::unchanged};
  EXPECT_FALSE(finish_stroke_edit_history(unchanged, h, 4));
  EXPECT_EQ(h.undo.size(), 1u);
}

TEST(LayerSnapshots, TakeSelectionChannel) {
  CpuTileDevice dev;
  Document doc = doc_with_layer(dev);
  doc.selection_channels.push_back({"a", {1}, 3, 1, 1});
  doc.selection_channels.push_back({"b", {2}, 5, 1, 1});
  doc.next_selection_channel_id = 6;
  EXPECT_FALSE(take_selection_channel_by_id(doc, 4));
  auto taken = take_selection_channel_by_id(doc, 3);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->first, 0u);
  EXPECT_EQ(taken->second.name, "a");
  EXPECT_EQ(doc.selection_channels.size(), 1u);
  EXPECT_EQ(doc.next_selection_channel_id, 6u);
}

}  // namespace
}  // namespace tamsel::document
