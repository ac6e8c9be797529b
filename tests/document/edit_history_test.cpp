#include "document/edit_history.h"

#include <gtest/gtest.h>

#include <functional>

#include "document/undo_steps.h"

namespace tamsel::document {
namespace {

// Packed bytes of a given length (contents do not matter to the budget).
PackedBytes blob(std::size_t n) { return std::make_shared<const PackedTile>(n, uint8_t(1)); }

HistoryEntry tiles_entry(uint64_t bytes, uint64_t layer_id = 1, uint64_t slot = 0) {
  return HistoryEntry(entry::LayerTiles{layer_id, std::nullopt, {{slot, blob(bytes)}}});
}

HistoryEntry ruler_entry(bool with_guide) {
  entry::RulerState r;
  if (with_guide) r.parts.guides.push_back({1, {}});
  else r.parts.other = std::vector<uint8_t>{1};
  return HistoryEntry(std::move(r));
}

uint64_t sum(const std::vector<HistoryEntry>& s) {
  uint64_t n = 0;
  for (const auto& e : s) n += history_entry_size_bytes(e);
  return n;
}

struct World {
  CpuTileDevice dev;
  Document doc;
  EditHistory h;
  AnimationTimeline timeline;
  SelectionMask selection;
  std::vector<ComicPanel> panels;
  World() : doc(std::move(create_document_with_paper(dev, 512, 512, std::nullopt).value())) {
    insert_new_raster_layer(doc, 1);  // id 1
    h.ruler_handover = RulerSnapshot{};
  }
  StepServices services() { return {timeline, selection, panels, dev, CanvasRecord{512, 512, 72}, nullptr}; }
  bool undo() { return undo_step(h, doc, services(), {}).has_value(); }
  bool redo() { return redo_step(h, doc, services(), {}).has_value(); }
};

struct Scenario {
  const char* name;
  std::function<void(World&)> run;
  std::size_t undo_count;
  std::size_t redo_count;
  bool unsaved;
};

constexpr uint64_t kMiB = 1024 * 1024;

const Scenario kScenarios[] = {
    {"256 pushes are kept", [](World& w) { for (int i = 0; i < 256; ++i) push_history_entry(w.h, tiles_entry(10)); },
     256, 0, true},
    {"the 257th push drops the oldest",
     [](World& w) {
       push_history_entry(w.h, tiles_entry(11));
       for (int i = 0; i < 256; ++i) push_history_entry(w.h, tiles_entry(10));
       EXPECT_EQ(history_entry_size_bytes(w.h.undo.front()), 10u);
     },
     256, 0, true},
    {"an entry over 128 MiB stays alone",
     [](World& w) { push_history_entry(w.h, tiles_entry(129 * kMiB)); }, 1, 0, true},
    {"a small push then drops the large entry",
     [](World& w) {
       push_history_entry(w.h, tiles_entry(129 * kMiB));
       push_history_entry(w.h, tiles_entry(100));
       EXPECT_EQ(w.h.undo_bytes, 100u);
     },
     1, 0, true},
    {"two entries within budget stay",
     [](World& w) {
       push_history_entry(w.h, tiles_entry(64 * kMiB));
       push_history_entry(w.h, tiles_entry(64 * kMiB));
     },
     2, 0, true},
    {"save, undo twice, push: unsaved for good",
     [](World& w) {
       push_history_entry(w.h, tiles_entry(10));
       push_history_entry(w.h, tiles_entry(10));
       mark_history_saved(w.h);
       EXPECT_TRUE(w.undo());
       EXPECT_TRUE(w.undo());
       push_history_entry(w.h, tiles_entry(10));
       EXPECT_TRUE(w.h.saved_state_unreachable);
       EXPECT_TRUE(w.undo());
       push_history_entry(w.h, tiles_entry(10));
       push_history_entry(w.h, tiles_entry(10));
     },
     2, 0, true},
    {"save, undo, push leaves the document unsaved",
     [](World& w) {
       push_history_entry(w.h, tiles_entry(10));
       mark_history_saved(w.h);
       EXPECT_TRUE(w.undo());
       push_history_entry(w.h, tiles_entry(10));
     },
     1, 0, true},
    {"save, undo, redo is saved again",
     [](World& w) {
       push_history_entry(w.h, tiles_entry(10));
       mark_history_saved(w.h);
       EXPECT_TRUE(w.undo());
       EXPECT_TRUE(has_unsaved_changes(w.h));
       EXPECT_TRUE(w.redo());
     },
     1, 0, false},
    {"save on empty then 257 pushes marks the saved state unreachable",
     [](World& w) {
       mark_history_saved(w.h);
       for (int i = 0; i < 257; ++i) push_history_entry(w.h, tiles_entry(10));
       EXPECT_TRUE(w.h.saved_state_unreachable);
     },
     256, 0, true},
    {"ruler-only edits keep the document saved",
     [](World& w) {
       push_history_entry(w.h, tiles_entry(10));
       mark_history_saved(w.h);
       push_history_entry(w.h, ruler_entry(false));
       begin_history_group(w.h);
       push_history_entry(w.h, ruler_entry(false));
       end_history_group(w.h);
     },
     3, 0, false},
    {"a guide edit counts as a change",
     [](World& w) {
       mark_history_saved(w.h);
       push_history_entry(w.h, ruler_entry(true));
     },
     1, 0, true},
    {"nested groups make one group entry",
     [](World& w) {
       begin_history_group(w.h);
       push_history_entry(w.h, tiles_entry(1));
       begin_history_group(w.h);
       push_history_entry(w.h, tiles_entry(2));
       end_history_group(w.h);
       EXPECT_TRUE(w.h.undo.empty()) << "still nested";
       push_history_entry(w.h, tiles_entry(3));
       end_history_group(w.h);
       const auto* g = w.h.undo.back().as<entry::Group>();
       ASSERT_NE(g, nullptr);
       ASSERT_EQ(g->members.size(), 3u);
       for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(history_entry_size_bytes(g->members[i]), i + 1);
     },
     1, 0, true},
    {"an empty group records nothing and keeps redo",
     [](World& w) {
       push_history_entry(w.h, tiles_entry(10));
       EXPECT_TRUE(w.undo());
       begin_history_group(w.h);
       begin_history_group(w.h);
       end_history_group(w.h);
       end_history_group(w.h);
       end_history_group(w.h);  // depth 0, nothing open: nothing happens
       EXPECT_EQ(w.h.group_depth, 0u);
     },
     0, 1, false},
    {"a redo-clearing kind in a group clears redo at once",
     [](World& w) {
       push_history_entry(w.h, tiles_entry(10));
       push_history_entry(w.h, tiles_entry(10));
       EXPECT_TRUE(w.undo());
       begin_history_group(w.h);
       push_history_entry(w.h, tiles_entry(5));
       EXPECT_EQ(w.h.redo.size(), 1u) << "pixel entries wait for the group to close";
       push_history_entry(w.h, HistoryEntry(entry::LayerInserted{1}));
       EXPECT_TRUE(w.h.redo.empty());
       end_history_group(w.h);
     },
     2, 0, true},
    {"an aborted group reverses the layer change and keeps the ruler change",
     [](World& w) {
       CpuTileDevice& dev = w.dev;
       // The layer's slot 2 holds red; the session paints it and records the old red.
       auto tile = layer_tile_for_write(w.doc, dev, 1, 2);
       std::vector<uint8_t> red(kTileBytes, 0);
       for (std::size_t i = 0; i < kTileBytes; i += 4) red[i] = red[i + 3] = 255;
       (*tile)->write_rgba(red);
       tile->reset();
       begin_history_group(w.h);
       push_history_entry(w.h, ruler_entry(true));
       push_history_entry(w.h, HistoryEntry(entry::LayerTiles{1, std::nullopt, {{2, w.doc.layers[1].pixels.slots[2]->packed()}}}));
       auto again = layer_tile_for_write(w.doc, dev, 1, 2);
       (*again)->write_rgba(std::vector<uint8_t>(kTileBytes, 9));
       again->reset();
       const uint64_t rev = w.doc.revision;
       auto touched = abort_history_group(w.h, w.doc, w.timeline, dev);
       EXPECT_EQ(touched, std::vector<uint64_t>{2});
       EXPECT_GT(w.doc.revision, rev);
       EXPECT_EQ(w.doc.layers[1].pixels.slots[2]->rgba(), red);
       ASSERT_EQ(w.h.undo.size(), 1u);
       EXPECT_TRUE(entry_is_ruler_only(w.h.undo.back()));
       EXPECT_FALSE(w.h.open_group);
     },
     1, 0, true},
    {"record_change_without_undo drops redo and stays modified",
     [](World& w) {
       push_history_entry(w.h, tiles_entry(10));
       EXPECT_TRUE(w.undo());
       mark_history_saved(w.h);
       record_change_without_undo(w.h);
     },
     0, 0, true},
};

TEST(EditHistory, ScenarioTable) {
  for (const auto& s : kScenarios) {
    SCOPED_TRACE(s.name);
    World w;
    s.run(w);
    EXPECT_EQ(w.h.undo.size(), s.undo_count);
    EXPECT_EQ(w.h.redo.size(), s.redo_count);
    EXPECT_EQ(has_unsaved_changes(w.h), s.unsaved);
    EXPECT_EQ(w.h.undo_bytes, sum(w.h.undo)) << "recorded undo total equals the stack's sum";
    EXPECT_EQ(w.h.redo_bytes, sum(w.h.redo)) << "recorded redo total equals the stack's sum";
  }
}

TEST(EditHistory, PushClearsCoalescingFlags) {
  EditHistory h;
  h.merge_layer_settings = h.merge_paper = h.merge_attributes = h.merge_canvas_dpi = true;
  h.artboard_merge_key = std::pair<uint64_t, uint64_t>{1, 2};
  push_history_entry(h, HistoryEntry(entry::CloneLink{1, std::nullopt}));
  EXPECT_TRUE(h.merge_layer_settings);
  EXPECT_FALSE(h.merge_paper);
  EXPECT_FALSE(h.merge_attributes);
  EXPECT_TRUE(h.merge_canvas_dpi);
  EXPECT_FALSE(h.artboard_merge_key);
  push_history_entry(h, HistoryEntry(entry::PaperSettings{}));
  EXPECT_FALSE(h.merge_layer_settings);
  EXPECT_EQ(h.revision, 2u);
}

TEST(EditHistory, RedoTrimsByBytesOnly) {
  EditHistory h;
  push_redo_entry(h, tiles_entry(100 * kMiB));
  push_redo_entry(h, tiles_entry(100 * kMiB));
  EXPECT_EQ(h.redo.size(), 1u) << "the farthest entry goes";
  for (int i = 0; i < 300; ++i) push_redo_entry(h, tiles_entry(1));
  EXPECT_EQ(h.redo.size(), 301u) << "no count limit on redo";
  EXPECT_EQ(h.redo_bytes, sum(h.redo));
}

TEST(EditHistory, LoadedHistoryStartsSaved) {
  std::vector<HistoryEntry> undo, redo;
  for (int i = 0; i < 300; ++i) undo.push_back(tiles_entry(7));
  redo.push_back(tiles_entry(3));
  EditHistory h = history_from_saved_lists(std::move(undo), std::move(redo));
  EXPECT_FALSE(has_unsaved_changes(h));
  EXPECT_EQ(h.undo_bytes, 2100u);
  restore_history_totals(h);
  EXPECT_EQ(h.undo.size(), 256u);
  EXPECT_EQ(h.undo_bytes, sum(h.undo));
  EXPECT_FALSE(has_unsaved_changes(h));
}

}  // namespace
}  // namespace tamsel::document
