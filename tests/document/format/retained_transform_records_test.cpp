// Retained transforms read back onto their layers: what is attached, what is
// dropped silently, and the budget's exact edge.
#include "document/format/retained_transform_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "document/format/model_decoder.h"
#include "document/retained_transform.h"
#include "document/tile.h"

namespace tamsel::format {
namespace {

namespace dm = tamsel::document;

// A 1000 x 600 canvas: 4 x 3 = 12 tile slots.
constexpr uint32_t kRetainedCanvasW = 1000, kRetainedCanvasH = 600;

Bytes raw_image(uint32_t w, uint32_t h) {
  Bytes b(1 + std::size_t{w} * h * 4, 7);
  b[0] = 0;
  return b;
}

Bytes run_image(uint32_t pixels, uint32_t rgba) {
  Bytes b{1};
  b.resize(9);
  std::memcpy(b.data() + 1, &pixels, 4);
  std::memcpy(b.data() + 5, &rgba, 4);
  return b;
}

RetainedTransformData affine_record(uint64_t layer_id) {
  RetainedTransformData r;
  r.layer_id = layer_id;
  r.source_rect = {10, 20, 4, 3};
  r.source_pixels = raw_image(4, 3);
  r.replaced_tiles = {{0, std::nullopt}, {1, dm::pack_tile_rle(std::vector<uint8_t>(dm::kTileBytes, 9))}};
  r.result_fingerprint = 77;
  RetainedAffine a;
  a.bounds = {10, 20, 13, 22};
  a.scale = {2.0f, 0.5f};
  a.mode = 3;
  r.params = a;
  return r;
}

struct RetainedWorld {
  std::vector<dm::Layer> layers;
  dm::EditHistory history;
  RetainedWorld() {
    for (uint64_t id = 1; id <= 4; ++id) layers.push_back(dm::new_raster_layer(id, "L", 12, 4));
    layers[2].adjustment = std::make_unique<dm::AdjustmentState>(
        dm::AdjustmentState{dm::NotCompiled{}, dm::default_adjustment_params(dm::AdjustmentKind::Invert)});
    layers[3].effects = std::make_unique<dm::LayerEffectState>();
    history.undo.emplace_back(dm::entry::LayerRemoved{dm::new_raster_layer(41, "K", 12, 4), 0});
  }
  void restore(std::vector<RetainedTransformData> records) {
    restore_retained_transforms(layers, history, index_layers_by_id(layers, history), kRetainedCanvasW,
                                kRetainedCanvasH, std::move(records));
  }
  const dm::Layer& kept() { return history.undo[0].as<dm::entry::LayerRemoved>()->layer; }
};

TEST(RetainedTransformRestore, AValidRecordIsAttachedWithItsValues) {
  RetainedWorld w;
  w.restore({affine_record(1)});
  ASSERT_TRUE(w.layers[0].retained_transform);
  const dm::RetainedTransform& t = *w.layers[0].retained_transform;
  EXPECT_EQ(t.source_rect, (std::array<uint32_t, 4>{10, 20, 4, 3}));
  EXPECT_EQ(t.fingerprint, 77u);
  ASSERT_EQ(t.original_tiles.size(), 2u);
  EXPECT_FALSE(t.original_tiles[0].second);
  const auto& affine = std::get<dm::RetainedAffineParams>(t.params);
  EXPECT_EQ(affine.scale, (std::array<float, 2>{2.0f, 0.5f}));
  EXPECT_FALSE(affine.corners);
  EXPECT_EQ(dm::unpack_packed_image(t.source_pixels, 4, 3), std::vector<uint8_t>(48, 7));
}

TEST(RetainedTransformRestore, RecordsThatFailACheckAreDroppedAlone) {
  using Edit = std::function<void(std::vector<RetainedTransformData>&)>;
  struct Case {
    const char* name;
    Edit edit;
    std::vector<uint64_t> with_record;  // live layer ids (41: the one the history keeps)
  };
  const Case cases[] = {
      {"valid", [](auto&) {}, {1}},
      {"two records of one layer", [](auto& rs) { rs.push_back(affine_record(1)); }, {}},
      {"beside another layer's valid record", [](auto& rs) { rs.push_back(affine_record(2)); }, {1, 2}},
      {"a layer the history keeps", [](auto& rs) { rs[0].layer_id = 41; }, {41}},
      {"a missing layer", [](auto& rs) { rs[0].layer_id = 99; }, {}},
      {"an adjustment layer", [](auto& rs) { rs[0].layer_id = 3; }, {}},
      {"a layer with effects", [](auto& rs) { rs[0].layer_id = 4; }, {}},
      {"mode 4", [](auto& rs) { std::get<RetainedAffine>(rs[0].params).mode = 4; }, {}},
      {"source one pixel short", [](auto& rs) { rs[0].source_pixels.pop_back(); }, {}},
      {"source in runs", [](auto& rs) { rs[0].source_pixels = run_image(12, 0x01020304); }, {1}},
      {"source runs one pixel long", [](auto& rs) { rs[0].source_pixels = run_image(13, 1); }, {}},
      {"a zero run", [](auto& rs) { rs[0].source_pixels = run_image(0, 1); }, {}},
      {"empty source", [](auto& rs) { rs[0].source_pixels.clear(); }, {}},
      {"a damaged tile", [](auto& rs) { rs[0].replaced_tiles[1].second->pop_back(); }, {}},
      {"a tile slot past the canvas", [](auto& rs) { rs[0].replaced_tiles[0].first = 12; }, {}},
      {"the last tile slot", [](auto& rs) { rs[0].replaced_tiles[0].first = 11; }, {1}},
      {"a slot listed twice", [](auto& rs) { rs[0].replaced_tiles[1].first = 0; }, {}},
      {"content bounds past the canvas",
       [](auto& rs) { std::get<RetainedAffine>(rs[0].params).bounds = {0, 0, 1000, 10}; }, {}},
      {"a scale too small", [](auto& rs) { std::get<RetainedAffine>(rs[0].params).scale.first = 1e-4f; }, {}},
      {"a source outside the canvas", [](auto& rs) { rs[0].source_rect = {998, 0, 4, 3}; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RetainedWorld w;
    std::vector<RetainedTransformData> records{affine_record(1)};
    c.edit(records);
    w.restore(std::move(records));
    std::vector<uint64_t> got;
    for (const auto& l : w.layers) {
      if (l.retained_transform) got.push_back(l.id);
    }
    if (w.kept().retained_transform) got.push_back(41);
    EXPECT_EQ(got, c.with_record);
  }
}

// The budget counts the source image and present tiles unpacked and 8 bytes
// per warp point: a 64 x 64 warp over an 8192 x 8191 source is exactly
// 256 MiB and is kept; one present tile more is over and is dropped.
TEST(RetainedTransformRestore, TheBudgetHoldsAtItsEdge) {
  for (bool over : {false, true}) {
    SCOPED_TRACE(over);
    std::vector<dm::Layer> layers;
    layers.push_back(dm::new_raster_layer(1, "L", 4096, 64));
    dm::EditHistory history;
    RetainedTransformData r;
    r.layer_id = 1;
    r.source_rect = {0, 0, 8192, 8191};
    r.source_pixels = run_image(8192 * 8191, 5);
    r.replaced_tiles = {{0, std::nullopt}};
    if (over) r.replaced_tiles.emplace_back(1, dm::pack_tile_rle(std::vector<uint8_t>(dm::kTileBytes, 1)));
    RetainedWarp warp;
    warp.bounds = {0, 0, 100, 100};
    warp.columns = warp.rows = 64;
    warp.points.assign(4096, {1.0f, 1.0f});
    r.params = warp;
    std::vector<RetainedTransformData> records;
    records.push_back(std::move(r));
    restore_retained_transforms(layers, history, index_layers_by_id(layers, history), 16384, 16384,
                                std::move(records));
    EXPECT_EQ(layers[0].retained_transform == nullptr, over);
  }
}

TEST(RetainedTransformFit, WarpAndAffineLimits) {
  dm::RetainedTransform base;
  base.source_rect = {0, 0, 10, 10};
  base.original_tiles = {{0, std::nullopt}};
  dm::RetainedWarpParams warp;
  warp.bounds = {0, 0, 10, 10};
  warp.columns = 2;
  warp.rows = 3;
  warp.points.assign(6, {0.0f, 0.0f});
  const float c = 1000.0f * 4 + 65536;  // the coordinate bound on a 1000 x 600 canvas
  using Edit = std::function<void(dm::RetainedTransform&)>;
  struct Case {
    const char* name;
    Edit edit;
    bool fits;
  };
  auto warp_of = [](dm::RetainedTransform& t) -> dm::RetainedWarpParams& {
    return std::get<dm::RetainedWarpParams>(t.params);
  };
  const Case cases[] = {
      {"as made", [](auto&) {}, true},
      {"a point at the bound", [&](auto& t) { warp_of(t).points[0] = {c, -c}; }, true},
      {"a point past it", [&](auto& t) { warp_of(t).points[0] = {c * 1.01f, 0}; }, false},
      {"a NaN point", [&](auto& t) { warp_of(t).points[5][1] = NAN; }, false},
      {"bounds upside down", [&](auto& t) { warp_of(t).bounds = {0, 10, 10, 0}; }, false},
      {"one column", [&](auto& t) { warp_of(t).columns = 1; }, false},
      {"65 rows", [&](auto& t) { warp_of(t).rows = 65; }, false},
      {"a point missing", [&](auto& t) { warp_of(t).points.pop_back(); }, false},
      {"no original tiles", [](auto& t) { t.original_tiles.clear(); }, false},
      {"an empty source", [](auto& t) { t.source_rect = {0, 0, 0, 10}; }, false},
      {"a source overflowing", [](auto& t) { t.source_rect = {UINT32_MAX, 0, 2, 2}; }, false},
      {"a rotation of infinity",
       [](auto& t) {
         dm::RetainedAffineParams a;
         a.content_bounds = {0, 0, 999, 599};
         a.rotation = INFINITY;
         t.params = a;
       },
       false},
      {"a mirrored affine transform",
       [](auto& t) {
         dm::RetainedAffineParams a;
         a.content_bounds = {0, 0, 999, 599};
         a.scale = {-1.0f, -1024.0f};
         t.params = a;
       },
       true},
      {"a mirrored scale past 1024",
       [](auto& t) {
         dm::RetainedAffineParams a;
         a.content_bounds = {0, 0, 999, 599};
         a.scale = {-1025.0f, 1.0f};
         t.params = a;
       },
       false},
      {"a quad with corners in bounds",
       [&](auto& t) {
         dm::RetainedAffineParams a;
         a.content_bounds = {0, 0, 999, 599};
         a.scale = {1.0f / 1024.0f, 1024.0f};
         a.corners = std::array<std::array<float, 2>, 4>{{{0, 0}, {c, 0}, {c, c}, {0, c}}};
         t.params = a;
       },
       true},
  };
  for (const Case& k : cases) {
    dm::RetainedTransform t = base;
    t.params = warp;
    k.edit(t);
    EXPECT_EQ(dm::retained_transform_fits_canvas(t, 1000, 600, dm::canvas_tile_count(1000, 600)), k.fits) << k.name;
  }
  EXPECT_EQ(dm::canvas_tile_count(1000, 600), 12u);
  EXPECT_EQ(dm::canvas_tile_count(0, 600), 0u);
  EXPECT_EQ(dm::canvas_tile_count(UINT32_MAX, UINT32_MAX), UINT32_MAX);
}

// The stored list reaches its layer through the document load.
TEST(RetainedTransformRestore, TheLoadAttachesStoredRecords) {
  DocFileV70 r;
  r.doc.width = kRetainedCanvasW;
  r.doc.height = kRetainedCanvasH;
  r.doc.dpi = 72;
  for (uint64_t id : {1, 2}) {
    LayerData l;
    l.id = id;
    l.name = "L";
    l.tiles.assign(12, std::nullopt);
    r.doc.layers.push_back(std::move(l));
  }
  r.retained_transforms = {affine_record(2)};
  dm::CpuTileDevice tiles;
  auto got = decode_document_model(tiles, std::move(r), kCurrentFormatVersion);
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_FALSE(got->document.layers[0].retained_transform);
  EXPECT_TRUE(got->document.layers[1].retained_transform);
}

// What the writer stores the reader attaches again, a mirrored scale included.
TEST(RetainedTransformRestore, AWrittenRecordReadsBackEqual) {
  for (bool warp : {false, true}) {
    SCOPED_TRACE(warp);
    dm::RetainedTransform t;
    t.source_rect = {10, 20, 4, 3};
    t.source_pixels = raw_image(4, 3);
    t.original_tiles = {{0, std::nullopt}, {5, dm::pack_tile_rle(std::vector<uint8_t>(dm::kTileBytes, 9))}};
    t.fingerprint = 123;
    if (warp) {
      dm::RetainedWarpParams w;
      w.bounds = {10, 20, 14, 23};
      w.columns = 2;
      w.rows = 2;
      w.points = {{10, 20}, {14, 20}, {10, 23}, {15, 24}};
      t.params = w;
    } else {
      dm::RetainedAffineParams a;
      a.content_bounds = {10, 20, 13, 22};
      a.pivot = {12, 21};
      a.offset = {3, -4};
      a.scale = {-1.5f, 2.0f};
      a.rotation = 0.25f;
      a.mode = 2;
      a.corners = std::array<std::array<float, 2>, 4>{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
      t.params = a;
    }
    auto row = retained_record_from_transform(2, t);
    ASSERT_TRUE(row);
    RetainedWorld world;
    world.restore({std::move(*row)});
    ASSERT_TRUE(world.layers[1].retained_transform);
    EXPECT_EQ(*world.layers[1].retained_transform, t);
  }
  dm::RetainedTransform far;
  far.original_tiles = {{uint64_t{UINT32_MAX} + 1, std::nullopt}};
  EXPECT_FALSE(retained_record_from_transform(1, far));
}

}  // namespace
}  // namespace tamsel::format
