#include "render/bind_cache.h"
#include "render/live_filter.h"

#include <cstring>
#include <tuple>

#include "render/pipeline_test_support.h"

namespace tamsel::render {
namespace {

using testing::bytes_of;
using testing::RenderGpuTest;

class BindCacheTest : public RenderGpuTest {
 protected:
  void SetUp() override {
    RenderGpuTest::SetUp();
    if (HasFatalFailure()) return;
    pipelines_ = build_startup_pipelines();
  }

  gpu::TextureView small_view(gpu::TextureFormat format = gpu::TextureFormat::rgba8_unorm) {
    return make_texture("small", 16, 16, format, gpu::TextureUsage::texture_binding).create_view();
  }

  StartupPipelines pipelines_;
};

TEST(TileDrawKeys, EveryFieldTellsKeysApart) {
  const TileDrawKey base{1, 2, 3, 0};
  TileDrawKeyHash hash;
  for (const TileDrawKey other : {TileDrawKey{9, 2, 3, 0}, TileDrawKey{1, 9, 3, 0}, TileDrawKey{1, 2, 9, 0},
                                  TileDrawKey{1, 2, 3, 1}}) {
    EXPECT_FALSE(base == other);
    EXPECT_NE(hash(base), hash(other));
  }
}

// Miss, then hit; a replaced mask under the same key rebuilds (and replaces)
// the entry; keys differing only in d are separate entries; after emptying,
// the next draw misses again.
TEST_F(BindCacheTest, ReusesGroupsUntilAViewIsReplaced) {
  DestinationPair targets = create_tile_target_pair(device_, 16);
  gpu::Buffer uniform = device_.create_buffer({"tile", 64, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  const gpu::TextureView source = small_view();
  const gpu::TextureView clip = small_view();
  gpu::TextureView mask = small_view(gpu::TextureFormat::r8_unorm);
  BindCache cache;
  gpu::CommandEncoder encoder = device_.create_command_encoder("draws");
  const auto draw = [&](TileDrawKey key, std::uint32_t slot, const gpu::TextureView& m) {
    return draw_layer_tile_with_bind_cache(encoder, device_, pipelines_.pipeline(1), pipelines_.layouts.compose,
                                           samplers_.nearest, cache, key, targets, slot, source, clip, m, uniform,
                                           TileDrawImmediates{});
  };
  const TileDrawKey key{4, 7, 0, 0};
  EXPECT_EQ(draw(key, 0, mask), 1u);
  EXPECT_EQ(cache.groups_created(), 1u);
  const std::uint64_t first_group = cache.find_key(key)->group.id();
  EXPECT_EQ(draw(key, 0, mask), 1u);
  EXPECT_EQ(cache.groups_created(), 1u) << "the second draw is a hit";
  // A clone of the same view still counts as the same.
  EXPECT_EQ(draw(key, 0, gpu::TextureView(mask)), 1u);
  EXPECT_EQ(cache.groups_created(), 1u);

  mask = small_view(gpu::TextureFormat::r8_unorm);
  draw(key, 0, mask);
  EXPECT_EQ(cache.groups_created(), 2u);
  EXPECT_EQ(cache.size(), 1u) << "the old entry was replaced";
  EXPECT_NE(cache.find_key(key)->group.id(), first_group);

  EXPECT_EQ(draw({4, 7, 0, 1}, 1, mask), 0u);
  EXPECT_EQ(cache.size(), 2u);

  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  draw(key, 0, mask);
  draw(key, 0, mask);
  EXPECT_EQ(cache.groups_created(), 4u) << "miss after emptying, then hit";
  queue_.submit({encoder.finish()});
}

// A right-edge rectangle of width 100 gets (100/256, 1, 0, 0) and changes
// only its own columns; an empty rectangle records nothing and leaves the
// slot alone; the same source view reuses the slot's group.
// Two tiles composed side by side: their draws share one pass, each reads
// its own source texels and writes only its own region; a clear is skipped
// only while nothing has been recorded since the same clear.
TEST_F(BindCacheTest, BatchedDrawsShareAPassAndKeepToTheirRegions) {
  DestinationPair targets = create_tile_target_pair(device_, 512);  // 512 x 512, tiles in the top row
  gpu::Buffer uniform = device_.create_buffer({"tile", 64, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  // Left half 64, right half 192, opaque: drawn as a composite (raw source).
  gpu::Texture source = make_texture("halves", 512, 256, gpu::TextureFormat::rgba8_unorm,
                                     gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst);
  std::vector<std::uint8_t> bytes(std::size_t{512} * 256 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const std::uint8_t v = (i / 4) % 512 < 256 ? 64 : 192;
    bytes[i] = bytes[i + 1] = bytes[i + 2] = v;
    bytes[i + 3] = 255;
  }
  queue_.write_texture({source, 0, {}}, bytes, {0, 512 * 4, 256}, {512, 256, 1});
  const gpu::TextureView source_view = source.create_view();
  const gpu::TextureView plain = small_view();
  BindCache cache;
  gpu::CommandEncoder encoder = device_.create_command_encoder("batch");
  {
    ComposePasses passes(encoder);
    passes.clear(targets.view[1], {0.0, 0.0, 0.0, 0.0});
    passes.clear(targets.view[0], {0.0, 0.0, 0.0, 0.0});
    passes.clear(targets.view[0], {0.0, 0.0, 0.0, 0.0});
    EXPECT_EQ(passes.passes_begun(), 2u) << "the same clear again is skipped";
    TileDrawImmediates imm;
    imm.flags = kTileDrawRawSource;
    // Tile 0 (region 0, 0) reads the right half, tile 1 (region 256, 0) the left.
    for (const auto& [tile, region, origin] : {std::tuple{0u, ComposeRegion{0, 0}, 256}, {1u, {256, 0}, 0}}) {
      imm.source_origin[0] = origin;
      EXPECT_EQ(draw_layer_tile_with_stroke(encoder, device_, pipelines_.pipeline(1), pipelines_.layouts.compose,
                                            samplers_.nearest, cache, {0, tile, 0, 0}, targets, 0, source_view, plain,
                                            plain, uniform, imm, nullptr, 0, &passes, region),
                1u);
    }
    EXPECT_EQ(passes.passes_begun(), 3u) << "both draws share one pass";
    passes.clear(targets.view[0], {0.0, 0.0, 0.0, 0.0});
    EXPECT_EQ(passes.passes_begun(), 4u) << "a clear after other work is recorded";
  }
  queue_.submit({encoder.finish()});
  const std::vector<Rgba> pixels = read_rgba16f(targets.texture[1], 512, 512);
  const auto at = [&pixels](std::size_t x, std::size_t y) { return pixels[y * 512 + x]; };
  for (const std::size_t y : {0u, 128u, 255u}) {
    EXPECT_NEAR(at(0, y).r, 192.0f / 255.0f, 1e-3f);
    EXPECT_NEAR(at(255, y).r, 192.0f / 255.0f, 1e-3f);
    EXPECT_NEAR(at(256, y).r, 64.0f / 255.0f, 1e-3f);
    EXPECT_NEAR(at(511, y).a, 1.0f, 1e-3f);
  }
  EXPECT_EQ(at(100, 256).a, 0.0f) << "below the tiles nothing was drawn";
}

TEST_F(BindCacheTest, TexturedRectChangesOnlyItsColumns) {
  constexpr std::uint32_t kSide = 256;
  EXPECT_EQ(textured_rect_immediates(100, 256), (std::array<float, 4>{100.0f / 256.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(textured_rect_immediates(256, 256), (std::array<float, 4>{1.0f, 1.0f, 0.0f, 0.0f}));
  gpu::Texture source = make_texture("source", kSide, kSide, gpu::TextureFormat::rgba8_unorm,
                                     gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst);
  const auto source_bytes = gpu::testing::pattern(kSide * kSide * 4, 3);
  queue_.write_texture({source, 0, {}}, source_bytes, {0, kSide * 4, 0}, {kSide, kSide, 1});
  gpu::Texture target = make_texture("target", kSide, kSide, gpu::TextureFormat::rgba8_unorm,
                                     gpu::TextureUsage::render_attachment | gpu::TextureUsage::copy_dst |
                                         gpu::TextureUsage::copy_src);
  const std::vector<std::uint8_t> before(kSide * kSide * 4, 77);
  queue_.write_texture({target, 0, {}}, before, {0, kSide * 4, 0}, {kSide, kSide, 1});

  std::vector<TexturedRectSlot> slots(2);
  const gpu::TextureView source_view = source.create_view();
  const gpu::TextureView target_view = target.create_view();
  gpu::CommandEncoder encoder = device_.create_command_encoder("rects");
  draw_textured_rect_cached(device_, encoder, pipelines_.pipeline(15), pipelines_.layouts.sampled,
                            samplers_.nearest, slots, 1, source_view, target_view, {156, 0, 0, 256});
  EXPECT_FALSE(slots[1].group.is_valid()) << "an empty rectangle leaves the slot untouched";
  draw_textured_rect_cached(device_, encoder, pipelines_.pipeline(15), pipelines_.layouts.sampled,
                            samplers_.nearest, slots, 1, source_view, target_view, {156, 0, 100, 256});
  const std::uint64_t group = slots[1].group.id();
  draw_textured_rect_cached(device_, encoder, pipelines_.pipeline(15), pipelines_.layouts.sampled,
                            samplers_.nearest, slots, 1, source_view, target_view, {156, 0, 100, 256});
  EXPECT_EQ(slots[1].group.id(), group) << "same source view, same group";
  EXPECT_FALSE(slots[0].group.is_valid());
  queue_.submit({encoder.finish()});

  const auto after = read_texture(target, 0, {kSide, kSide, 1});
  ASSERT_EQ(after.size(), before.size());
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        const std::size_t at = (std::size_t{y} * kSide + x) * 4 + c;
        const std::uint8_t expected = x < 156 ? 77 : source_bytes[(std::size_t{y} * kSide + (x - 156)) * 4 + c];
        wrong += after[at] != expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// The filter pass clears the whole target and draws only inside its rectangle.
TEST_F(BindCacheTest, FilterPassLeavesEverythingOutsideTheRectangleTransparent) {
  constexpr std::uint32_t kSide = 32;
  const auto image = testing::premultiplied_pattern(kSide * kSide, 5);
  gpu::Texture neighbourhood = make_texture("neighbourhood", kSide, kSide, gpu::TextureFormat::rgba16_float,
                                            gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst);
  queue_.write_texture({neighbourhood, 0, {}}, testing::to_half_texels(image), {0, kSide * 8, 0},
                       {kSide, kSide, 1});
  gpu::Buffer params = device_.create_buffer({"blur", 48, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  // No taps beyond the pixel itself: the blur keeps the image.
  queue_.write_buffer(params, 0, blur_uniform_bytes(1, 0, 1.0f, 0, {0, 0, kSide - 1.0f, kSide - 1.0f}));
  gpu::BindGroupDescriptor d;
  d.label = "blur";
  d.layout = pipelines_.layouts.filter;
  d.entries.resize(2);
  d.entries[0].binding = 0;
  d.entries[0].texture_view = neighbourhood.create_view();
  d.entries[1].binding = 1;
  d.entries[1].buffer = params;
  gpu::BindGroup group = device_.create_bind_group(d);
  gpu::Texture target = make_texture("target", kSide, kSide, gpu::TextureFormat::rgba16_float,
                                     gpu::TextureUsage::render_attachment | gpu::TextureUsage::copy_dst |
                                         gpu::TextureUsage::copy_src);
  queue_.write_texture({target, 0, {}}, std::vector<std::uint8_t>(kSide * kSide * 8, 0x3C), {0, kSide * 8, 0},
                       {kSide, kSide, 1});
  gpu::CommandEncoder encoder = device_.create_command_encoder("filter");
  run_filter_pass(encoder, pipelines_.pipeline(4), group, target.create_view(), {8, 4, 16, 20});
  queue_.submit({encoder.finish()});
  const auto out = read_rgba16f(target, kSide, kSide);
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const std::size_t i = std::size_t{y} * kSide + x;
      const bool inside = x >= 8 && x < 24 && y >= 4 && y < 24;
      const Rgba want = inside ? testing::from_half_texels(testing::to_half_texels({image[i]}))[0] : Rgba{};
      wrong += out[i].r != want.r || out[i].g != want.g || out[i].b != want.b || out[i].a != want.a;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(BindCacheTest, CanvasTextureHasAnSrgbAndAUnormView) {
  const CanvasTexture canvas = create_canvas_texture(device_, 300, 200);
  EXPECT_EQ(canvas.texture.size().width, 300u);
  EXPECT_EQ(canvas.texture.format(), gpu::TextureFormat::rgba8_unorm_srgb);
  EXPECT_EQ(canvas.srgb_view.format(), gpu::TextureFormat::rgba8_unorm_srgb);
  EXPECT_EQ(canvas.unorm_view.format(), gpu::TextureFormat::rgba8_unorm);
  EXPECT_TRUE(same_view(canvas.srgb_view, canvas.srgb_view));
  EXPECT_FALSE(same_view(canvas.srgb_view, canvas.unorm_view));
  EXPECT_FALSE(same_view(gpu::TextureView(), canvas.srgb_view));
}

}  // namespace
}  // namespace tamsel::render
