// Rebuilding the document model from a decoded record: refusals with the
// texts the open reports, what is repaired or dropped silently, the saved
// history's fit to the canvas, folders and masks.
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "document/format/adjustment_records.h"
#include "document/format/history_records.h"
#include "document/format/layer_records.h"
#include "document/format/model_decoder.h"

namespace tamsel::format {
namespace {

namespace dm = tamsel::document;

constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

Bytes packed_solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> rgba(dm::kTileBytes);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = r;
    rgba[i + 1] = g;
    rgba[i + 2] = b;
    rgba[i + 3] = a;
  }
  return dm::pack_tile_rle(rgba);
}

// 300 x 300: 2 x 2 slots.
constexpr uint64_t kSlots = 4;

LayerData layer(uint64_t id, std::string name = "L") {
  LayerData l;
  l.id = id;
  l.name = std::move(name);
  l.tiles.assign(kSlots, std::nullopt);
  return l;
}

DocFileV70 record(std::vector<LayerData> layers) {
  DocFileV70 r;
  r.doc.width = 300;
  r.doc.height = 300;
  r.doc.dpi = 72;
  r.doc.layers = std::move(layers);
  return r;
}

Result<LoadedDocumentModel> load(DocFileV70 r, uint32_t version = kCurrentFormatVersion) {
  dm::CpuTileDevice tiles;
  return decode_document_model(tiles, std::move(r), version);
}

TEST(ModelLoad, RefusalsCarryTheTextTheOpenReports) {
  struct Case {
    const char* name;
    void (*edit)(DocFileV70&);
    const char* text;
    uint32_t version = kCurrentFormatVersion;
  };
  const Case cases[] = {
      {"no layers", [](DocFileV70& r) { r.doc.layers.clear(); }, "file has no layers"},
      {"a slot too few", [](DocFileV70& r) { r.doc.layers[0].tiles.pop_back(); },
       "file has a corrupt layer (wrong tile count)"},
      {"a raw body one byte short",
       [](DocFileV70& r) {
         Bytes t(dm::kTileBytes, 0);  // method byte 0 + 262,143 bytes
         r.doc.layers[0].tiles[1] = t;
       },
       "file has a corrupt tile"},
      {"a history tile that does not unpack",
       [](DocFileV70& r) {
         r.doc.history.undo_edits.push_back(TilesChanged{1, {{0, Bytes{1, 2, 3}}}});
       },
       "file has a corrupt history tile"},
      {"a removed layer with a bad tile",
       [](DocFileV70& r) {
         LayerData gone = layer(9);
         gone.tiles[0] = Bytes{9};
         r.doc.history.redo_edits.push_back(LayerRemoved{0, gone});
       },
       "file has a corrupt tile"},
      {"history naming the largest layer id",
       [](DocFileV70& r) {
         r.doc.history.undo_edits.push_back(TilesChanged{kU64Max, {}});
       },
       "file has no monotonic layer id available after saved history"},
      {"a live layer with the largest id", [](DocFileV70& r) { r.doc.layers[0].id = kU64Max; },
       "file has no monotonic layer id available after a live layer"},
      {"cels without a timeline", [](DocFileV70& r) { r.doc.cels.push_back(CelData{}); },
       "The file contains animation cels without timeline metadata. Keep the original file for "
       "recovery."},
      {"repeated selection channel ids",
       [](DocFileV70& r) {
         r.doc.named_blobs.push_back(NamedBlobData{5, "a", 1, 1, {0, 1}});
         r.doc.named_blobs.push_back(NamedBlobData{5, "b", 1, 1, {0, 1}});
       },
       "Selection channels contain a duplicate ID."},
      {"a zero canvas", [](DocFileV70& r) { r.doc.width = 0; }, "file has an invalid canvas size"},
      {"a Color Lookup table that does not parse, even for no layer",
       [](DocFileV70& r) {
         ColorLookupWire lut;
         lut.cube.value = {'j', 'u', 'n', 'k'};
         AdjustmentLayerEntry a{77, {}};
         a.params = lut;
         r.doc.adjustments.push_back(a);
       },
       "Color Lookup sample appears before LUT_3D_SIZE on line 1"},
      {"an adjustment kind newer than the file",
       [](DocFileV70& r) {
         r.doc.adjustments.push_back({1, {}});
         r.doc.adjustments.back().params.emplace<18>();
       },
       "document version 41 contains an adjustment that requires version 65", 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFileV70 r = record({layer(1)});
    c.edit(r);
    auto got = load(std::move(r), c.version);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message, c.text);
  }
}

TEST(ModelLoad, MissingPixelsOpenBlankWithANotice) {
  DocFileV70 r = record({layer(1, "Sketch")});
  r.doc.layers[0].tiles.clear();
  auto got = load(std::move(r));
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(got->notices, std::vector<std::string>{
                              "layer \"Sketch\": its pixels were missing and it opened blank"});
  EXPECT_EQ(got->document.layers[0].pixels.slots.size(), kSlots);
}

TEST(ModelLoad, AHistoryThatDoesNotFitTheCanvasIsDroppedWhole) {
  struct Case {
    const char* name;
    SavedEdit last;
    bool kept;
  };
  LayerData short_layer = layer(8);
  short_layer.tiles.pop_back();
  LayerData long_layer = layer(8);
  long_layer.tiles.emplace_back();
  const Case cases[] = {
      {"last slot", TilesChanged{1, {{kSlots - 1, std::nullopt}}}, true},
      {"one past the last slot", TilesChanged{1, {{kSlots, std::nullopt}}}, false},
      {"index near 2^64", TilesChanged{1, {{kU64Max, std::nullopt}}}, false},
      {"removed layer a slot short", LayerRemoved{0, short_layer}, false},
      {"removed layer a slot long", LayerRemoved{0, long_layer}, false},
      {"a position far past the stack", LayerAdded{1'000'000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFileV70 r = record({layer(1)});
    r.doc.history.undo_edits.push_back(LayerAdded{0});
    r.doc.history.redo_edits.push_back(LayerAdded{0});
    r.doc.history.redo_edits.push_back(c.last);
    auto got = load(std::move(r));
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(got->history.undo.size(), c.kept ? 1u : 0u);
    EXPECT_EQ(got->history.redo.size(), c.kept ? 2u : 0u);
  }
}

TEST(ModelLoad, RepeatedLayerIdsAreRenumberedAndTheirSideRecordsDropped) {
  DocFileV70 r = record({layer(4, "a"), layer(4, "b"), layer(9, "c")});
  r.doc.locked_layers = {4, 9};
  r.doc.layer_color_labels = {{4, 1}, {9, 2}};
  r.doc.masks.push_back(MaskData{4, true, TileList(kSlots)});
  r.doc.history.undo_edits.push_back(LayerAdded{0});
  auto got = load(std::move(r));
  ASSERT_TRUE(got.ok()) << got.error().message;
  const auto& layers = got->document.layers;
  EXPECT_EQ(layers[0].id, 4u);
  EXPECT_EQ(layers[1].id, 0u);  // the smallest id not in use
  EXPECT_FALSE(layers[0].locked || layers[1].locked || layers[0].mask || layers[0].color_label);
  EXPECT_TRUE(layers[2].locked);
  EXPECT_EQ(layers[2].color_label, uint8_t{2});
  EXPECT_TRUE(got->history.undo.empty());  // ids were not unique: the history goes
  EXPECT_EQ(got->document.next_layer_id, 10u);
}

TEST(ModelLoad, SideRecordsReachLayersKeptByTheHistory) {
  DocFileV70 r = record({layer(1)});
  LayerData gone = layer(41, "gone");
  gone.tiles[2] = packed_solid(1, 2, 3, 4);
  r.doc.history.undo_edits.push_back(LayerRemoved{1, gone});
  r.doc.locked_layers = {41};
  r.doc.layer_color_labels = {{41, 8}, {1, 7}};  // 8 is no label
  r.doc.masks.push_back(MaskData{41, false, TileList(kSlots)});
  r.doc.masks.push_back(MaskData{77, true, TileList(kSlots)});  // names no layer: dropped
  r.doc.groups.push_back(LayerGroupData{5, "F", 0, 1, true, {1, 41}});
  auto got = load(std::move(r));
  ASSERT_TRUE(got.ok()) << got.error().message;
  const auto& kept = got->history.undo[0].as<dm::entry::LayerRemoved>()->layer;
  EXPECT_TRUE(kept.locked);
  EXPECT_FALSE(kept.color_label);
  ASSERT_TRUE(kept.mask);
  EXPECT_FALSE(kept.mask->enabled);
  EXPECT_EQ(kept.folder, uint64_t{5});
  EXPECT_EQ(kept.pixels.occupancy.count, 1u);
  EXPECT_EQ(got->document.layers[0].color_label, uint8_t{7});
  EXPECT_EQ(got->document.next_layer_id, 42u);  // past the id the history refers to
}

TEST(ModelLoad, FoldersFromStoredGroups) {
  // Layers bottom to top: 1 2 3 4.
  DocFileV70 r = record({layer(1), layer(2), layer(3), layer(4)});
  auto group = [](uint64_t id, uint32_t blend, std::vector<uint64_t> members) {
    return LayerGroupData{id, "G" + std::to_string(id), blend, 1, true, std::move(members)};
  };
  r.doc.groups = {
      group(10, 26, {1}),                      // keeps Pass Through
      group(11, 31, {2}),                      // unknown mode: Normal
      group(12, 0, {1, 3}),                    // layer 1 is listed twice: it leaves both groups
      group(13, 0, {}),                        // an empty folder stays
      group(14, 0, {}),     group(15, 0, {}),  // a parent loop
      group(16, 0, {4}),    group(1000, 0, {}),
  };
  r.doc.group_parents = {{14, 15}, {15, 14}, {14, 13}, {16, 12}};
  r.doc.group_color_labels = {{10, 9}, {11, 7}};
  auto got = load(std::move(r));
  ASSERT_TRUE(got.ok()) << got.error().message;
  const dm::Document& doc = got->document;
  auto folder = [&](uint64_t id) { return dm::find_folder(doc, id); };
  ASSERT_TRUE(folder(10) && folder(11) && folder(13));
  EXPECT_EQ(folder(10)->blend_mode, dm::BlendMode::pass_through);
  EXPECT_EQ(folder(11)->blend_mode, dm::BlendMode::normal);
  EXPECT_FALSE(folder(10)->color_label);
  EXPECT_EQ(folder(11)->color_label, uint8_t{7});
  EXPECT_EQ(doc.layers[0].folder, std::nullopt);
  EXPECT_EQ(doc.layers[1].folder, uint64_t{11});
  // Both folders of the loop become top-level (the first parent pair wins).
  EXPECT_EQ(folder(14)->parent, std::nullopt);
  EXPECT_EQ(folder(15)->parent, std::nullopt);
  // Folder 12 holds layer 3 directly and layer 4 through folder 16: one run.
  EXPECT_EQ(doc.layers[2].folder, uint64_t{12});
  EXPECT_EQ(doc.layers[3].folder, uint64_t{16});
  EXPECT_EQ(doc.next_folder_id, 1001u);
}

TEST(ModelLoad, AFolderWhoseLayersAreNotOneRunIsDissolved) {
  std::vector<dm::Layer> layers;
  for (uint64_t id = 1; id <= 3; ++id) layers.push_back(dm::new_raster_layer(id, "L", 1, 1));
  dm::Document doc = document_from_loaded_layers(std::move(layers), 7, 1, 1);
  EXPECT_EQ(doc.active_layer, 2u);
  EXPECT_EQ(doc.next_layer_id, 4u);
  std::vector<FolderWithMembers> folders(2);
  folders[0].folder.id = 5;
  folders[0].members = {1, 3};  // layer 2 lies outside
  folders[1].folder.id = 6;
  folders[1].folder.parent = 5;
  install_loaded_folders(doc, std::move(folders));
  ASSERT_EQ(doc.folders.size(), 1u);
  EXPECT_EQ(doc.folders[0].id, 6u);
  EXPECT_EQ(doc.folders[0].parent, std::nullopt);  // its parent was dissolved
  for (const auto& l : doc.layers) EXPECT_EQ(l.folder, std::nullopt);
}

TEST(ModelLoad, MasksOfOldVersionsAreConvertedToLinear) {
  const auto table = srgb_to_linear_table();
  for (auto [v, e] :
       {std::pair{0, 0}, {6, 0}, {7, 1}, {128, 55}, {188, 128}, {254, 253}, {255, 255}}) {
    EXPECT_EQ(table[static_cast<size_t>(v)], e) << v;
  }
  for (uint32_t version : {29u, 30u}) {
    SCOPED_TRACE(version);
    DocFileV70 r = record({layer(1)});
    MaskData m{1, true, TileList(kSlots)};
    m.tiles[3] = packed_solid(10, 10, 10, 200);
    r.doc.masks.push_back(m);
    auto got = load(std::move(r), version);
    ASSERT_TRUE(got.ok()) << got.error().message;
    const auto& mask = got->document.layers[0].mask;
    ASSERT_TRUE(mask);
    const auto rgba = mask->slots[3]->rgba();
    const uint8_t want = version < 30 ? 1 : 10;
    EXPECT_EQ((std::array{rgba[0], rgba[1], rgba[2], rgba[3]}),
              (std::array<uint8_t, 4>{want, want, want, 200}));
  }
}

TEST(ModelLoad, MasksThatDoNotDecodeAreDroppedSilently) {
  DocFileV70 r = record({layer(1), layer(2)});
  r.doc.groups.push_back(LayerGroupData{5, "F", 0, 1, true, {1}});
  r.doc.groups.push_back(LayerGroupData{6, "G", 0, 1, true, {2}});
  r.folder_masks.push_back(MaskData{5, true, TileList(kSlots - 1)});
  // Folder 6: the later mask replaces the earlier one only when it decodes.
  r.folder_masks.push_back(MaskData{6, false, TileList(kSlots)});
  r.folder_masks.push_back(MaskData{6, true, TileList(kSlots)});
  r.folder_masks.back().tiles[0] = Bytes{1};
  r.folder_masks.push_back(MaskData{99, true, TileList(kSlots)});  // no such folder
  r.doc.masks.push_back(MaskData{1, true, TileList(kSlots)});
  r.doc.masks[0].tiles[0] = Bytes{7};
  auto got = load(std::move(r));
  ASSERT_TRUE(got.ok()) << got.error().message;
  const auto& masks = got->document.folder_masks;
  ASSERT_EQ(masks.size(), 1u);
  ASSERT_TRUE(masks.contains(6));
  EXPECT_FALSE(masks.at(6).enabled);
  EXPECT_FALSE(got->document.layers[0].mask);
  EXPECT_TRUE(got->notices.empty());
}

TEST(ModelLoad, AdjustmentRecordsAreRepairedCompiledAndAttached) {
  DocFileV70 r = record({layer(1), layer(2)});
  r.doc.history.undo_edits.push_back(LayerRemoved{1, layer(41, "gone")});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto entry = [](uint64_t id, auto fill) {
    AdjustmentLayerEntry a{id, {}};
    fill(a.params);
    return a;
  };
  r.doc.adjustments = {
      entry(1, [](AdjustmentParams& p) { p.emplace<4>(AdjOneU32{3}); }),
      entry(1, [&](AdjustmentParams& p) { p.emplace<0>(AdjLevels{{nan, 0.9f, inf, 0.1f, 1}}); }),
      entry(41, [](AdjustmentParams& p) { p.emplace<20>(AdjOneU32{9}); }),
      entry(77, [](AdjustmentParams& p) { p.emplace<6>(); }),  // names no layer: dropped
  };
  auto got = load(std::move(r));
  ASSERT_TRUE(got.ok()) << got.error().message;
  const auto& layers = got->document.layers;
  ASSERT_TRUE(layers[0].adjustment);  // the later record wins, repaired
  const dm::AdjustmentParams repaired{dm::LevelsParams{0, 0.9f, 1, 0.1f, 1}};
  EXPECT_TRUE(layers[0].adjustment->params == repaired);
  EXPECT_TRUE(std::holds_alternative<dm::ChannelTables>(layers[0].adjustment->compiled));
  EXPECT_FALSE(layers[1].adjustment);
  const auto& kept = got->history.undo[0].as<dm::entry::LayerRemoved>()->layer;
  ASSERT_TRUE(kept.adjustment);
  const dm::AdjustmentParams clamped{dm::MedianParams{2}};
  EXPECT_TRUE(kept.adjustment->params == clamped);
}

// Layers 1 to 6 live, 41 kept by the history. 4 has effects that generate 3;
// 5 is an adjustment layer; 6 is borne twice (once more by a kept layer).
TEST(ModelLoad, CloneLinksAreCheckedAgainstTheLoadedLayers) {
  using Link = CloneLayerLinkData;
  using Want = std::map<uint64_t, dm::CloneSource>;
  auto u32 = [](int32_t v) { return static_cast<uint32_t>(v); };
  struct Case {
    const char* name;
    std::vector<Link> links;
    Want want;
  };
  const Case cases[] = {
      {"the largest offsets", {{2, 1, u32(16384), u32(-16384)}}, {{2, {1, 16384, -16384}}}},
      {"an offset one past", {{2, 1, u32(16385), 0}}, {}},
      {"a negative offset one past", {{2, 1, 0, u32(-16385)}}, {}},
      {"two clones of one source",
       {{2, 1, 0, 0}, {41, 1, 5, 6}},
       {{2, {1, 0, 0}}, {41, {1, 5, 6}}}},
      {"two clones, one of them generated", {{2, 1, 0, 0}, {3, 1, 5, 6}}, {{2, {1, 0, 0}}}},
      {"a clone listed twice", {{2, 1, 0, 0}, {2, 4, 0, 0}}, {}},
      {"a chain", {{2, 1, 0, 0}, {1, 4, 0, 0}}, {}},
      {"its own source", {{2, 2, 0, 0}}, {}},
      {"a missing source", {{2, 99, 0, 0}}, {}},
      {"a missing clone", {{99, 1, 0, 0}}, {}},
      {"a clone kept by the history", {{41, 1, u32(-7), 8}}, {{41, {1, -7, 8}}}},
      {"a source kept by the history", {{2, 41, 0, 0}}, {{2, {41, 0, 0}}}},
      {"a generated effect layer as clone", {{3, 1, 0, 0}}, {}},
      {"a clone with effects", {{4, 1, 0, 0}}, {}},
      {"a source with effects", {{2, 4, 0, 0}}, {{2, {4, 0, 0}}}},
      {"an adjustment layer as clone", {{5, 1, 0, 0}}, {}},
      {"an adjustment layer as source", {{2, 5, 0, 0}}, {}},
      {"an id borne twice as clone", {{6, 1, 0, 0}}, {}},
      {"an id borne twice as source", {{2, 6, 0, 0}}, {}},
      {"no links", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<dm::Layer> layers;
    for (uint64_t id = 1; id <= 6; ++id) layers.push_back(dm::new_raster_layer(id, "L", kSlots, 2));
    layers[3].effects = std::make_unique<dm::LayerEffectState>();
    layers[3].effects->outputs = {3};
    layers[4].adjustment = std::make_unique<dm::AdjustmentState>(dm::AdjustmentState{
        dm::NotCompiled{}, dm::default_adjustment_params(dm::AdjustmentKind::Invert)});
    dm::EditHistory history;
    history.undo.emplace_back(dm::entry::LayerRemoved{dm::new_raster_layer(41, "K", kSlots, 2), 0});
    history.redo.emplace_back(dm::entry::LayerRemoved{dm::new_raster_layer(6, "K", kSlots, 2), 0});
    const LayerIdIndex index = index_layers_by_id(layers, history);

    validate_clone_links(layers, history, index, std::vector<Link>(c.links));
    Want got;
    for (const auto& l : layers) {
      if (l.clone_link) got.emplace(l.id, *l.clone_link);
    }
    for (auto* stack : {&history.undo, &history.redo}) {
      for (auto& e : *stack) {
        const auto& l = e.as<dm::entry::LayerRemoved>()->layer;
        if (l.clone_link) got.emplace(l.id, *l.clone_link);
      }
    }
    EXPECT_TRUE(got == c.want);
  }
}

// The stored list reaches the check through the load: a link to a layer that
// is not in the file is dropped and the layer opens as an ordinary one.
TEST(ModelLoad, StoredCloneLinksAreRestored) {
  DocFileV70 r = record({layer(1), layer(2), layer(3)});
  r.clone_layer_links = {{2, 1, 3, static_cast<uint32_t>(-4)}, {3, 9, 0, 0}};
  auto got = load(std::move(r));
  ASSERT_TRUE(got.ok()) << got.error().message;
  const auto& layers = got->document.layers;
  EXPECT_FALSE(layers[0].clone_link);
  EXPECT_EQ(layers[1].clone_link, (dm::CloneSource{1, 3, -4}));
  EXPECT_FALSE(layers[2].clone_link);
  EXPECT_TRUE(got->notices.empty());
}

// Saved selection channels, one list each: what is restored, what is left
// out, and the one notice naming the channels left out in stored order.
TEST(ModelLoad, SavedSelectionChannelsDecodeOrAreLeftOut) {
  const Bytes ones = dm::pack_bytes_rle(std::vector<uint8_t>(6, 1));  // a 3 x 2 plane
  struct Case {
    const char* name;
    std::vector<NamedBlobData> saved;
    std::vector<uint64_t> restored;
    std::string notice;  // empty: none
  };
  const std::string tail = ". The artwork is intact and the file is unchanged until you save.";
  const std::string lead = " saved selection channel(s) could not be restored and were left out: ";
  const Case cases[] = {
      {"well formed", {{3, "a", 3, 2, ones}, {9, "", 3, 2, {2, 7, 8, 9, 128, 4}}}, {3, 9}, ""},
      {"one value too few", {{1, "short", 3, 2, {4, 1, 1, 1, 1, 1}}}, {}, "1" + lead + "short" + tail},
      {"one value too many", {{1, "long", 3, 2, {6, 1, 1, 1, 1, 1, 1, 1}}}, {}, "1" + lead + "long" + tail},
      {"ends inside a literal", {{1, "lit", 3, 2, {5, 1, 1}}}, {}, "1" + lead + "lit" + tail},
      {"ends after a run's control", {{1, "run", 3, 2, {131}}}, {}, "1" + lead + "run" + tail},
      {"empty data for one pixel", {{1, "dot", 1, 1, {}}}, {}, "1" + lead + "dot" + tail},
      {"no pixels", {{1, "flat", 0, 5, {}}}, {}, "1" + lead + "flat" + tail},
      {"past the one-channel size", {{1, "big", 16385, 16384, {}}}, {}, "1" + lead + "big" + tail},
      {"an empty name takes its id", {{12, "", 1, 1, {}}}, {}, "1" + lead + "channel 12" + tail},
      {"three left out between good ones",
       {{1, "a", 1, 1, {}}, {2, "ok", 3, 2, ones}, {3, "b", 2, 2, ones}, {4, "c", 3, 3, ones}},
       {2},
       "3" + lead + "a, b, c" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> notices;
    auto got = decode_selection_channels(std::vector<NamedBlobData>(c.saved), notices);
    ASSERT_TRUE(got.ok()) << got.error().message;
    std::vector<uint64_t> ids;
    for (const dm::SelectionChannel& ch : *got) {
      ids.push_back(ch.id);
      EXPECT_EQ(ch.mask.size(), uint64_t{ch.width} * ch.height);
    }
    EXPECT_EQ(ids, c.restored);
    EXPECT_EQ(notices, c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
  }
  // The second channel above keeps its name empty and its exact plane.
  std::vector<std::string> notices;
  auto got = decode_selection_channels({{9, "", 3, 2, {2, 7, 8, 9, 128, 4}}}, notices);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ((*got)[0].name, "");
  EXPECT_EQ((*got)[0].mask, (std::vector<uint8_t>{7, 8, 9, 4, 4, 4}));

  // A repeated id fails the whole list, even when both would be left out.
  auto repeated = decode_selection_channels({{7, "a", 0, 0, {}}, {2, "b", 1, 1, {0, 1}}, {7, "c", 0, 0, {}}}, notices);
  ASSERT_FALSE(repeated.ok());
  EXPECT_EQ(repeated.error().message, "Selection channels contain a duplicate ID.");
}

TEST(ModelLoad, SelectionChannelCountAndSizeLimits) {
  // 1025 channels that would restore, after one that is left out for its
  // data: the left-out one does not count, the 1025th restorable one is left out.
  std::vector<NamedBlobData> saved;
  saved.push_back({1, "bad", 1, 1, {}});
  for (uint64_t i = 0; i < 1025; ++i) saved.push_back({100 + i, "c" + std::to_string(i), 1, 1, {0, 5}});
  std::vector<std::string> notices;
  auto got = decode_selection_channels(std::move(saved), notices);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->size(), 1024u);
  EXPECT_EQ(got->back().id, 100u + 1023);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("2 saved selection channel(s)"), std::string::npos);
  EXPECT_NE(notices[0].find(": bad, c1024."), std::string::npos);

  // The largest channel, 16384 x 16384, is restored.
  notices.clear();
  const Bytes runs = [] {
    Bytes b;
    for (uint64_t left = 268'435'456; left > 0;) {
      const uint64_t n = std::min<uint64_t>(left, 130);
      if (n < 3) {
        b.push_back(static_cast<uint8_t>(n - 1));
        b.insert(b.end(), n, uint8_t{9});
      } else {
        b.push_back(static_cast<uint8_t>(n + 125));
        b.push_back(9);
      }
      left -= n;
    }
    return b;
  }();
  auto largest = decode_selection_channels({{4, "all", 16384, 16384, runs}}, notices);
  ASSERT_TRUE(largest.ok());
  ASSERT_EQ(largest->size(), 1u);
  EXPECT_EQ((*largest)[0].mask.size(), 268'435'456u);
  EXPECT_TRUE(notices.empty());
}

// Cel keys, cels, key tracks and rulers keep only what names a layer borne
// exactly once; cel keys of an adjustment layer go as well, and with them
// the cels only they named.
TEST(ModelLoad, RecordsNamingUnaddressableLayersArePruned) {
  DocFile d;
  const LayerIdIndex index = {{1, 1}, {2, 2}, {3, 1}, {40, 1}};  // 40: kept by the history only
  d.exposures = {{1, 0, 10}, {2, 0, 20}, {3, 0, 30}, {40, 1, 40}, {5, 0, 10}, {3, 1, 31}};
  d.cels = {CelData{10, {}}, CelData{20, {}}, CelData{30, {}}, CelData{31, {}}, CelData{40, {}}, CelData{99, {}}};
  d.layer_key_tracks = {LayerKeyTrackData{1, {}, {}}, LayerKeyTrackData{2, {}, {}}, LayerKeyTrackData{kU64Max, {}, {}}};
  d.rulers = {RulerData{5}, RulerData{40}, RulerData{2}};
  prune_layer_references(d, index, {3});

  std::vector<std::pair<uint64_t, uint64_t>> keys;
  for (const ExposureData& e : d.exposures) keys.emplace_back(e.layer_id, e.cel_id);
  EXPECT_EQ(keys, (std::vector<std::pair<uint64_t, uint64_t>>{{1, 10}, {40, 40}}));
  std::vector<uint64_t> cels, tracks, rulers;
  for (const CelData& c : d.cels) cels.push_back(c.id);
  for (const LayerKeyTrackData& t : d.layer_key_tracks) tracks.push_back(t.layer_id);
  for (const RulerData& r : d.rulers) rulers.push_back(r.layer_id);
  EXPECT_EQ(cels, (std::vector<uint64_t>{10, 40}));
  EXPECT_EQ(tracks, (std::vector<uint64_t>{1}));
  EXPECT_EQ(rulers, (std::vector<uint64_t>{40}));
}

// Through the whole load: a damaged channel is left out with its notice and
// the document opens with the others; a key track of a missing layer takes
// no part in the next layer id; the history's largest id 2^64 - 2 gives the
// next id 2^64 - 1.
TEST(ModelLoad, ChannelsAndTheNextLayerIdAfterLoad) {
  DocFileV70 r = record({layer(1)});
  r.doc.named_blobs.push_back(NamedBlobData{5, "keep", 2, 1, {1, 0, 255}});
  r.doc.named_blobs.push_back(NamedBlobData{6, "torn", 2, 1, {2, 0, 255, 7}});
  r.doc.layer_key_tracks.push_back(LayerKeyTrackData{kU64Max, {}, {}});
  auto got = load(std::move(r));
  ASSERT_TRUE(got.ok()) << got.error().message;
  ASSERT_EQ(got->document.selection_channels.size(), 1u);
  EXPECT_EQ(got->document.selection_channels[0].name, "keep");
  EXPECT_GT(got->document.next_selection_channel_id, 5u);
  ASSERT_EQ(got->notices.size(), 1u);
  EXPECT_EQ(got->notices[0],
            "1 saved selection channel(s) could not be restored and were left out: torn. The artwork is intact "
            "and the file is unchanged until you save.");
  EXPECT_EQ(got->document.next_layer_id, 2u);

  DocFileV70 late = record({layer(1)});
  late.doc.history.undo_edits.push_back(TilesChanged{kU64Max - 1, {}});
  auto after = load(std::move(late));
  ASSERT_TRUE(after.ok()) << after.error().message;
  EXPECT_EQ(after->document.next_layer_id, kU64Max);
}

}  // namespace
}  // namespace tamsel::format
