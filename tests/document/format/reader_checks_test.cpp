// Checks of decoded stored records: timeline, layer id repair, adjustment
// kinds against the stored version, and the layerless document.

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "document/format/reader_checks.h"

namespace tamsel::format {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

const std::string kFramesText =
    "This animation has {} frames. Tamsel currently supports 1 to 10000 frames per document. The "
    "original file has not been changed. Keep it for recovery; this version cannot safely open or "
    "split an oversized timeline.";
const std::string kActiveText =
    "The saved animation's active frame is outside its timeline. The original file has not been "
    "changed; keep it for recovery.";
const std::string kKeysText =
    "The saved animation contains keyframes outside its timeline. Keep the original file for "
    "recovery.";
const std::string kCelsText =
    "The file contains animation cels without timeline metadata. Keep the original file for "
    "recovery.";

std::string frames_text(uint32_t n) {
  std::string s = kFramesText;
  return s.replace(s.find("{}"), 2, std::to_string(n));
}

TEST(ReaderChecks, SavedActiveFrame) {
  struct Case {
    uint32_t frames, active;
    std::string text;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {10000, 9999, ""},      {1, 0, ""},
      {10001, 0, frames_text(10001)}, {0, 0, frames_text(0)},
      {12, 12, kActiveText},  {12, 4000000000u, kActiveText},
  };
  for (const Case& c : cases) {
    auto st = check_saved_active_frame(c.frames, c.active);
    EXPECT_EQ(st ? std::string() : st.error().message, c.text) << c.frames << "/" << c.active;
  }
  EXPECT_EQ(cel_ids_exhausted_text().size(), 83u);
}

LayerData layer_with_id(uint64_t id) {
  LayerData l;
  l.id = id;
  return l;
}

TEST(ReaderChecks, MonotonicLayerIdRepair) {
  struct Case {
    const char* name;
    std::vector<uint64_t> live, kept_undo;
    std::vector<uint64_t> want_live;
    std::unordered_set<uint64_t> want_set;
    bool history_dropped;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"unique", {1, 2}, {3}, {1, 2}, {}, false, ""},
      {"repeat gets the smallest free id", {4, 4, 9}, {}, {4, 0, 9}, {4, 0}, true, ""},
      {"kept ids stay in use", {1, 2, 1, 2}, {0, 3}, {1, 2, 4, 5}, {1, 2, 4, 5}, true, ""},
      {"three alike", {7, 7, 7}, {}, {7, 0, 1}, {7, 0, 1}, true, ""},
      {"live id also kept", {5}, {5}, {5}, {5}, true, ""},
      {"kept max", {1}, {kMax}, {1}, {kMax}, true, ""},
      {"live max", {kMax}, {}, {}, {}, false,
       "file has no monotonic layer id available after a live layer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LayerData> layers;
    for (uint64_t id : c.live) layers.push_back(layer_with_id(id));
    SavedHistory h;
    for (uint64_t id : c.kept_undo) h.undo_edits.push_back(LayerRemoved{0, layer_with_id(id)});
    h.redo_edits.push_back(TilesChanged{});
    auto r = check_monotonic_layer_ids(layers, h);
    if (!c.error.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(*r, c.want_set);
    std::vector<uint64_t> got;
    for (const LayerData& l : layers) got.push_back(l.id);
    EXPECT_EQ(got, c.want_live);
    EXPECT_EQ(h.undo_edits.empty() && h.redo_edits.empty(), c.history_dropped);
  }
}

DocFileV70 doc_with_layers() {
  DocFileV70 rec;
  rec.doc.layers = {layer_with_id(1), layer_with_id(2)};
  return rec;
}

TEST(ReaderChecks, StoredDocumentRulesInTheirOrder) {
  struct Case {
    const char* name;
    uint32_t version;
    std::function<void(DocFileV70&)> change;
    std::string text;
  };
  auto timeline = [](uint32_t frames, uint32_t active) {
    TimelineData t;
    t.frame_count = frames;
    t.current_frame = active;
    return t;
  };
  auto adjustment = [](size_t kind) {
    AdjustmentLayerEntry a;
    a.layer_id = 1;
    switch (kind) {
      case 7: a.params.emplace<7>(); break;
      case 8: a.params.emplace<8>(); break;
      case 17: a.params.emplace<17>(); break;
      default: a.params.emplace<18>(); break;
    }
    return a;
  };
  const std::vector<Case> cases = {
      {"plain", 70, [](DocFileV70&) {}, ""},
      {"keys anywhere without a timeline", 70,
       [](DocFileV70& r) {
         r.doc.camera_keys.push_back({});
         r.doc.camera_keys.back().frame = 99999;
         r.key_tracks.push_back({1, 0, {{99999, 0, 0}}});
       },
       ""},
      {"cel key without a timeline", 70,
       [](DocFileV70& r) { r.doc.exposures.push_back({1, 0, 5}); }, kCelsText},
      {"cel without a timeline", 70, [](DocFileV70& r) { r.doc.cels.push_back({5, {}}); },
       kCelsText},
      {"too many frames", 70, [&](DocFileV70& r) { r.doc.timeline = timeline(10001, 0); },
       frames_text(10001)},
      {"active frame outside", 70, [&](DocFileV70& r) { r.doc.timeline = timeline(10, 10); },
       kActiveText},
      {"camera key at the frame count", 70,
       [&](DocFileV70& r) {
         r.doc.timeline = timeline(10, 0);
         r.doc.camera_keys.push_back({});
         r.doc.camera_keys.back().frame = 10;
       },
       kKeysText},
      {"camera key one frame earlier", 70,
       [&](DocFileV70& r) {
         r.doc.timeline = timeline(10, 0);
         r.doc.camera_keys.push_back({});
         r.doc.camera_keys.back().frame = 9;
       },
       ""},
      {"layer key outside", 70,
       [&](DocFileV70& r) {
         r.doc.timeline = timeline(10, 0);
         r.doc.layer_key_tracks.push_back({1, {}, {{}}});
         r.doc.layer_key_tracks[0].keys[0].frame = 10;
       },
       kKeysText},
      {"saved key outside", 70,
       [&](DocFileV70& r) {
         r.doc.timeline = timeline(10, 0);
         r.key_tracks.push_back({1, 0, {{10, 0, 0}}});
       },
       kKeysText},
      {"kind 8 in version 30", 30, [&](DocFileV70& r) { r.doc.adjustments = {adjustment(8)}; },
       "document version 30 contains an adjustment that requires version 32"},
      {"kind 8 in version 32", 32, [&](DocFileV70& r) { r.doc.adjustments = {adjustment(8)}; },
       ""},
      {"kind 7 in version 26", 26, [&](DocFileV70& r) { r.doc.adjustments = {adjustment(7)}; },
       ""},
      {"kind 17 in version 40", 40, [&](DocFileV70& r) { r.doc.adjustments = {adjustment(17)}; },
       "document version 40 contains an adjustment that requires version 41"},
      {"kind 18 in version 64", 64, [&](DocFileV70& r) { r.doc.adjustments = {adjustment(18)}; },
       "document version 64 contains an adjustment that requires version 65"},
      {"newer adjustment before no layers", 30,
       [&](DocFileV70& r) {
         r.doc.layers.clear();
         r.doc.adjustments = {adjustment(8)};
       },
       "document version 30 contains an adjustment that requires version 32"},
      {"no layers", 70, [](DocFileV70& r) { r.doc.layers.clear(); }, "file has no layers"},
      {"live max id", 70, [](DocFileV70& r) { r.doc.layers[0].id = kMax; },
       "file has no monotonic layer id available after a live layer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFileV70 rec = doc_with_layers();
    c.change(rec);
    auto st = check_stored_document(rec, c.version);
    EXPECT_EQ(st ? std::string() : st.error().message, c.text);
  }
}

TEST(ReaderChecks, RepeatedIdsLoseTheirSideRecordsAndNothingElse) {
  DocFileV70 rec;
  rec.doc.layers = {layer_with_id(1), layer_with_id(1), layer_with_id(2)};
  auto& d = rec.doc;
  d.locked_layers = {1, 2};
  d.alpha_locked_layers = {1};
  d.clipped_layers = {2, 1};
  d.reference_layers = {1};
  d.layer_color_labels = {{1, 3}, {2, 4}};
  d.text_layers.push_back({});
  d.text_layers[0].layer_id = 1;
  d.masks.push_back({1, true, {}});
  d.masks.push_back({2, true, {}});
  d.vector_strokes.push_back({1, 0, {}});
  d.vector_layers.push_back({1, 0, {}});
  d.fill_layers.push_back({});
  d.fill_layers[0].layer_id = 1;
  d.adjustments.push_back({});
  d.adjustments[0].layer_id = 1;
  d.timeline = TimelineData{};
  d.timeline->frame_count = 4;
  d.exposures.push_back({1, 0, 9});
  d.cels.push_back({9, {}});
  d.layer_key_tracks.push_back({1, {}, {}});
  d.rulers.push_back({1, 0, {}, {}, false, false});
  d.groups.push_back({10, "F", 0, 1, true, {2, 1}});
  d.corners.push_back({1, 0, 0, 1});
  rec.text_epochs = {{1, 1}, {2, 1}};
  rec.vector_masks.push_back({});
  rec.vector_masks[0].layer_id = 1;
  rec.layer_effects.push_back({});
  rec.layer_effects[0].layer_id = 1;
  rec.vector_mask_params.push_back({1, 0, 0});
  d.history.undo_edits.push_back(TilesChanged{2, {}});

  ASSERT_TRUE(check_stored_document(rec, 70));
  // The second layer 1 became 0; ids 1 and 0 are now untrusted.
  EXPECT_EQ(d.layers[1].id, 0u);
  EXPECT_TRUE(d.history.undo_edits.empty());
  EXPECT_EQ(d.locked_layers, std::vector<uint64_t>{2});
  EXPECT_TRUE(d.alpha_locked_layers.empty());
  EXPECT_EQ(d.clipped_layers, std::vector<uint64_t>{2});
  EXPECT_TRUE(d.reference_layers.empty());
  EXPECT_EQ(d.layer_color_labels.size(), 1u);
  EXPECT_TRUE(d.text_layers.empty());
  ASSERT_EQ(d.masks.size(), 1u);
  EXPECT_EQ(d.masks[0].id, 2u);
  EXPECT_TRUE(d.vector_strokes.empty() && d.vector_layers.empty() && d.fill_layers.empty());
  EXPECT_TRUE(d.adjustments.empty() && d.exposures.empty() && d.layer_key_tracks.empty());
  EXPECT_TRUE(d.rulers.empty());
  EXPECT_EQ(d.groups[0].member_layer_ids, std::vector<uint64_t>{2});
  EXPECT_EQ(rec.text_epochs.size(), 1u);
  EXPECT_TRUE(rec.vector_masks.empty() && rec.layer_effects.empty());
  // Kept: layers, cels, corner records and the later sections.
  EXPECT_EQ(d.layers.size(), 3u);
  EXPECT_EQ(d.cels.size(), 1u);
  EXPECT_EQ(d.corners.size(), 1u);
  EXPECT_EQ(rec.vector_mask_params.size(), 1u);
}

TEST(ReaderChecks, AdjustmentVersionsAndRecordIds) {
  const uint32_t want[21] = {26, 26, 26, 26, 26, 26, 26, 26, 32, 32, 33,
                             33, 33, 34, 35, 35, 35, 41, 65, 65, 65};
  for (size_t k = 0; k < 21; ++k) EXPECT_EQ(adjustment_min_version(k), want[k]) << k;
  EXPECT_EQ(max_adjustment_required_version({}), 0u);
  std::vector<MaskData> masks = {{3, true, {}}, {1, false, {}}};
  EXPECT_EQ(record_ids(std::span<const MaskData>(masks)), (std::vector<uint64_t>{3, 1}));
  EXPECT_EQ(manifest_decode_error(make_error(ErrorCode::parse, "x")).message,
            "the document's manifest failed to decode: x");
}

}  // namespace
}  // namespace tamsel::format
