#include "document/history_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/edit_history.h"
#include "document/history_recorders.h"

namespace tamsel::document {
namespace {

PackedBytes zero_blob(std::size_t n) { return std::make_shared<const PackedTile>(n, uint8_t(0)); }
HistoryEntry tiles(uint64_t n, std::optional<uint32_t> frame = std::nullopt) {
  return HistoryEntry(entry::LayerTiles{1, frame, {{0, zero_blob(n)}}});
}
HistoryEntry group(std::vector<HistoryEntry> members) { return HistoryEntry(entry::Group{std::move(members)}); }
TEST(HistoryEntry, SizesCountWhatTheyKeepAlive) {
  std::vector<HistoryEntry> three;
  three.push_back(tiles(10));
  three.push_back(tiles(20));
  three.push_back(tiles(30));
  EXPECT_EQ(history_entry_size_bytes(group(std::move(three))), 60u);
  EXPECT_EQ(history_entry_size_bytes(group({})), 0u);

  entry::RulerState bare;
  EXPECT_EQ(history_entry_size_bytes(HistoryEntry(bare)), 112u);
  EXPECT_FALSE(entry_counts_as_change(HistoryEntry(bare)));
  entry::RulerState guide;
  guide.parts.guides.push_back({});
  EXPECT_EQ(history_entry_size_bytes(HistoryEntry(guide)), 144u);
  EXPECT_TRUE(entry_counts_as_change(HistoryEntry(guide)));

  EXPECT_EQ(history_entry_size_bytes(HistoryEntry(entry::FolderAttributes{1, "Inks"})), 36u);
  EXPECT_EQ(history_entry_size_bytes(HistoryEntry(entry::LayerInserted{3})), 64u);
  EXPECT_EQ(history_entry_size_bytes(HistoryEntry(entry::ColorizeHints{1, nullptr})), 64u);
  EXPECT_EQ(history_entry_size_bytes(HistoryEntry(entry::ColorizeHints{1, std::make_unique<ColorizeSettings>()})), 112u);

  // A removed layer counts its present tiles unpacked, whatever their packed size.
  CpuTileDevice dev;
  Layer l = new_raster_layer(1, "L", 4, 2);
  l.pixels.slots[1] = dev.new_blank_tile();
  l.pixels.slots[3] = dev.new_blank_tile();
  EXPECT_EQ(history_entry_size_bytes(HistoryEntry(entry::LayerRemoved{std::move(l), 1})), 2 * kTileBytes);

  // Strokes shared twice in a list count once.
  auto s = std::make_shared<VectorStroke>(VectorStroke{1, {{}, {}}, {}});
  EXPECT_EQ(history_entry_size_bytes(HistoryEntry(entry::StrokeList{1, {s, s}})), 64u + 16 + 128 + 64);
}

TEST(HistoryEntry, RecursiveQueries) {
  std::vector<HistoryEntry> m;
  m.push_back(HistoryEntry(entry::LayerAttributes{1, {}}));
  m.push_back(tiles(1, 4));
  const HistoryEntry g = group(std::move(m));
  EXPECT_EQ(history_entry_frame_index(g), 4u);
  EXPECT_FALSE(history_entry_touches_id(HistoryEntry(entry::LayerAttributes{1, {}}), 1));
  EXPECT_TRUE(history_entry_touches_id(g, 1));
  EXPECT_FALSE(history_entry_touches_id(g, 2));

  EXPECT_FALSE(entry_clears_redo_in_group(tiles(1)));
  EXPECT_TRUE(entry_clears_redo_in_group(HistoryEntry(entry::LayerInserted{1})));
  EXPECT_TRUE(entry_clears_redo_in_group(HistoryEntry(entry::VectorObjects{})));
  EXPECT_FALSE(entry_clears_redo_in_group(HistoryEntry(entry::VectorMask{})));
  EXPECT_FALSE(entry_clears_redo_in_group(HistoryEntry(entry::CelFrame{})));
  EXPECT_FALSE(entry_clears_redo_in_group(HistoryEntry(entry::CanvasSnapshot{})));

  entry::RulerState r;
  r.parts.guides.push_back({});
  std::vector<HistoryEntry> inner;
  inner.push_back(HistoryEntry(entry::RulerState{r}));
  std::vector<HistoryEntry> outer;
  outer.push_back(group(std::move(inner)));
  outer.push_back(tiles(5));
  outer.push_back(HistoryEntry(entry::RulerState{r}));
  std::vector<HistoryEntry> kept;
  auto rest = split_out_ruler_entries(std::move(outer), kept);
  ASSERT_EQ(rest.size(), 1u) << "a group left without members disappears";
  EXPECT_EQ(rest[0].kind(), HistoryKind::LayerTiles);
  EXPECT_EQ(kept.size(), 2u);
  std::vector<HistoryEntry> rulers;
  rulers.push_back(HistoryEntry(entry::RulerState{r}));
  EXPECT_TRUE(entry_is_ruler_only(group(std::move(rulers))));
  EXPECT_FALSE(entry_is_ruler_only(group({})));
  EXPECT_TRUE(entry_touches_selection_channels(HistoryEntry(entry::SelectionChannels{})));
}

TEST(HistoryEntry, CloneLinkChangesCoalescePerLayer) {
  EditHistory h;
  record_clone_link_change(h, 1, std::nullopt);
  record_clone_link_change(h, 1, CloneSource{2, 1, 1});
  EXPECT_EQ(h.undo.size(), 1u);
  record_clone_link_change(h, 2, std::nullopt);
  EXPECT_EQ(h.undo.size(), 2u);
  begin_history_group(h);
  record_clone_link_change(h, 2, std::nullopt);
  end_history_group(h);
  EXPECT_EQ(h.undo.size(), 3u) << "a group never merges";
}

TEST(HistoryEntry, CameraTransformIsSanitized) {
  const float pi = std::numbers::pi_v<float>;
  EXPECT_EQ(sanitize_camera_transform({std::nanf(""), 20000, 4, 0}), (CameraTransform{0, 16384, pi, 0.1f}));
  EXPECT_EQ(sanitize_camera_transform({1, -2, 0.5f, INFINITY}), (CameraTransform{1, -2, 0.5f, 1}));
}

}  // namespace
}  // namespace tamsel::document

namespace tamsel::document {
namespace {

TEST(HistoryRecorders, ArtboardEditsMergeOnlyWhenNothingIntervenes) {
  EditHistory h;
  const std::pair<uint64_t, uint64_t> key{1, 2};
  record_artboard_edit(h, {}, key);
  record_artboard_edit(h, {}, key);
  EXPECT_EQ(h.undo.size(), 1u);
  EXPECT_EQ(h.revision, 3u) << "the revision counts merged edits too";
  record_artboard_edit(h, {}, std::pair<uint64_t, uint64_t>{1, 3});
  EXPECT_EQ(h.undo.size(), 2u);
  push_history_entry(h, HistoryEntry(entry::PaperSettings{}));
  record_artboard_edit(h, {}, std::pair<uint64_t, uint64_t>{1, 3});
  EXPECT_EQ(h.undo.size(), 4u) << "another push cleared the merge key";
}

TEST(HistoryRecorders, TileRecordersPushNothingOnReadErrors) {
  CpuTileDevice dev;
  EditHistory h;
  Layer l = new_raster_layer(3, "L", 4, 2);
  const uint64_t slots[] = {0, 1};
  EXPECT_TRUE(record_mask_tiles_history(h, dev, l, slots)) << "a layer without mask records nothing";
  EXPECT_TRUE(record_embedded_contents(h, dev, l, slots, std::nullopt));
  EXPECT_TRUE(h.undo.empty());
  l.mask = LayerMask{TileSlots(4), true};
  l.mask->slots[1] = dev.new_blank_tile();
  dev.set_read_error(make_error(ErrorCode::io, "read failed"));
  EXPECT_FALSE(record_mask_tiles_history(h, dev, l, slots));
  EXPECT_TRUE(h.undo.empty());
  dev.set_read_error(std::nullopt);
  ASSERT_TRUE(record_mask_tiles_history(h, dev, l, slots));
  const auto* e = h.undo.back().as<entry::MaskTiles>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->mask_tiles.size(), 2u);
  EXPECT_EQ(e->mask_tiles[0].bytes, nullptr);
  EXPECT_EQ(e->mask_tiles[1].bytes.get(), packed_blank_tile().get()) << "snapshots share packed bytes";
}

}  // namespace
}  // namespace tamsel::document
