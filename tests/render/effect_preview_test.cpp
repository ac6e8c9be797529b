// The live-effect preview of a transform: the plan's checks and memory bound,
// rendering through the effect model, and the pixel-region helpers.

#include "render/effect_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace tamsel::render {
namespace {

// Effect stacks by owner layer id; the rasteriser paints each output with
// one opaque pixel at the first visible pixel of the source, or leaves it
// transparent.
class FakeEffectModel final : public LiveEffectModel {
 public:
  std::map<std::uint64_t, LiveEffectStack> stacks;
  bool valid = true;
  std::optional<Error> rasterize_error;
  int extra_outputs = 0;

  std::optional<LiveEffectStack> live_effects(const document::Layer& layer) const override {
    const auto it = stacks.find(layer.id);
    if (it == stacks.end()) return std::nullopt;
    return it->second;
  }
  bool validate(const LiveEffectStack&) const override { return valid; }
  Result<std::vector<std::vector<std::uint8_t>>> rasterize(const LiveEffectStack& stack,
                                                           std::span<const std::uint8_t> source,
                                                           std::uint32_t) const override {
    if (rasterize_error) return *rasterize_error;
    std::vector<std::vector<std::uint8_t>> out(stack.outputs.size() + extra_outputs,
                                               std::vector<std::uint8_t>(source.size(), 0));
    for (std::size_t i = 3; i < source.size(); i += 4) {
      if (source[i] == 0) continue;
      out[0][i] = 255;
      break;
    }
    return out;
  }
};

LiveEffectStack preview_stack_with(std::vector<std::uint32_t> lists, std::uint32_t drop_shadows, bool single, bool bevel,
                           std::vector<std::uint64_t> outputs) {
  LiveEffectStack s;
  s.effect_list_lengths = std::move(lists);
  s.drop_shadows = drop_shadows;
  s.single_effect = single;
  s.bevel = bevel;
  s.outputs = std::move(outputs);
  return s;
}

std::vector<document::Layer> preview_layers_with_ids(std::initializer_list<std::uint64_t> ids) {
  std::vector<document::Layer> layers;
  for (const std::uint64_t id : ids) layers.push_back(document::new_raster_layer(id, "L", 1, 1));
  return layers;
}

TEST(EffectPreviewCounts, OutputsAndRenderImagesFollowTheStack) {
  const LiveEffectStack s = preview_stack_with({2, 1, 0}, 2, true, true, {});
  EXPECT_EQ(effect_output_count(s), 3u + 1 + 2);
  EXPECT_EQ(effect_render_image_count(s), 6u + 2 + 3 + 8);
  EXPECT_EQ(effect_output_count(LiveEffectStack{}), 0u);
  EXPECT_EQ(effect_render_image_count(LiveEffectStack{}), 8u);
}

TEST(EffectPreviewPlan, BoundsTheWorkspaceAndKeepsOwnersInRequestOrder) {
  FakeEffectModel model;
  // Owner 1: two drop shadows and a stroke, and a bevel: 5 outputs, 18 images.
  model.stacks[1] = preview_stack_with({2, 1}, 2, false, true, {10, 11, 12, 13, 14});
  // Owner 2: its single effect only.
  model.stacks[2] = preview_stack_with({}, 0, true, false, {20});
  // Owner 3 has no effects, owner 4 a stack that yields nothing: both skipped.
  model.stacks[4] = preview_stack_with({0}, 0, false, false, {});
  const auto layers = preview_layers_with_ids({1, 2, 3, 4, 10, 11, 12, 13, 14, 20});
  const std::vector<std::uint64_t> owners = {2, 3, 1, 4};
  auto plan = plan_effect_preview(layers, owners, 100, 100, 1, model);
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  ASSERT_EQ(plan->entries.size(), 2u);
  EXPECT_EQ(plan->entries[0].owner, 2u);
  EXPECT_EQ(plan->entries[0].outputs, std::vector<std::uint64_t>{20});
  EXPECT_EQ(plan->entries[1].owner, 1u);
  EXPECT_EQ(plan->entries[1].outputs, (std::vector<std::uint64_t>{10, 11, 12, 13, 14}));
  // 40,000 bytes a canvas: 1 base image, owner 2 (9 + 1), owner 1 (18 + 5).
  EXPECT_EQ(plan->workspace_bytes, 40'000u * (1 + 10 + 23));

  // Nothing to plan: the base images alone.
  const std::vector<std::uint64_t> plain = {3};
  plan = plan_effect_preview(layers, plain, 100, 100, 1, model);
  ASSERT_TRUE(plan.ok());
  EXPECT_TRUE(plan->entries.empty());
  EXPECT_EQ(plan->workspace_bytes, 40'000u);
}

TEST(EffectPreviewPlan, RefusesWithTheTextOfTheFirstProblem) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> layer_ids;
    std::vector<std::uint64_t> owners;
    std::uint32_t width = 100, height = 100;
    std::function<void(FakeEffectModel&, std::vector<document::Layer>&)> setup;
    const char* message;
  };
  const auto one_output = [](std::uint64_t owner, std::uint64_t output) {
    return [=](FakeEffectModel& m, std::vector<document::Layer>&) {
      m.stacks[owner] = preview_stack_with({1}, 0, false, false, {output});
    };
  };
  const std::vector<Case> cases = {
      {"zero width", {1}, {1}, 0, 100, nullptr, "the canvas dimensions are invalid"},
      {"byte length past 64 bits", {1}, {1}, 0xFFFFFFFF, 0xFFFFFFFF, nullptr, "the canvas byte length overflows"},
      {"owner twice", {5}, {5, 5}, 100, 100, nullptr, "an effect owner was requested more than once"},
      {"owner gone", {1}, {7}, 100, 100, nullptr, "an effect owner no longer exists"},
      {"owner id twice in the document", {1, 1}, {1}, 100, 100, nullptr, "an effect owner id is duplicated"},
      {"output is the owner", {1}, {1}, 100, 100, one_output(1, 1),
       "an effect output id is duplicated or points at an owner"},
      {"output is another owner", {1, 2}, {1, 2}, 100, 100, one_output(1, 2),
       "an effect output id is duplicated or points at an owner"},
      {"output shared by two owners", {1, 2, 9}, {1, 2}, 100, 100,
       [](FakeEffectModel& m, std::vector<document::Layer>&) {
         m.stacks[1] = preview_stack_with({1}, 0, false, false, {9});
         m.stacks[2] = preview_stack_with({1}, 0, false, false, {9});
       },
       "an effect output id is duplicated or points at an owner"},
      {"output gone", {1}, {1}, 100, 100, one_output(1, 9), "a generated effect layer no longer exists"},
      {"output id twice in the document", {1, 9, 9}, {1}, 100, 100, one_output(1, 9),
       "a generated effect layer is not an independent raster layer"},
      {"output has a mask", {1, 9}, {1}, 100, 100,
       [](FakeEffectModel& m, std::vector<document::Layer>& layers) {
         m.stacks[1] = preview_stack_with({1}, 0, false, false, {9});
         layers[1].mask = document::LayerMask{};
       },
       "a generated effect layer is not an independent raster layer"},
      {"output has effects of its own", {1, 9}, {1}, 100, 100,
       [](FakeEffectModel& m, std::vector<document::Layer>&) {
         m.stacks[1] = preview_stack_with({1}, 0, false, false, {9});
         m.stacks[9] = preview_stack_with({}, 0, false, false, {});
       },
       "a generated effect layer is not an independent raster layer"},
      {"output list too short", {1, 9}, {1}, 100, 100,
       [](FakeEffectModel& m, std::vector<document::Layer>&) { m.stacks[1] = preview_stack_with({2}, 0, false, false, {9}); },
       "the effect model does not match its generated layers"},
      {"invalid stack", {1, 9}, {1}, 100, 100,
       [](FakeEffectModel& m, std::vector<document::Layer>&) {
         m.stacks[1] = preview_stack_with({1}, 0, false, false, {9});
         m.valid = false;
       },
       "the effect model does not match its generated layers"},
      // 1 GiB a canvas image: any planned owner passes the limit.
      {"16384 x 16384", {1, 9}, {1}, 16384, 16384, one_output(1, 9),
       "the effect-preview workspace exceeds the safe memory limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEffectModel model;
    std::vector<document::Layer> layers;
    for (const std::uint64_t id : c.layer_ids) layers.push_back(document::new_raster_layer(id, "L", 1, 1));
    if (c.setup) c.setup(model, layers);
    auto plan = plan_effect_preview(layers, c.owners, c.width, c.height, 0, model);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error().message, c.message);
  }
  // The base images alone can pass the limit too.
  FakeEffectModel model;
  const auto layers = preview_layers_with_ids({1});
  auto plan = plan_effect_preview(layers, std::vector<std::uint64_t>{1}, 16384, 16384, 2, model);
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.error().message, "the effect-preview workspace exceeds the safe memory limit");
}

TEST(EffectPreviewRender, PairsOutputsWithTheirLayersAndBoundsTheirPixels) {
  FakeEffectModel model;
  model.stacks[1] = preview_stack_with({2}, 0, false, false, {10, 11});
  model.stacks[2] = preview_stack_with({1}, 0, false, false, {20});
  const auto layers = preview_layers_with_ids({1, 2, 10, 11, 20});
  auto plan = plan_effect_preview(layers, std::vector<std::uint64_t>{1, 2}, 8, 4, 0, model);
  ASSERT_TRUE(plan.ok());
  std::vector<std::vector<std::uint8_t>> sources(2, std::vector<std::uint8_t>(8 * 4 * 4, 0));
  sources[0][(2 * 8 + 5) * 4 + 3] = 200;  // visible pixel at (5, 2)
  auto outputs = render_effect_preview_outputs(plan->entries, sources, 8, 4, model);
  ASSERT_TRUE(outputs.ok()) << outputs.error().message;
  ASSERT_EQ(outputs->size(), 3u);
  EXPECT_EQ((*outputs)[0].layer, 10u);
  EXPECT_EQ((*outputs)[0].bounds, (PixelBounds{5, 2, 5, 2}));
  EXPECT_EQ((*outputs)[1].layer, 11u);
  EXPECT_EQ((*outputs)[1].bounds, std::nullopt);
  EXPECT_EQ((*outputs)[2].layer, 20u);
  EXPECT_EQ((*outputs)[2].bounds, std::nullopt);
  EXPECT_EQ((*outputs)[2].pixels.size(), 8u * 4 * 4);

  // Failures: a missing source, a source of the wrong size, the rasteriser's
  // own error unchanged, and a rasteriser that returns too many images.
  auto failed = render_effect_preview_outputs(plan->entries, std::span(sources).first(1), 8, 4, model);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "the prospective owner source count does not match the preview plan");
  sources[1].pop_back();
  failed = render_effect_preview_outputs(plan->entries, sources, 8, 4, model);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "a prospective owner source has the wrong byte length");
  sources[1].push_back(0);
  model.extra_outputs = 1;
  failed = render_effect_preview_outputs(plan->entries, sources, 8, 4, model);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "the effect renderer returned the wrong number of output slots");
  model.rasterize_error = make_error(ErrorCode::limit, "shadow spread too large");
  failed = render_effect_preview_outputs(plan->entries, sources, 8, 4, model);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), make_error(ErrorCode::limit, "shadow spread too large"));
}

// A 4 x 3 image whose pixel (x, y) holds x, y, 0, 255.
std::vector<std::uint8_t> preview_coordinate_image(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) out.insert(out.end(), {std::uint8_t(x), std::uint8_t(y), 0, 255});
  }
  return out;
}

TEST(CropRgbaToRect, RoundsOutwardAndStaysInsideTheImage) {
  const auto image = preview_coordinate_image(4, 3);
  struct Case {
    float left, top, right, bottom;
    std::uint32_t x, y, width, height;
  };
  for (const Case c : {Case{1.5f, 0.2f, 2.5f, 1.8f, 1, 0, 2, 2},     // rounded outward
                       Case{-5, -5, 2, 1, 0, 0, 2, 1},               // cut at the top-left
                       Case{2, 1, 100, 100, 2, 1, 2, 2},             // cut at the bottom-right
                       Case{50, 60, 70, 80, 3, 2, 1, 1},             // wholly outside: nearest corner
                       Case{-50, -60, -10, -20, 0, 0, 1, 1},         // wholly outside the other way
                       Case{2, 2, 2, 2, 2, 2, 1, 1},                 // empty: at least one pixel
                       Case{NAN, 1, 3, INFINITY, 0, 1, 3, 2}}) {     // not finite
    SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
    const RgbaRect crop = crop_rgba_to_rect(image, 4, 3, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ((std::array{crop.x, crop.y, crop.width, crop.height}), (std::array{c.x, c.y, c.width, c.height}));
    ASSERT_EQ(crop.pixels.size(), std::size_t{crop.width} * crop.height * 4);
    for (std::uint32_t y = 0; y < crop.height; ++y) {
      for (std::uint32_t x = 0; x < crop.width; ++x) {
        const std::uint8_t* p = &crop.pixels[(std::size_t{y} * crop.width + x) * 4];
        EXPECT_EQ(p[0], crop.x + x);
        EXPECT_EQ(p[1], crop.y + y);
      }
    }
  }
  // Bytes that stop short leave the missing rows zero.
  const RgbaRect crop = crop_rgba_to_rect(std::span(image).first(4 * 4 + 8), 4, 3, 0, 0, 4, 3);
  EXPECT_EQ(crop.pixels[(1 * 4 + 1) * 4], 1);
  EXPECT_EQ(crop.pixels[(1 * 4 + 2) * 4 + 3], 0);
  EXPECT_EQ(crop.pixels[(2 * 4 + 0) * 4 + 3], 0);
  // An image without pixels gives one transparent pixel.
  const RgbaRect none = crop_rgba_to_rect({}, 0, 0, 0, 0, 5, 5);
  EXPECT_EQ((std::array{none.x, none.y, none.width, none.height}), (std::array{0u, 0u, 1u, 1u}));
  EXPECT_EQ(none.pixels, std::vector<std::uint8_t>(4, 0));
}

TEST(PlaceRgbaRectOnCanvas, CopiesTheRectangleCutAtTheCanvasEdges) {
  const auto rect = preview_coordinate_image(3, 2);
  // Inside.
  auto canvas = place_rgba_rect_on_canvas(1, 1, 3, 2, rect, 5, 4);
  ASSERT_EQ(canvas.size(), 5u * 4 * 4);
  EXPECT_EQ(canvas[(1 * 5 + 1) * 4 + 3], 255);
  EXPECT_EQ(canvas[(2 * 5 + 3) * 4], 2);
  EXPECT_EQ(canvas[(2 * 5 + 3) * 4 + 1], 1);
  EXPECT_EQ(canvas[(2 * 5 + 4) * 4 + 3], 0);
  EXPECT_EQ(canvas[(3 * 5 + 1) * 4 + 3], 0);
  // Across the right and bottom edges: only what lies inside.
  canvas = place_rgba_rect_on_canvas(3, 3, 3, 2, rect, 5, 4);
  EXPECT_EQ(canvas[(3 * 5 + 3) * 4 + 3], 255);
  EXPECT_EQ(canvas[(3 * 5 + 4) * 4], 1);
  // Past the right edge: all transparent.
  canvas = place_rgba_rect_on_canvas(5, 0, 3, 2, rect, 5, 4);
  EXPECT_EQ(canvas, std::vector<std::uint8_t>(5 * 4 * 4, 0));
  // Pixels that run out stop the copy.
  canvas = place_rgba_rect_on_canvas(0, 0, 3, 2, std::span(rect).first(3 * 4 + 4), 5, 4);
  EXPECT_EQ(canvas[(1 * 5 + 0) * 4 + 3], 255);
  EXPECT_EQ(canvas[(1 * 5 + 1) * 4 + 3], 0);
}

TEST(TilesFromSnapshotEntries, DamagedSnapshotsStillGiveTilesAndEmptyOnesNone) {
  document::CpuTileDevice device;
  std::vector<std::uint8_t> pixels(document::kTileBytes, 0);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 251);
  const auto good = std::make_shared<const document::PackedTile>(document::pack_tile_rle(pixels));
  // Raw form cut short: the strict decoder refuses it.
  document::PackedTile cut(pixels.size() / 2 + 1);
  cut[0] = 0;
  std::copy_n(pixels.begin(), cut.size() - 1, cut.begin() + 1);
  const auto damaged = std::make_shared<const document::PackedTile>(std::move(cut));
  const auto tiles = tiles_from_snapshot_entries(device, {{4, good}, {7, damaged}, {9, nullptr}});
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0].first, 4u);
  ASSERT_TRUE(tiles[0].second);
  EXPECT_EQ(tiles[0].second->rgba(), pixels);
  EXPECT_EQ(tiles[1].first, 7u);
  ASSERT_TRUE(tiles[1].second);
  const auto repaired = tiles[1].second->rgba();
  EXPECT_TRUE(std::equal(repaired.begin(), repaired.begin() + pixels.size() / 2, pixels.begin()));
  EXPECT_TRUE(std::all_of(repaired.begin() + pixels.size() / 2, repaired.end(), [](std::uint8_t v) { return v == 0; }));
  EXPECT_EQ(tiles[2].first, 9u);
  EXPECT_FALSE(tiles[2].second);
}

}  // namespace
}  // namespace tamsel::render
