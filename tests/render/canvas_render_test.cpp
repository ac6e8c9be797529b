// The full canvas render on lavapipe against the CPU reference compositor:
// seeded random documents (every blend mode, masks, clipping groups, hidden
// layers, opacity, isolated and pass-through folders eight deep) on a
// 300 x 200 canvas; a walk split inside a folder; a failure part-way that
// leaves the render marks set; a live blur across tile seams; a layer moved
// by a singular animation transform.

#include "render/canvas_render.h"

#include <gtest/gtest.h>

#include <random>

#include "render/pipeline_test_support.h"
#include "document/adjustment_compile.h"
#include "render/reference_composite.h"

namespace tamsel::render {
namespace {

using testing::RenderGpuTest;

constexpr std::uint32_t kWidth = 300, kHeight = 200;  // 2 x 1 tiles, the right one partial
constexpr std::uint64_t kSlots = 2, kColumns = 2;

// Builds random documents from a seed.
class RandomDocument {
 public:
  RandomDocument(document::TileDevice& tiles, std::uint32_t seed) : tiles_(tiles), rng_(seed) {
    doc_.grid_tile_count = kSlots;
    doc_.grid_columns = kColumns;
  }

  document::Document build() {
    // One chain of eight isolated or pass-through-over-copy folders, then a
    // mixed tree beside it.
    add_layers(std::nullopt, 2);
    std::optional<std::uint64_t> parent;
    for (int depth = 0; depth < 8; ++depth) {
      const std::uint64_t folder = add_folder(parent, depth % 3 == 2 ? FolderKind::over_copy : FolderKind::isolated);
      add_layers(folder, 2);
      parent = folder;
    }
    add_layers(parent, 3);
    for (int i = 0; i < 3; ++i) {
      const FolderKind kind = static_cast<FolderKind>(next(4));
      const std::uint64_t folder = add_folder(std::nullopt, kind);
      add_layers(folder, 3);
      const std::uint64_t inner = add_folder(folder, static_cast<FolderKind>(next(4)));
      add_layers(inner, 2);
      add_layers(std::nullopt, 2);
    }
    if (!doc_.layers.empty()) {
      doc_.active_layer = 0;
      doc_.selected_layers = {0};
    }
    return std::move(doc_);
  }

 private:
  enum class FolderKind { isolated = 0, dissolved = 1, over_copy = 2, masked_pass_through = 3 };

  std::uint32_t next(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_); }

  document::TileRef pixel_tile() {
    const auto pixels = testing::premultiplied_pattern(document::kTilePixels, static_cast<std::uint32_t>(rng_()));
    return tiles_.new_tile_from_raw(testing::page_bytes(pixels));
  }

  document::TileRef mask_tile() {
    const auto values = gpu::testing::pattern(document::kTilePixels, static_cast<std::uint32_t>(rng_()));
    std::vector<std::uint8_t> rgba(document::kTileBytes);
    for (std::size_t i = 0; i < document::kTilePixels; ++i) {
      rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = values[i];
      rgba[i * 4 + 3] = 255;
    }
    return tiles_.new_tile_from_raw(rgba);
  }

  document::TileSlots mask_slots() {
    document::TileSlots slots(kSlots);
    for (auto& slot : slots) {
      if (next(4) != 0) slot = mask_tile();
    }
    return slots;
  }

  void add_layers(std::optional<std::uint64_t> folder, int count) {
    for (int i = 0; i < count; ++i) {
      document::Layer layer = document::new_raster_layer(doc_.next_layer_id++, "layer", kSlots, kColumns);
      for (std::uint64_t s = 0; s < kSlots; ++s) {
        if (next(5) != 0) document::put_grid_tile(layer.pixels, s, pixel_tile());
      }
      layer.folder = folder;
      // Every mode appears, in turn.
      layer.blend_mode = static_cast<document::BlendMode>(mode_++ % document::kBlendModeCount);
      constexpr float kOpacities[] = {1.0f, 0.7f, 0.35f};
      layer.opacity = kOpacities[next(3)];
      layer.visible = next(7) != 0;
      layer.clipped = next(4) == 0;
      if (next(4) == 0) layer.mask = document::LayerMask{mask_slots(), next(5) != 0};
      doc_.layers.push_back(std::move(layer));
    }
  }

  std::uint64_t add_folder(std::optional<std::uint64_t> parent, FolderKind kind) {
    document::Folder folder;
    folder.id = doc_.next_folder_id++;
    folder.name = "folder";
    folder.parent = parent;
    folder.visible = next(9) != 0;
    switch (kind) {
      case FolderKind::isolated: {
        auto mode = static_cast<document::BlendMode>(next(document::kBlendModeCount));
        if (mode == document::BlendMode::pass_through) mode = document::BlendMode::multiply;
        folder.blend_mode = mode;
        folder.opacity = next(2) == 0 ? 1.0f : 0.6f;
        break;
      }
      case FolderKind::dissolved:
        folder.blend_mode = document::BlendMode::pass_through;
        break;
      case FolderKind::over_copy:
        folder.blend_mode = document::BlendMode::pass_through;
        folder.opacity = 0.5f;
        break;
      case FolderKind::masked_pass_through:
        folder.blend_mode = document::BlendMode::pass_through;
        break;
    }
    if (kind == FolderKind::masked_pass_through || (kind == FolderKind::isolated && next(3) == 0)) {
      doc_.folder_masks[folder.id] = document::FolderMask{mask_slots(), true};
    }
    doc_.folders.push_back(folder);
    return folder.id;
  }

  document::TileDevice& tiles_;
  std::mt19937 rng_;
  document::Document doc_;
  std::uint32_t mode_ = 0;
};

class CanvasRenderTest : public RenderGpuTest {
 protected:
  void SetUp() override {
    RenderGpuTest::SetUp();
    if (HasFatalFailure()) return;
    StartupResourceOptions options;
    options.canvas_width = kWidth;
    options.canvas_height = kHeight;
    options.canvas_mip_levels = 2;
    options.window_width = 320;
    options.window_height = 240;
    resources_.emplace(create_startup_resources(context_, options));
    tiles_ = GpuTileDevice::create(device_, 8);
  }
  void TearDown() override {
    renderer_.reset();
    resources_.reset();
    tiles_.reset();
    RenderGpuTest::TearDown();
  }

  CanvasRenderInputs inputs(const document::Document& doc) {
    CanvasRenderInputs in;
    in.device = device_;
    in.queue = queue_;
    in.tiles = tiles_.get();
    in.resources = &*resources_;
    in.document = &doc;
    in.width = kWidth;
    in.height = kHeight;
    return in;
  }

  Status render_all(const document::Document& doc, std::vector<LayerTransformRequest> transforms = {}) {
    mark_all_canvas_tiles(marks_, kWidth, kHeight);
    CanvasRenderInputs in = inputs(doc);
    in.transforms = std::move(transforms);
    return renderer_->render_canvas_full(in, state_, {marks_, levels_});
  }

  std::vector<std::uint8_t> canvas_bytes() { return read_texture(resources_->canvas, 0, {kWidth, kHeight, 1}); }

  // The largest difference of two images in 8-bit steps; `where` gets the
  // first pixel with it and `over` the number of values more than 1 apart.
  static int max_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                            std::size_t* where, std::size_t* over = nullptr) {
    int worst = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
      const int d = std::abs(int{a[i]} - int{b[i]});
      if (over && d > 1) ++*over;
      if (d > worst) {
        worst = d;
        *where = i / 4;
      }
    }
    return worst;
  }

  std::optional<StartupResources> resources_;
  std::shared_ptr<GpuTileDevice> tiles_;
  std::optional<CanvasRenderer> renderer_{std::in_place};
  CanvasRenderState state_;
  std::vector<std::uint8_t> marks_;
  std::vector<std::vector<std::uint8_t>> levels_;
};

TEST_F(CanvasRenderTest, RandomDocumentsMatchTheCpuReference) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    document::Document doc = RandomDocument(*tiles_, seed).build();
    ASSERT_TRUE(render_all(doc).ok());
    const auto gpu_pixels = canvas_bytes();
    const auto expected = reference_compose_canvas(doc, kWidth, kHeight, {});
    std::size_t where = 0, over = 0;
    const int worst = max_difference(gpu_pixels, expected, &where, &over);
    EXPECT_LE(worst, 1) << "pixel (" << where % kWidth << ", " << where / kWidth << "), " << over
                        << " values off";
    EXPECT_TRUE(std::all_of(marks_.begin(), marks_.end(),
                            [](std::uint8_t v) { return v == 0; }));
  }
}

TEST_F(CanvasRenderTest, SplittingTheOrderInsideAFolderGivesTheSamePixels) {
  document::Document doc = RandomDocument(*tiles_, 7).build();
  const auto order = document::build_composite_order(doc);
  // A cut just after the third folder begin: inside the eight-deep chain.
  std::size_t cut = 0;
  for (std::size_t i = 0, begins = 0; i < order.size(); ++i) {
    if (order[i].kind == document::CompositeKind::folder_begin && ++begins == 3) cut = i + 1;
  }
  ASSERT_GT(cut, 0u);
  const CanvasRenderInputs in = inputs(doc);
  const LayerStackDrawContext context = renderer_->make_context(in);
  BindCache cache, scratch;
  const auto compose = [&](std::vector<std::span<const document::CompositeOrderEntry>> parts) {
    gpu::CommandEncoder encoder = device_.create_command_encoder("split walk");
    clear_render_target(encoder, context.tile_targets->view[0], {0.0, 0.0, 0.0, 0.0});
    LayerStackDrawState state;
    for (const auto part : parts) EXPECT_TRUE(draw_layer_stack_tiles(context, encoder, cache, scratch, 0, part, state).ok());
    queue_.submit({encoder.finish()});
    EXPECT_EQ(state.depth, 0u);
    return read_texture(context.tile_targets->texture[state.current_slot[0]], 0, {256, 256, 1});
  };
  const std::span<const document::CompositeOrderEntry> all(order);
  const auto whole = compose({all});
  const auto split = compose({all.first(cut), all.subspan(cut)});
  EXPECT_EQ(whole, split);
}

// The store fails while tile 1 is composed: tile 0 (its own submission) is in
// the canvas, tile 1 is not, and both marks stay set for the next frame.
TEST_F(CanvasRenderTest, AFailureAtALaterTileLeavesEveryMarkSet) {
  tiles_ = GpuTileDevice::create(device_, 1);  // one page: 64 slots
  const auto eight_layers = [&](double green) {
    document::Document doc;
    doc.grid_tile_count = kSlots;
    doc.grid_columns = kColumns;
    for (std::uint64_t i = 0; i < 8; ++i) {
      document::Layer layer = document::new_raster_layer(i, "layer", kSlots, kColumns);
      for (std::uint64_t s = 0; s < kSlots; ++s) {
        document::put_grid_tile(layer.pixels, s, tiles_->solid_color_tile({0.1 * double(i), green, 0.2, 0.9}));
      }
      doc.layers.push_back(std::move(layer));
    }
    return doc;
  };
  // A first render of the same shape makes the renderer's own targets and
  // buffers, so the second one creates nothing until an eviction reads back.
  const document::Document first = eight_layers(0.8);
  mark_all_canvas_tiles(marks_, kWidth, kHeight);
  ASSERT_TRUE(renderer_->render_canvas_full(inputs(first), state_, {marks_, levels_}).ok());
  const document::Document doc = eight_layers(0.5);
  // Every slot then holds an older tile; tile 0's eight draws evict the first
  // eight, which are clean; the ninth is GPU-newer, and reading it back fails.
  std::vector<document::WritableTile> older;
  for (int i = 0; i < 64; ++i) {
    const auto pixels = testing::premultiplied_pattern(document::kTilePixels, static_cast<std::uint32_t>(100 + i));
    older.push_back(tiles_->new_tile_from_raw(testing::page_bytes(pixels)));
    ASSERT_TRUE(tiles_->ensure_tile_resident(older.back()).ok());
  }
  for (int i = 8; i < 64; ++i) GpuTileDevice::mark_tile_gpu_dirty(*older[static_cast<std::size_t>(i)]);
  const auto before = canvas_bytes();
  device_.inject_fault(gpu::InjectedFault::out_of_memory);

  mark_all_canvas_tiles(marks_, kWidth, kHeight);
  ASSERT_FALSE(renderer_->render_canvas_full(inputs(doc), state_, {marks_, levels_}).ok());
  EXPECT_EQ(marks_, (std::vector<std::uint8_t>{1, 1}));
  const auto after = canvas_bytes();
  const auto pixel = [&](const std::vector<std::uint8_t>& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
    return std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(i),
                                     image.begin() + static_cast<std::ptrdiff_t>(i + 4));
  };
  EXPECT_NE(pixel(after, 10, 10), pixel(before, 10, 10));
  EXPECT_EQ(pixel(after, 280, 10), pixel(before, 280, 10));
  for (std::size_t i = 9; i < older.size(); ++i) EXPECT_TRUE(older[i]->gpu_newer());  // no victim lost pixels
  take_errors();  // the injected out-of-memory report
}

// A document of two patterned layers over both tiles.
document::Document two_pattern_layers(document::TileDevice& tiles) {
  document::Document doc;
  doc.grid_tile_count = kSlots;
  doc.grid_columns = kColumns;
  for (std::uint64_t i = 0; i < 2; ++i) {
    document::Layer layer = document::new_raster_layer(i, "layer", kSlots, kColumns);
    for (std::uint64_t s = 0; s < kSlots; ++s) {
      const auto pixels = testing::premultiplied_pattern(document::kTilePixels, static_cast<std::uint32_t>(40 + 2 * i + s));
      document::put_grid_tile(layer.pixels, s, tiles.new_tile_from_raw(testing::page_bytes(pixels)));
    }
    layer.opacity = i == 0 ? 1.0f : 0.8f;
    layer.blend_mode = i == 0 ? document::BlendMode::normal : document::BlendMode::overlay;
    doc.layers.push_back(std::move(layer));
  }
  return doc;
}

// The live blur reads across the seam between the two tiles: the canvas
// equals the layers below blurred as one image, then the layer above.
TEST_F(CanvasRenderTest, ALiveBlurAcrossTileSeamsEqualsAWholeImageBlur) {
  document::Document doc = two_pattern_layers(*tiles_);
  document::Layer blur = document::new_raster_layer(2, "blur", kSlots, kColumns);
  blur.adjustment = std::make_unique<document::AdjustmentState>();
  blur.adjustment->params.payload = document::GaussianBlurParams{2.5f};
  blur.opacity = 0.9f;
  doc.layers.insert(doc.layers.begin() + 1, std::move(blur));  // between the two pattern layers
  ASSERT_TRUE(render_all(doc).ok());

  const auto order = document::build_composite_order(doc);
  const auto hit = document::first_live_filter_layer(doc.layers, order);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->layer_index, 1u);
  std::vector<Rgba> below(std::size_t{kWidth} * kHeight);
  for (std::uint64_t t = 0; t < kSlots; ++t) {
    const auto tile = reference_compose_tile(doc, std::span(order).first(hit->position), t, kColumns, {});
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < 256 && t * 256 + x < kWidth; ++x) {
        below[std::size_t{y} * kWidth + t * 256 + x] = tile[std::size_t{y} * 256 + x];
      }
    }
  }
  std::vector<Rgba> blurred = below;
  reference_gaussian_blur(blurred, kWidth, kHeight, 2.5f, hit->margin);
  const document::Layer& top = doc.layers[2];
  const std::vector<std::uint8_t> top_tiles[2] = {top.pixels.slots[0]->rgba(), top.pixels.slots[1]->rgba()};
  std::vector<std::uint8_t> expected(std::size_t{kWidth} * kHeight * 4);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::size_t i = std::size_t{y} * kWidth + x;
      Rgba c = round_to_half(compose_pixel(below[i], blurred[i], 1.0f, 0.9f, BlendMode::normal, x, y));
      const Rgba source = decode_page_texel(&top_tiles[x / 256][(std::size_t{y} * 256 + x % 256) * 4]);
      c = compose_pixel(c, source, 1.0f, top.opacity, BlendMode::overlay, x, y);
      encode_page_texel(c, &expected[i * 4]);
    }
  }
  std::size_t where = 0;
  EXPECT_LE(max_difference(canvas_bytes(), expected, &where), 1)
      << "pixel (" << where % kWidth << ", " << where / kWidth << ")";
}

TEST_F(CanvasRenderTest, ASingularAnimatedTransformDrawsTheLayerUnmoved) {
  document::Document doc = two_pattern_layers(*tiles_);
  const auto expected = reference_compose_canvas(doc, kWidth, kHeight, {});
  // Scale 0 along x: no inverse.
  ASSERT_TRUE(render_all(doc, {{1, document::Affine2D{0, 0, 0, 1, 10, 0}}}).ok());
  EXPECT_EQ(renderer_->layer_textures().sources().count(1), 1u);
  std::size_t where = 0;
  EXPECT_LE(max_difference(canvas_bytes(), expected, &where), 1)
      << "pixel (" << where % kWidth << ", " << where / kWidth << ")";
  // A shift of 0.005 pixel counts as no transform: the layer is drawn from its tiles again.
  ASSERT_TRUE(render_all(doc, {{1, document::Affine2D{1, 0, 0, 1, 0.005f, 0}}}).ok());
  EXPECT_TRUE(renderer_->layer_textures().sources().empty());
}

TEST(LayerTransforms, InverseOfSingularAndRegularMaps) {
  EXPECT_EQ(invert_layer_transform({0, 0, 0, 1, 5, 5}), document::Affine2D{});
  EXPECT_EQ(invert_layer_transform({std::nanf(""), 0, 0, 1, 0, 0}), document::Affine2D{});
  const document::Affine2D inverse = invert_layer_transform({2, 0, 0, 4, 10, 20});
  EXPECT_FLOAT_EQ(inverse.a, 0.5f);
  EXPECT_FLOAT_EQ(inverse.d, 0.25f);
  EXPECT_FLOAT_EQ(inverse.e, -5.0f);
  EXPECT_FLOAT_EQ(inverse.f, -5.0f);
  EXPECT_TRUE(is_identity_layer_transform({1.00005f, 0, 0, 1, 0.005f, -0.005f}));
  EXPECT_FALSE(is_identity_layer_transform({1, 0, 0, 1, 0.02f, 0}));
}

TEST(CanvasRenderNumbers, BatchesReservationsAndCacheLimits) {
  EXPECT_EQ(canvas_base_demand(3), 38u);
  EXPECT_EQ(canvas_batch_size(2048, 38, false), 16u);
  EXPECT_EQ(canvas_batch_size(2048, 4032, false), 1u);
  EXPECT_EQ(canvas_batch_size(2048, 38, true), 1u);
  EXPECT_EQ(canvas_bind_cache_limit(1, 1), 4096u);
  EXPECT_EQ(canvas_bind_cache_limit(256, 100), 32768u);
  const gpu::Color page = page_color_clear_value(document::PaperColor{255, 0, 128});
  EXPECT_DOUBLE_EQ(page.r, 1.0);
  EXPECT_DOUBLE_EQ(page.a, 1.0);
  EXPECT_NEAR(page.b, 0.2158605, 1e-6);
  EXPECT_EQ(page_color_clear_value(std::nullopt).a, 0.0);
}

TEST(LiveFilterNumbers, CanvasBoxesAndPassRectangles) {
  const LiveFilterBox first = live_filter_canvas_box(0, 0, 300, 200);
  EXPECT_EQ(first.x0, 256.0f);
  EXPECT_EQ(first.y0, 256.0f);
  EXPECT_EQ(first.x1, 555.0f);
  EXPECT_EQ(first.y1, 455.0f);
  const LiveFilterBox middle = live_filter_canvas_box(3, 3, 4096, 4096);
  EXPECT_EQ(middle.x0, 0.0f);
  EXPECT_EQ(middle.x1, 767.0f);
  const PixelRect wide = horizontal_blur_rect(300);
  EXPECT_EQ(wide.y, 0u);
  EXPECT_EQ(wide.height, 768u);
  const PixelRect narrow = horizontal_blur_rect(12);
  EXPECT_EQ(narrow.y, 244u);
  EXPECT_EQ(narrow.height, 280u);
}

}  // namespace
}  // namespace tamsel::render
