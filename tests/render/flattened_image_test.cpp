// The document as plain pixels: the flattened composite against the CPU
// reference compositor on lavapipe, its cache and the pending work it waits
// for; layer and mask images assembled from tiles by copies; alpha bounds.

#include "render/flattened_image.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "render/canvas_render.h"
#include "render/pipeline_test_support.h"
#include "render/reference_composite.h"

namespace tamsel::render {
namespace {

using testing::RenderGpuTest;

std::vector<std::uint8_t> image_with_opaque_pixels(std::uint32_t width, std::uint32_t height,
                                                   std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> at) {
  std::vector<std::uint8_t> image(std::size_t{width} * height * 4, 0);
  for (const auto& [x, y] : at) image[(std::size_t{y} * width + x) * 4 + 3] = 255;
  return image;
}

TEST(AlphaBounds, FindsTheVisiblePixelsInsideTheRegion) {
  const auto one = image_with_opaque_pixels(100, 100, {{10, 20}});
  EXPECT_EQ(alpha_bounds(one, 100, 0, 0, 100, 100), (AlphaBounds{20, 10, 21, 11}));
  const auto none = image_with_opaque_pixels(100, 100, {});
  EXPECT_EQ(alpha_bounds(none, 100, 0, 0, 100, 100), AlphaBounds{});
  // Visible pixels spread out: the smallest column need not be on the first row.
  const auto spread = image_with_opaque_pixels(100, 100, {{50, 5}, {3, 40}, {97, 41}});
  EXPECT_EQ(alpha_bounds(spread, 100, 0, 0, 100, 100), (AlphaBounds{5, 3, 42, 98}));
  // A region that leaves every visible pixel outside, and empty regions.
  EXPECT_EQ(alpha_bounds(one, 100, 0, 11, 100, 100), AlphaBounds{});
  EXPECT_EQ(alpha_bounds(one, 100, 0, 50, 100, 50), AlphaBounds{});
  EXPECT_EQ(alpha_bounds(one, 100, 30, 0, 30, 100), AlphaBounds{});
  // A partly transparent pixel counts; only the alpha byte is looked at.
  auto faint = std::vector<std::uint8_t>(16 * 4 * 4, 200);
  for (std::size_t i = 3; i < faint.size(); i += 4) faint[i] = 0;
  faint[(2 * 16 + 7) * 4 + 3] = 1;
  EXPECT_EQ(alpha_bounds(faint, 16, 0, 0, 4, 16), (AlphaBounds{2, 7, 3, 8}));
}

TEST(AlphaBounds, ARegionOutsideTheImageStopsTheProcess) {
  const auto image = image_with_opaque_pixels(10, 10, {});
  EXPECT_DEATH((void)alpha_bounds(image, 10, 0, 0, 11, 10), "alpha bounds");
  EXPECT_DEATH((void)alpha_bounds(image, 10, 0, 0, 10, 11), "alpha bounds");
}

std::vector<std::uint8_t> flat_solid_tile_bytes(std::array<std::uint8_t, 4> pixel) {
  std::vector<std::uint8_t> out(document::kTileBytes);
  for (std::size_t i = 0; i < out.size(); i += 4) std::copy(pixel.begin(), pixel.end(), out.begin() + i);
  return out;
}

std::array<std::uint8_t, 4> flat_pixel_at(const std::vector<std::uint8_t>& image, std::uint32_t width, std::uint32_t x,
                                     std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * width + x) * 4;
  return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

int flat_worst_byte_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                          std::size_t* where) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = std::abs(int{a[i]} - int{b[i]});
    if (d > worst) {
      worst = d;
      *where = i;
    }
  }
  return worst;
}

class TileImageTest : public RenderGpuTest {};

// 300 x 300 is 2 x 2 tiles; the last column and row hold 44 pixels of their
// tiles. Each tile is copied with exactly the part inside the canvas (a wider
// copy would be refused), nothing spills, and empty slots stay clear.
TEST_F(TileImageTest, LayerAndMaskImagesCopyEachTileWithTheExtentInsideTheCanvas) {
  constexpr std::uint32_t kSide = 300;
  auto tiles = GpuTileDevice::create(device_, 2);
  const std::array<std::array<std::uint8_t, 4>, 4> colours = {
      {{10, 20, 30, 255}, {40, 50, 60, 128}, {70, 80, 90, 255}, {100, 110, 120, 64}}};
  document::TileSlots slots;
  for (const auto& c : colours) slots.push_back(tiles->new_tile_from_raw(flat_solid_tile_bytes(c)));
  const gpu::Texture target = create_tile_image_target(device_, kSide, kSide);

  auto image = render_tiles_to_rgba(device_, queue_, *tiles, slots, target, kSide, kSide);
  ASSERT_TRUE(image.ok()) << image.error().message;
  ASSERT_EQ(image->size(), std::size_t{kSide} * kSide * 4);
  for (const auto& [x, y, tile] : {std::tuple{0u, 0u, 0}, std::tuple{255u, 255u, 0}, std::tuple{256u, 0u, 1},
                                   std::tuple{299u, 255u, 1}, std::tuple{0u, 256u, 2}, std::tuple{256u, 256u, 3},
                                   std::tuple{299u, 299u, 3}}) {
    EXPECT_EQ(flat_pixel_at(*image, kSide, x, y), colours[tile]) << x << "," << y;
  }

  // Slot 1 empty and the list one short: those tiles are transparent.
  document::TileSlots sparse = {slots[0], nullptr};
  image = render_tiles_to_rgba(device_, queue_, *tiles, sparse, target, kSide, kSide);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(flat_pixel_at(*image, kSide, 10, 10), colours[0]);
  for (const auto& [x, y] : {std::pair{299u, 0u}, std::pair{0u, 299u}, std::pair{299u, 299u}}) {
    EXPECT_EQ(flat_pixel_at(*image, kSide, x, y), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  }

  // A mask: the red channel, white where the grid has no tile.
  auto gray = render_mask_grid_to_gray(device_, queue_, *tiles, sparse, target, kSide, kSide);
  ASSERT_TRUE(gray.ok());
  ASSERT_EQ(gray->size(), std::size_t{kSide} * kSide);
  EXPECT_EQ((*gray)[0], 10);
  EXPECT_EQ((*gray)[299], 255);
  EXPECT_EQ(gray->back(), 255);
  gray = render_mask_grid_to_gray(device_, queue_, *tiles, {}, target, kSide, kSide);
  ASSERT_TRUE(gray.ok());
  EXPECT_TRUE(std::all_of(gray->begin(), gray->end(), [](std::uint8_t v) { return v == 255; }));
  image = render_tiles_to_rgba(device_, queue_, *tiles, {}, target, kSide, kSide);
  ASSERT_TRUE(image.ok());
  EXPECT_TRUE(std::all_of(image->begin(), image->end(), [](std::uint8_t v) { return v == 0; }));
}

// 65 present tiles: the copies go in two submissions (64 and 1) between the
// clear and the readback, and every tile lands in its place. The canvas is a
// strip 33 tiles wide whose second row is one pixel tall, so the test stays
// small.
TEST_F(TileImageTest, SixtyFiveTilesAreCopiedInTwoSubmissions) {
  constexpr std::uint32_t kWidth = 33 * 256, kHeight = 257;
  auto tiles = GpuTileDevice::create(device_, 2);
  document::TileSlots slots;
  for (std::uint32_t i = 0; i < 65; ++i) {
    slots.push_back(tiles->new_tile_from_raw(flat_solid_tile_bytes({std::uint8_t(i), std::uint8_t(255 - i), 7, 255})));
  }
  slots.push_back(nullptr);  // the 66th slot is empty
  for (const auto& t : slots) {
    if (!t) continue;
    ASSERT_TRUE(tiles->ensure_tile_resident(t).ok());
  }
  const gpu::Texture target = create_tile_image_target(device_, kWidth, kHeight);
  ASSERT_TRUE(device_.poll(gpu::PollType::wait, gpu::testing::kTestPollTimeout).ok());

  const gpu::SubmissionIndex before = device_.last_submission();
  auto image = render_tiles_to_rgba(device_, queue_, *tiles, slots, target, kWidth, kHeight);
  ASSERT_TRUE(image.ok()) << image.error().message;
  // Clear, 64 copies, 1 copy, one readback band.
  EXPECT_EQ(device_.last_submission() - before, 4u);
  for (std::uint32_t i = 0; i < 66; ++i) {
    const std::uint32_t x = (i % 33) * 256 + 100, y = (i / 33) * 256;
    const auto expected = i < 65 ? std::array<std::uint8_t, 4>{std::uint8_t(i), std::uint8_t(255 - i), 7, 255}
                                 : std::array<std::uint8_t, 4>{0, 0, 0, 0};
    EXPECT_EQ(flat_pixel_at(*image, kWidth, x, y), expected) << "tile " << i;
  }
}

TEST_F(TileImageTest, AResidencyFailureIsTheTileStoresErrorText) {
  auto tiles = GpuTileDevice::create(device_, 1);
  const document::TileSlots slots = {tiles->new_tile_from_raw(flat_solid_tile_bytes({1, 2, 3, 255}))};
  tiles->record_failure(gpu::GpuTileError::readback(gpu::kDevicePollFailed));
  const gpu::Texture target = create_tile_image_target(device_, 64, 64);
  auto image = render_tiles_to_rgba(device_, queue_, *tiles, slots, target, 64, 64);
  ASSERT_FALSE(image.ok());
  EXPECT_EQ(image.error().message, "GPU tile readback failed: device poll failed");
}

// A document of 20 layers on a 300 x 200 canvas (two tiles, the second
// partial), flattened through the canvas renderer and read back.
class FlattenTest : public RenderGpuTest {
 protected:
  static constexpr std::uint32_t kWidth = 300, kHeight = 200;

  void SetUp() override {
    RenderGpuTest::SetUp();
    if (HasFatalFailure()) return;
    resources_.emplace(create_canvas_resources(kWidth, kHeight, 1));
    tiles_ = GpuTileDevice::create(device_, 2);
    auto made = document::create_document_with_paper(*tiles_, kWidth, kHeight, document::LinearRgba{1, 1, 1, 1});
    ASSERT_TRUE(made.ok());
    doc_ = std::move(made).value();
  }

  void TearDown() override {
    resources_.reset();
    tiles_.reset();
    RenderGpuTest::TearDown();
  }

  // 19 layers over the paper: varied patterns with transparent and opaque
  // pixels, blend modes, opacities, empty slots and two hidden layers. The
  // modes are those whose result moves smoothly with the backdrop: with 20
  // layers stacked, modes that jump at a threshold (Hard Mix, Darker and
  // Lighter Color), divide (the dodges and burns, Divide, Vivid Light) or take
  // the hue of a near-grey backdrop (Hue, Saturation, Color, Luminosity) turn
  // the half-float rounding of the composite into far more than one step.
  // Each of those is checked against the reference one layer at a time by the
  // compositor tests.
  void paint_layers() {
    using M = document::BlendMode;
    constexpr std::array kModes = {M::normal,      M::multiply,   M::screen,       M::overlay,       M::darken,
                                   M::lighten,     M::linear_dodge, M::linear_burn, M::hard_light,   M::soft_light,
                                   M::difference,  M::exclusion,  M::subtract,     M::linear_light,  M::pin_light,
                                   M::dissolve,    M::grain_merge, M::grain_extract};
    for (std::uint32_t n = 1; n < 20; ++n) {
      const std::size_t at = document::insert_new_raster_layer(doc_, doc_.layers.size());
      document::Layer& layer = doc_.layers[at];
      for (std::uint64_t s = 0; s < layer.pixels.slots.size(); ++s) {
        if ((n + s) % 5 == 0) continue;
        const auto pixels = testing::premultiplied_pattern(document::kTilePixels, n * 31 + std::uint32_t(s));
        (void)document::put_grid_tile(layer.pixels, s, tiles_->new_tile_from_raw(testing::page_bytes(pixels)));
      }
      layer.blend_mode = kModes[n % kModes.size()];
      layer.opacity = n % 4 == 0 ? 0.45f : 1.0f;
      layer.visible = n % 7 != 0;
    }
  }

  FlattenSources sources(PendingPixelWork pending = {}) {
    FlattenSources s;
    s.health = &tiles_->health_record();
    s.pending = pending;
    s.canvas_size = [] { return CanvasSize{kWidth, kHeight}; };
    s.prepare_readback = [this, pending] {
      ++renders_;
      return prepare_canvas_readback(
          pending,
          [this] {
            CanvasRenderInputs inputs;
            inputs.device = device_;
            inputs.queue = queue_;
            inputs.tiles = tiles_.get();
            inputs.resources = &*resources_;
            inputs.document = &doc_;
            inputs.width = kWidth;
            inputs.height = kHeight;
            mark_all_canvas_tiles(marks_, kWidth, kHeight);
            return renderer_.render_canvas_full(inputs, render_state_, {marks_, levels_});
          },
          device_, queue_, resources_->canvas, {kWidth, kHeight});
    };
    return s;
  }

  std::optional<StartupResources> resources_;
  std::shared_ptr<GpuTileDevice> tiles_;
  document::Document doc_;
  CanvasRenderer renderer_;
  CanvasRenderState render_state_;
  std::vector<std::uint8_t> marks_;
  std::vector<std::vector<std::uint8_t>> levels_;
  int renders_ = 0;
};

TEST_F(FlattenTest, TwentyLayersFlattenToTheCpuReferenceWithinOneStep) {
  paint_layers();
  ASSERT_EQ(doc_.layers.size(), 20u);
  SharedRgbaImage cache;
  const SharedRgbaImage image = flattened_canvas_image(cache, sources());
  ASSERT_TRUE(image);
  const auto reference = reference_compose_canvas(doc_, kWidth, kHeight, {});
  std::size_t where = 0;
  const int worst = flat_worst_byte_difference(*image, reference, &where);
  EXPECT_LE(worst, 1) << "pixel " << where / 4 << " channel " << where % 4 << ": " << int{(*image)[where]}
                      << " against " << int{reference[where]};
}

TEST_F(FlattenTest, TheImageIsSharedUntilAnEditEmptiesTheCache) {
  SharedRgbaImage cache;
  const SharedRgbaImage first = flattened_canvas_image(cache, sources());
  ASSERT_TRUE(first);
  EXPECT_EQ(flattened_canvas_image(cache, sources()), first);
  EXPECT_EQ(renders_, 1);
  EXPECT_EQ(flat_pixel_at(*first, kWidth, 0, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));

  // An edit invalidates the canvas, which drops the cached image; the image
  // handed out before stays as it was.
  (void)document::put_grid_tile(doc_.layers[0].pixels, 0, tiles_->solid_color_tile({0, 0, 0, 1}));
  cache.reset();
  const SharedRgbaImage second = flattened_canvas_image(cache, sources());
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(flat_pixel_at(*second, kWidth, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(flat_pixel_at(*first, kWidth, 0, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));

  // A cached image of another size (the canvas was resized) is not reused.
  cache = std::make_shared<const std::vector<std::uint8_t>>(16, 0);
  const SharedRgbaImage third = flattened_canvas_image(cache, sources());
  ASSERT_TRUE(third);
  EXPECT_EQ(third->size(), std::size_t{kWidth} * kHeight * 4);
  EXPECT_EQ(cache, third);
}

// The pending stroke is committed before anything is read: the image shows
// it, even though a stale image was cached (the commit empties the cache).
TEST_F(FlattenTest, PendingWorkLandsInOrderBeforeTheImageIsTaken) {
  SharedRgbaImage cache;
  cache = flattened_canvas_image(cache, sources());
  ASSERT_TRUE(cache);
  std::vector<std::string> order;
  PendingPixelWork pending;
  pending.finish_pending_stroke = [&] {
    order.push_back("stroke");
    if (order.size() > 1) return;  // the stroke is committed once
    const std::size_t at = document::insert_new_raster_layer(doc_, doc_.layers.size());
    (void)document::put_grid_tile(doc_.layers[at].pixels, 1, tiles_->solid_color_tile({1, 0, 0, 1}));
    cache.reset();
  };
  pending.rerender_pending_layer_strokes = [&] { order.push_back("layer strokes"); };
  pending.run_queued_fills = [&] { order.push_back("fills"); };
  pending.solve_pending_colorize_layers = [&] { order.push_back("colorize"); };
  const SharedRgbaImage image = flattened_canvas_image(cache, sources(pending));
  ASSERT_TRUE(image);
  EXPECT_EQ(flat_pixel_at(*image, kWidth, 280, 100), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(flat_pixel_at(*image, kWidth, 10, 100), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  // Once before the cache test and once more inside the readback preparation.
  EXPECT_EQ(order, (std::vector<std::string>{"stroke", "layer strokes", "fills", "colorize", "stroke", "layer strokes",
                                             "fills", "colorize"}));
}

TEST_F(FlattenTest, ARecordedDeviceFailureGivesNoImageAndLeavesTheCache) {
  SharedRgbaImage cache;
  cache = flattened_canvas_image(cache, sources());
  ASSERT_TRUE(cache);
  const SharedRgbaImage kept = cache;
  // A failure recorded by the pending work itself is seen too.
  PendingPixelWork pending;
  pending.run_queued_fills = [&] { tiles_->record_failure(gpu::GpuTileError::readback(gpu::kBufferMapFailed)); };
  EXPECT_FALSE(flattened_canvas_image(cache, sources(pending)));
  EXPECT_EQ(cache, kept);
  EXPECT_FALSE(flattened_canvas_image(cache, sources()));
  EXPECT_EQ(cache, kept);
}

TEST_F(FlattenTest, AFailedRenderGivesNoImageAndAnEmptyCache) {
  SharedRgbaImage cache = std::make_shared<const std::vector<std::uint8_t>>(4, 0);
  FlattenSources s = sources();
  s.prepare_readback = [this] {
    return prepare_canvas_readback(
        {}, [] { return Status(make_error(ErrorCode::io, "render refused")); }, device_, queue_, resources_->canvas,
        {kWidth, kHeight});
  };
  EXPECT_FALSE(flattened_canvas_image(cache, s));
  EXPECT_FALSE(cache);
}

}  // namespace
}  // namespace tamsel::render
