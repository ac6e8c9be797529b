// The advanced metadata gate and the artboard and export-set rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/format/advanced_metadata.h"

namespace tamsel::format {
namespace {

const std::string kIdentity = "Invalid artboard or export-set identity/name.";
const std::string kRect =
    "Artboards must have positive dimensions and fit inside the document canvas. For more space, enlarge the canvas "
    "with Canvas Size in the command palette.";
const std::string kCounts = "A document supports at most 256 artboards and 256 export sets.";
const std::string kActive = "The active artboard no longer exists.";
const std::string kScale = "Export scale must be between 0.1 and 8.";
const std::string kObjects = "An object export set needs 1 to 4096 unique object IDs.";

std::string outcome(const Status& s) { return s ? "ok" : s.error().message; }

Deliverables with_next_id(uint64_t next_id) {
  Deliverables d;
  d.next_id = next_id;
  return d;
}

ExportSet export_set(uint64_t id, float scale, ExportSetScope scope = {}) {
  ExportSet s;
  s.id = id;
  s.name = "Set";
  s.scale = scale;
  s.scope = std::move(scope);
  return s;
}

std::vector<uint64_t> ids_from_one(std::size_t n) {
  std::vector<uint64_t> ids(n);
  for (std::size_t i = 0; i < n; ++i) ids[i] = i + 1;
  return ids;
}

TEST(AdvancedMetadata, SizeCountsEveryFieldAsTheRecordEncoderWritesIt) {
  AdvancedData empty;
  EXPECT_EQ(advanced_metadata_encoded_size(empty), 34u);
  EXPECT_EQ(encoded_size(empty), 34u);

  AdvancedData rich;
  rich.deliverables = with_next_id(100);
  rich.deliverables.artboards = {{1, "Cover é", {0, 0, 10, 10}}, {2, "", {}}};
  rich.deliverables.sets = {export_set(3, 1), export_set(4, 2, uint64_t{1}), export_set(5, 1, ids_from_one(7))};
  rich.deliverables.active = 1;
  MeshParams mesh;
  mesh.points.resize(5);
  EffectsParams effects;
  effects.rows.resize(3);
  BlendParams blend;
  blend.end.resize(2);
  blend.end[1].anchors.resize(4);
  rich.objects = {{10, mesh}, {11, effects}, {12, blend}, {13, EnvelopeParams{}}, {14, FourCornerParams{}}};
  EXPECT_EQ(advanced_metadata_encoded_size(rich), encoded_size(rich));
}

TEST(AdvancedMetadata, ObjectCountAndEncodedSizeAreBoundedAtTheirLimits) {
  AdvancedData d;
  d.objects.resize(4096, {1, FourCornerParams{}});
  EXPECT_EQ(outcome(check_advanced_metadata_size(d)), "ok");
  d.objects.emplace_back(1, FourCornerParams{});
  EXPECT_EQ(outcome(check_advanced_metadata_size(d)), kAdvancedMetadataTooLarge);

  // 88 bytes of frame, the artboard's name and 12 bytes per mesh point: the
  // name length tunes the total to the byte.
  AdvancedData big;
  big.deliverables = with_next_id(2);
  MeshParams mesh;
  mesh.points.resize(2'796'190);
  big.objects.emplace_back(7, std::move(mesh));
  big.deliverables.artboards.push_back({1, std::string(64, 'a'), {0, 0, 1, 1}});
  ASSERT_EQ(advanced_metadata_encoded_size(big), kMaxAdvancedMetadataBytes);
  EXPECT_EQ(outcome(check_advanced_metadata_size(big)), "ok");
  big.deliverables.artboards[0].name += 'a';
  EXPECT_EQ(outcome(check_advanced_metadata_size(big)), kAdvancedMetadataTooLarge);
}

TEST(AdvancedMetadata, TheGateHasNoCanvasBoundButKeepsTheOtherRules) {
  AdvancedData d;
  d.deliverables = with_next_id(2);
  d.deliverables.artboards.push_back({1, "Far away", {1e9f, 1e9f, 2e9f, 2e9f}});
  EXPECT_EQ(outcome(check_advanced_metadata_size(d)), "ok");
  EXPECT_EQ(outcome(validate_artboards_and_export_sets(d.deliverables, 2048, 2048)), kRect);

  d.deliverables.active = 5;
  EXPECT_EQ(outcome(check_advanced_metadata_size(d)), kActive);
}

TEST(AdvancedMetadata, ArtboardAndExportSetRulesInTheirOrder) {
  struct Case {
    const char* what;
    Deliverables d;
    std::string want;
  };
  auto board = [](uint64_t id, std::string name, std::array<float, 4> rect) {
    return Artboard{id, std::move(name), rect};
  };
  auto boards = [&](std::size_t n) {
    Deliverables d = with_next_id(1000);
    for (std::size_t i = 0; i < n; ++i) d.artboards.push_back(board(i + 1, "A", {0, 0, 1, 1}));
    return d;
  };
  auto sets = [&](std::size_t n) {
    Deliverables d = with_next_id(1000);
    for (std::size_t i = 0; i < n; ++i) d.sets.push_back(export_set(i + 1, 1));
    return d;
  };
  auto one = [&](Artboard a) {
    Deliverables d = with_next_id(10);
    d.artboards.push_back(std::move(a));
    return d;
  };
  auto one_set = [&](ExportSet s) {
    Deliverables d = with_next_id(10000);
    d.sets.push_back(std::move(s));
    return d;
  };
  Deliverables shared_id = with_next_id(10);
  shared_id.artboards.push_back(board(5, "A", {0, 0, 1, 1}));
  shared_id.sets.push_back(export_set(5, 1));
  Deliverables name_and_scale = with_next_id(10);
  name_and_scale.sets.push_back(export_set(1, 99));
  name_and_scale.sets.push_back(export_set(2, 1));
  name_and_scale.sets[1].name = " ";
  Deliverables each_256 = boards(256);
  for (ExportSet s : sets(256).sets) {
    s.id += 256;
    each_256.sets.push_back(s);
  }
  std::string two_byte_chars;
  for (int i = 0; i < 128; ++i) two_byte_chars += "\xc3\xa9";
  Deliverables active_gone = one(board(1, "A", {0, 0, 1, 1}));
  active_gone.active = 2;
  Deliverables both_counts = boards(257);
  both_counts.artboards[0].id = 0;  // the count is checked first

  const Case cases[] = {
      {"256 of each", each_256, "ok"},
      {"257 artboards", both_counts, kCounts},
      {"257 export sets", sets(257), kCounts},
      {"one id for an artboard and a set", shared_id, kIdentity},
      {"id equal to the next id", one(board(10, "A", {0, 0, 1, 1})), kIdentity},
      {"id below the next id", one(board(9, "A", {0, 0, 1, 1})), "ok"},
      {"id 0", one(board(0, "A", {0, 0, 1, 1})), kIdentity},
      {"a name of three spaces", one(board(1, "   ", {0, 0, 1, 1})), kIdentity},
      {"a name of only no-break spaces", one(board(1, "\u00a0\u3000", {0, 0, 1, 1})), kIdentity},
      {"a name of 256 bytes", one(board(1, std::string(256, 'a'), {0, 0, 1, 1})), "ok"},
      {"256 bytes in 128 characters", one(board(1, two_byte_chars, {0, 0, 1, 1})), "ok"},
      {"a name of 257 bytes", one(board(1, std::string(257, 'a'), {0, 0, 1, 1})), kIdentity},
      {"one pixel at the origin", one(board(1, "A", {0, 0, 1, 1})), "ok"},
      {"right edge on the canvas edge", one(board(1, "A", {10, 10, 100, 20})), "ok"},
      {"half a pixel wide", one(board(1, "A", {0, 0, 0.5f, 1})), kRect},
      {"beyond the canvas", one(board(1, "A", {0, 0, 100.5f, 1})), kRect},
      {"negative origin", one(board(1, "A", {-1, 0, 1, 1})), kRect},
      {"not finite", one(board(1, "A", {0, 0, NAN, 1})), kRect},
      {"active artboard gone", active_gone, kActive},
      {"scale 8", one_set(export_set(1, 8)), "ok"},
      {"scale 0.1", one_set(export_set(1, 0.1f)), "ok"},
      {"scale 8.001", one_set(export_set(1, 8.001f)), kScale},
      {"scale 0.09", one_set(export_set(1, 0.09f)), kScale},
      {"scale NaN", one_set(export_set(1, NAN)), kScale},
      {"4096 objects", one_set(export_set(1, 1, ids_from_one(4096))), "ok"},
      {"4097 objects", one_set(export_set(1, 1, ids_from_one(4097))), kObjects},
      {"no object", one_set(export_set(1, 1, std::vector<uint64_t>{})), kObjects},
      {"object id 0", one_set(export_set(1, 1, std::vector<uint64_t>{3, 0})), kObjects},
      {"object id twice", one_set(export_set(1, 1, std::vector<uint64_t>{3, 4, 3})), kObjects},
      {"an artboard scope is not looked up", one_set(export_set(1, 1, uint64_t{77})), "ok"},
      {"names before scales", name_and_scale, kIdentity},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(validate_artboards_and_export_sets(c.d, 100, 100)), c.want) << c.what;
}

}  // namespace
}  // namespace tamsel::format
