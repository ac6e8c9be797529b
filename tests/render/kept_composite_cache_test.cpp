// Where the dirty render may lay the top of the stack over the rest as one
// kept composite: only where every entry there draws with Normal, whatever
// lies below it (the GPU tests in dirty_canvas_render_test.cpp check the
// pixels).

#include "render/kept_composite_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace tamsel::render {
namespace {

struct KeptTopLayer {
  document::BlendMode mode = document::BlendMode::normal;
  std::uint64_t folder = 0;  // 0: at the top level
  bool visible = true;
  bool clipped = false;
  bool adjustment = false;
};

struct KeptTopFolder {
  std::uint64_t id = 0;
  document::BlendMode mode = document::BlendMode::normal;
  float opacity = 1.0f;
  bool visible = true;
};

document::Document top_stack_document(const std::vector<KeptTopLayer>& layers, const std::vector<KeptTopFolder>& folders,
                                      std::size_t active) {
  document::Document doc;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    document::Layer layer;
    layer.id = i + 1;
    layer.blend_mode = layers[i].mode;
    layer.visible = layers[i].visible;
    layer.clipped = layers[i].clipped;
    if (layers[i].folder != 0) layer.folder = layers[i].folder;
    if (layers[i].adjustment) layer.adjustment = std::make_unique<document::AdjustmentState>();
    doc.layers.push_back(std::move(layer));
  }
  for (const KeptTopFolder& f : folders) {
    document::Folder folder;
    folder.id = f.id;
    folder.blend_mode = f.mode;
    folder.opacity = f.opacity;
    folder.visible = f.visible;
    doc.folders.push_back(folder);
  }
  doc.active_layer = active;
  return doc;
}

std::string describe_top_order(const std::vector<document::CompositeOrderEntry>& order) {
  std::ostringstream out;
  for (const auto& e : order) {
    if (e.kind == document::CompositeKind::layer) out << 'L' << e.layer_index << ' ';
    if (e.kind == document::CompositeKind::folder_begin) out << '[' << e.folder_id << ' ';
    if (e.kind == document::CompositeKind::folder_end) out << ']' << e.folder_id << ' ';
  }
  return out.str();
}

TEST(TopCompositeStartTest, OnlyPartsThatDrawWithNormalAreKept) {
  using document::BlendMode;
  const KeptTopLayer plain;
  const KeptTopLayer screen{BlendMode::screen};
  const KeptTopLayer multiply{BlendMode::multiply};
  const KeptTopLayer clipped{BlendMode::normal, 0, true, true};
  const auto in = [](std::uint64_t folder, BlendMode mode = BlendMode::normal) { return KeptTopLayer{mode, folder}; };
  struct Case {
    const char* name;
    std::vector<KeptTopLayer> layers;
    std::vector<KeptTopFolder> folders;
    std::size_t active = 1;
    std::optional<std::size_t> expected;  // a position in the composite order
  };
  const std::vector<Case> cases = {
      {"a Normal run", {plain, plain, plain, plain}, {}, 1, 2},
      {"a Screen layer right above", {plain, plain, screen, plain, plain}, {}, 1, 3},
      {"a Multiply layer on top", {plain, plain, plain, multiply}, {}, 1, std::nullopt},
      {"a hidden Multiply layer", {plain, plain, plain, {BlendMode::multiply, 0, false}, plain}, {}, 1, 2},
      {"clipped onto the active layer", {plain, plain, clipped, plain, plain}, {}, 1, 3},
      {"clipped onto a layer of the part", {plain, plain, plain, clipped}, {}, 1, 2},
      // Order: L0 L1 [1 L2 L3 ]1
      {"an isolated Normal folder holding a Multiply layer",
       {plain, plain, in(1, BlendMode::multiply), in(1)},
       {{1, BlendMode::normal}},
       1,
       2},
      // Order: L0 L1 [1 L2 ]1 L3
      {"an isolated Screen folder", {plain, plain, in(1), plain}, {{1, BlendMode::screen}}, 1, 5},
      {"a hidden folder holding a Multiply layer",
       {plain, plain, in(1, BlendMode::multiply), plain},
       {{1, BlendMode::multiply, 1.0f, false}},
       1,
       2},
      {"a pass-through folder", {plain, plain, in(1), in(1)}, {{1, BlendMode::pass_through}}, 1, 2},
      {"a pass-through folder at half opacity", {plain, plain, in(1), plain}, {{1, BlendMode::pass_through, 0.5f}},
       1, 5},
      // Order: L0 [1 L1 L2 ]1 L3: the folder's end draws nothing.
      {"the active layer in a pass-through folder", {plain, in(1), in(1), plain}, {{1, BlendMode::pass_through}}, 1,
       3},
      {"a visible adjustment layer", {plain, plain, {BlendMode::normal, 0, true, false, true}, plain}, {}, 1, 3},
      {"a hidden adjustment layer", {plain, plain, {BlendMode::normal, 0, false, false, true}, plain}, {}, 1, 2},
      {"nothing visible above", {plain, plain, {BlendMode::normal, 0, false}}, {}, 1, std::nullopt},
      {"the active layer on top", {plain, plain}, {}, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const document::Document doc = top_stack_document(c.layers, c.folders, c.active);
    const auto order = document::build_composite_order(doc);
    SCOPED_TRACE(::testing::Message() << c.name << ": " << describe_top_order(order));
    const std::optional<std::size_t> resume = below_composite_resume_position(doc.layers, order, c.active);
    ASSERT_TRUE(resume.has_value());
    EXPECT_EQ(top_composite_start(doc, order, *resume), c.expected);
  }
}

}  // namespace
}  // namespace tamsel::render
