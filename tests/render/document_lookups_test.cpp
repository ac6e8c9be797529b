#include "render/document_lookups.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "render/colorize_dependents.h"

namespace tamsel::render {
namespace {

namespace hist = document::entry;

document::Layer lookup_layer(std::uint64_t id) {
  document::Layer l;
  l.id = id;
  return l;
}

document::Layer lookup_clone_layer(std::uint64_t id, std::uint64_t source) {
  document::Layer l = lookup_layer(id);
  l.clone_link = document::CloneSource{source, 0, 0};
  return l;
}

document::Layer lookup_colorize_layer(std::uint64_t id, std::uint64_t line_art) {
  document::Layer l = lookup_layer(id);
  l.colorize = std::make_unique<document::ColorizeSettings>();
  l.colorize->source_layer_id = line_art;
  return l;
}

document::HistoryEntry lookup_tile_entry(std::uint64_t layer_id, std::vector<std::uint64_t> slots) {
  hist::LayerTiles t;
  t.layer_id = layer_id;
  for (const auto s : slots) t.tiles.push_back({s, {}});
  return document::HistoryEntry(std::move(t));
}

// Layers and entries are move-only: lists of them are built by moving.
template <class T, class... A>
std::vector<T> lookup_moved_list(A... members) {
  std::vector<T> out;
  (out.push_back(std::move(members)), ...);
  return out;
}

template <class... E>
document::HistoryEntry lookup_group(E... members) {
  return document::HistoryEntry(hist::Group{lookup_moved_list<document::HistoryEntry>(std::move(members)...)});
}

// ---- Vector pick over a fake vector area: each node's flags, box and hit
// answer by id; leaves are the direct children, world transform as given.

struct FakePickNode {
  VectorNodeFlags flags;
  std::optional<ObjectBounds> box;
  bool hits = true;
};

class FakeVectorPick final : public VectorPickServices {
 public:
  std::map<std::uint64_t, FakePickNode> nodes;
  std::vector<std::uint64_t> hit_tests;
  document::Affine2D last_start;

  VectorNodeFlags node_flags(const document::VectorNode& n) const override { return nodes.at(n.id).flags; }
  std::vector<VectorPickLeaf> editable_node_leaves(std::span<const document::VectorNodeRef> list,
                                                   const document::Affine2D& start) const override {
    const_cast<FakeVectorPick*>(this)->last_start = start;
    std::vector<VectorPickLeaf> leaves;
    for (const auto& n : list) {
      const FakePickNode& f = nodes.at(n->id);
      if (!f.flags.hidden && !f.flags.locked) leaves.push_back({n.get(), start});
    }
    return leaves;
  }
  std::optional<ObjectBounds> cached_object_bounds(const document::VectorNode& n, const document::Affine2D&) override {
    return nodes.at(n.id).box;
  }
  bool hit_test_vector_object(const document::VectorNode& n, const document::Affine2D&, std::array<float, 2>,
                              float) override {
    hit_tests.push_back(n.id);
    return nodes.at(n.id).hits;
  }
};

document::VectorNodeRef pick_node(std::uint64_t id, std::vector<document::VectorNodeRef> children = {},
                                  std::optional<document::Affine2D> transform = std::nullopt) {
  auto n = std::make_shared<document::VectorNode>();
  n->id = id;
  n->children = std::move(children);
  n->transform = transform;
  return n;
}

document::Layer pick_vector_layer(std::uint64_t id, std::vector<document::VectorNodeRef> roots) {
  document::Layer l = lookup_layer(id);
  l.vector_content = document::VectorContent{std::move(roots), 0, false};
  return l;
}

struct VectorPickFixture {
  document::Document doc;
  FakeVectorPick vector;
  VectorPickFixture() {
    const ObjectBounds box{0, 0, 10, 10};
    // Layer 0: objects 1 and 2 stacked over the same box (2 drawn later).
    doc.layers.push_back(pick_vector_layer(100, {pick_node(1), pick_node(2)}));
    // Layer 1: group 10 (moved by 5) holding objects 11 and 12.
    doc.layers.push_back(pick_vector_layer(
        101, {pick_node(10, {pick_node(11), pick_node(12)}, document::Affine2D{1, 0, 0, 1, 5, 0}), pick_node(13)}));
    for (std::uint64_t id : {1, 2, 11, 12, 13}) vector.nodes[id] = {{}, box, true};
    vector.nodes[10] = {{true, false, false}, std::nullopt, false};
    doc.active_layer = 1;
  }
  std::optional<PickedObject> pick(std::span<const std::uint64_t> path = {},
                                   std::span<const std::uint64_t> excluded = {}, std::array<float, 2> at = {5, 5}) {
    return pick_vector_object_at({doc, path, excluded}, vector, at, 2.0f, 4.0f);
  }
};

TEST(VectorPick, TopmostLayerAndTopmostObjectWin) {
  VectorPickFixture f;
  // Layer 1's top leaf is 13 (the group is skipped as a leaf).
  EXPECT_EQ(f.pick(), (PickedObject{1, 13}));
  f.doc.layers[1].locked = true;
  EXPECT_EQ(f.pick(), (PickedObject{0, 2}));
  f.doc.layers[0].visible = false;
  EXPECT_EQ(f.pick(), std::nullopt);
  f.doc.layers[0].visible = true;
  const std::uint64_t excluded[] = {2};
  EXPECT_EQ(f.pick({}, excluded), (PickedObject{0, 1}));
}

TEST(VectorPick, PointOnTheWidenedBoxEdgeGoesToTheHitTest) {
  VectorPickFixture f;
  f.doc.layers[1].locked = true;
  EXPECT_EQ(f.pick({}, {}, {12.0f, -2.0f}), (PickedObject{0, 2}));  // the box widened by the margin 2
  f.vector.hit_tests.clear();
  EXPECT_EQ(f.pick({}, {}, {12.01f, 5.0f}), std::nullopt);
  EXPECT_TRUE(f.vector.hit_tests.empty()) << "outside every box nothing is hit-tested";
  f.vector.nodes[2].hits = false;
  EXPECT_EQ(f.pick(), (PickedObject{0, 1}));
}

TEST(VectorPick, IsolatedGroupSearchesOnlyItsChildrenInTheActiveLayer) {
  VectorPickFixture f;
  const std::uint64_t path[] = {10};
  EXPECT_EQ(f.pick(path), (PickedObject{1, 12}));
  EXPECT_EQ(f.vector.last_start, (document::Affine2D{1, 0, 0, 1, 5, 0}));
  // A group hidden since it was isolated: nothing at all can be picked, not
  // even on the layer below.
  f.vector.nodes[10].flags.hidden = true;
  EXPECT_EQ(f.pick(path), std::nullopt);
  // A path through a non-group or a missing id fails the same way.
  const std::uint64_t through_object[] = {13};
  const std::uint64_t missing[] = {99};
  f.vector.nodes[10].flags.hidden = false;
  EXPECT_EQ(f.pick(through_object), std::nullopt);
  EXPECT_EQ(f.pick(missing), std::nullopt);
}

TEST(CloneRefreshes, CollectedPerCloneAndMerged) {
  const auto layers = lookup_moved_list<document::Layer>(lookup_layer(1), lookup_clone_layer(2, 1), lookup_layer(3),
                                                         lookup_clone_layer(4, 1), lookup_clone_layer(5, 3));
  EXPECT_EQ(clone_layers_of_source(layers, 1), (std::vector<std::uint64_t>{2, 4}));
  EXPECT_TRUE(clone_layers_of_source(layers, 9).empty());

  using Tiles = std::vector<std::uint64_t>;
  {
    std::vector<CloneRefresh> out;
    collect_clone_refreshes(lookup_group(lookup_tile_entry(1, {1, 2}), lookup_tile_entry(1, {2, 3})), layers, out);
    EXPECT_EQ(out, (std::vector<CloneRefresh>{{2, Tiles{1, 2, 2, 3}}, {4, Tiles{1, 2, 2, 3}}}));
  }
  {
    // A whole-layer entry of a clone and a tile entry reaching the same clone: all.
    std::vector<CloneRefresh> out;
    collect_clone_refreshes(lookup_group(document::HistoryEntry(hist::LayerRemoved{lookup_clone_layer(5, 3), 4}),
                                         lookup_group(lookup_tile_entry(3, {7}))),
                            layers, out);
    EXPECT_EQ(out, (std::vector<CloneRefresh>{{5, AllTiles{}}}));
  }
  {
    std::vector<CloneRefresh> out{{4, Tiles{9}}};
    collect_clone_refreshes(document::HistoryEntry(hist::CloneLink{4, document::CloneSource{1, 0, 0}}), layers, out);
    collect_clone_refreshes(document::HistoryEntry(hist::CloneLink{2, std::nullopt}), layers, out);
    collect_clone_refreshes(document::HistoryEntry(hist::LayerRemoved{lookup_layer(3), 0}), layers, out);
    EXPECT_EQ(out, (std::vector<CloneRefresh>{{4, AllTiles{}}}));
  }
}

TEST(TileVisiblePixels, EdgeTilesCoverOnlyTheImage) {
  // 300 x 300, two tiles per row: tile 1 is columns 256..299 of rows 0..255,
  // tile 3 columns 256..299 of rows 256..299.
  std::vector<std::uint8_t> rgba(300 * 300 * 4, 0);
  const auto alpha_at = [&](std::size_t x, std::size_t y) -> std::uint8_t& { return rgba[(y * 300 + x) * 4 + 3]; };
  for (std::uint64_t t = 0; t < 4; ++t) EXPECT_FALSE(tile_has_visible_pixels(rgba, t, 300, 300, 2));
  alpha_at(299, 255) = 1;  // alpha 1 counts
  EXPECT_TRUE(tile_has_visible_pixels(rgba, 1, 300, 300, 2));
  EXPECT_FALSE(tile_has_visible_pixels(rgba, 3, 300, 300, 2));
  EXPECT_FALSE(tile_has_visible_pixels(rgba, 0, 300, 300, 2));
  alpha_at(256, 256) = 255;
  EXPECT_TRUE(tile_has_visible_pixels(rgba, 3, 300, 300, 2));
  EXPECT_FALSE(tile_has_visible_pixels(rgba, 5, 300, 300, 2)) << "below the image";
  // A colour without alpha is not visible.
  rgba[0] = rgba[1] = rgba[2] = 255;
  EXPECT_FALSE(tile_has_visible_pixels(rgba, 0, 300, 300, 2));
}

TEST(TileVisiblePixelsDeathTest, ZeroTilesPerRowOrShortImageIsABrokenInvariant) {
  const std::vector<std::uint8_t> rgba(10 * 10 * 4, 0);
  EXPECT_EXIT(tile_has_visible_pixels(rgba, 0, 10, 10, 0), ::testing::ExitedWithCode(101), "tiles per row");
  EXPECT_EXIT(tile_has_visible_pixels(rgba, 0, 10, 11, 1), ::testing::ExitedWithCode(101), "too short");
}

TEST(TextLayerName, FirstLineTrimmedAndCutAt20Characters) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"Hello\r\nWorld\nmore", "Hello"},
      {"   ", "Text"},
      {"", "Text"},
      {"\n second line", "Text"},
      {"\u3000 padded \t", "padded"},
      {"abcdefghijklmnopqrstu", "abcdefghijklmnopqrst\u2026"},
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9\u00e9\u00e9",
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9\u00e9\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_layer_name_from_text(c.text), c.name) << c.text;
}

TEST(ColorizeDependents, LayersReadingTheLineArtInLayerOrder) {
  const auto layers = lookup_moved_list<document::Layer>(lookup_layer(1), lookup_colorize_layer(2, 1), lookup_layer(3),
                                                         lookup_colorize_layer(4, 1));
  EXPECT_EQ(colorize_layers_referencing(layers, 1), (std::vector<std::uint64_t>{2, 4}));
  EXPECT_TRUE(colorize_layers_referencing(layers, 3).empty());

  std::vector<std::uint64_t> ids;
  colorize_layers_affected_by_entry(
      lookup_group(lookup_tile_entry(1, {0}), lookup_tile_entry(1, {5}), lookup_tile_entry(3, {1})), layers, ids);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{2, 4}));

  // A restored record with Colorize settings, a hints change, nesting; a
  // record without settings and other kinds add nothing.
  ids = {4};
  colorize_layers_affected_by_entry(
      lookup_group(document::HistoryEntry(hist::LayerRemoved{lookup_colorize_layer(7, 3), 0}),
                   lookup_group(document::HistoryEntry(hist::ColorizeHints{9, nullptr})),
                   document::HistoryEntry(hist::LayerRemoved{lookup_layer(8), 0}),
                   document::HistoryEntry(hist::CloneLink{4, std::nullopt})),
      layers, ids);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{4, 7, 9}));
}

}  // namespace
}  // namespace tamsel::render
