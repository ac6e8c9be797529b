#include "render/stroke_commit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../gpu/gpu_test_support.h"
#include "document/undo_steps.h"
#include "render/blend.h"
#include "render/startup_resources.h"

namespace tamsel::render {
namespace {

using document::kTileBytes;
using document::TileRef;
using gpu::testing::pattern;

constexpr std::uint32_t kCanvasW = 300;
constexpr std::uint32_t kCanvasH = 200;  // 2 x 1 tiles; tile 1 reaches past the canvas edge

// A lavapipe device, the render-into-tile resources, a canvas-sized stroke
// source (straight alpha, sRGB) with a selection, and a document of one layer.
class StrokeCommitTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    store = GpuTileDevice::create(device_, 2);
    layouts = create_startup_layouts(device_);
    render = create_tile_render_resources(device_);
    source_bytes = pattern(std::size_t(kCanvasW) * kCanvasH * 4, 11);
    // Some fully transparent and fully opaque stroke pixels.
    for (std::size_t i = 0; i < std::size_t(kCanvasW) * kCanvasH; i += 5) source_bytes[i * 4 + 3] = i % 2 ? 0 : 255;
    selection_bytes = pattern(std::size_t(kCanvasW) * kCanvasH, 12);
    source = make_canvas_texture(gpu::TextureFormat::rgba8_unorm_srgb, source_bytes, 4);
    selection = make_canvas_texture(gpu::TextureFormat::r8_unorm, selection_bytes, 1);
    gpu::TextureViewDescriptor plain;
    plain.format = gpu::TextureFormat::rgba8_unorm;
    group = create_tile_source_group(device_, render, source.create_view(plain), selection.create_view());
    reset_canvas_invalidation(marks, kCanvasW, kCanvasH);
    std::fill(marks.canvas_dirty_tiles.begin(), marks.canvas_dirty_tiles.end(), 0);
    doc.grid_columns = 2;
    doc.grid_tile_count = 2;
    doc.layers.push_back(document::new_raster_layer(1, "Layer 1", 2, 2));
    doc.active_layer = 0;
  }
  void TearDown() override {
    doc = {};
    history = {};
    store.reset();
    GpuTest::TearDown();
  }

  // A canvas-sized texture with the given bytes; sRGB ones are also viewable plain.
  gpu::Texture make_canvas_texture(gpu::TextureFormat format, const std::vector<std::uint8_t>& bytes,
                                   std::uint32_t texel) {
    std::vector<gpu::TextureFormat> views;
    if (format == gpu::TextureFormat::rgba8_unorm_srgb) views.push_back(gpu::TextureFormat::rgba8_unorm);
    gpu::Texture t = device_.create_texture({"canvas source",
                                             {kCanvasW, kCanvasH, 1},
                                             1,
                                             gpu::TextureDimension::d2,
                                             format,
                                             gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst,
                                             views});
    queue_.write_texture({t, 0, {0, 0, 0}}, bytes, {0, kCanvasW * texel, kCanvasH}, {kCanvasW, kCanvasH, 1});
    return t;
  }

  StrokeCommitContext context() {
    return StrokeCommitContext{doc, history, *store, queue_, device_, render, group,
                               TileRenderCanvas{kCanvasW, kCanvasH, selection_active, false}, marks, {}};
  }

  std::vector<std::uint8_t> tile_pixels(const TileRef& tile) {
    std::vector<TileRef> list{tile};
    auto r = store->read_tiles_rgba(false, list);
    EXPECT_TRUE(r.ok()) << r.error().message;
    return r.ok() ? (*r)[0] : std::vector<std::uint8_t>{};
  }

  // The stroke pixel at a canvas position as premultiplied linear colour.
  Rgba stroke_at(std::uint32_t x, std::uint32_t y) const {
    if (x >= kCanvasW || y >= kCanvasH) return {};
    const std::uint8_t* s = &source_bytes[(std::size_t(y) * kCanvasW + x) * 4];
    const float a = s[3] / 255.0f;
    return {srgb_byte_to_linear(s[0]) * a, srgb_byte_to_linear(s[1]) * a, srgb_byte_to_linear(s[2]) * a, a};
  }

  // The CPU reference of a mode-0 draw into `before` (one tile's page bytes).
  std::vector<std::uint8_t> reference(const std::vector<std::uint8_t>& before, std::uint64_t tile_index,
                                      std::uint32_t code, float opacity, bool lock, bool clip) const {
    std::vector<std::uint8_t> out(kTileBytes);
    const std::uint32_t ox = std::uint32_t(tile_index % 2) * 256;
    const BlendMode mode = *blend_mode_from_code(code < 26 ? code : code + 1);
    for (std::uint32_t y = 0; y < 256; ++y) {
      for (std::uint32_t x = 0; x < 256; ++x) {
        const std::size_t at = (std::size_t(y) * 256 + x) * 4;
        const std::uint32_t cx = ox + x, cy = y;
        const Rgba backdrop = decode_page_texel(&before[at]);
        float cover = 1.0f;
        if (clip && selection_active) cover = cx < kCanvasW && cy < kCanvasH ? selection_bytes[cy * kCanvasW + cx] / 255.0f : 0.0f;
        Rgba r = compose_pixel(backdrop, stroke_at(cx, cy), cover, opacity, mode, cx, cy);
        if (lock) {
          const float k = r.a > 0.0f ? backdrop.a / r.a : 0.0f;
          r = {std::min(r.r * k, backdrop.a), std::min(r.g * k, backdrop.a), std::min(r.b * k, backdrop.a), backdrop.a};
        }
        encode_page_texel(r, &out[at]);
      }
    }
    return out;
  }

  static int worst_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int worst = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
  }

  std::shared_ptr<GpuTileDevice> store;
  StartupLayouts layouts;
  TileRenderResources render;
  std::vector<std::uint8_t> source_bytes, selection_bytes;
  gpu::Texture source, selection;
  gpu::BindGroup group;
  bool selection_active = true;
  CanvasInvalidation marks;
  document::Document doc;
  document::EditHistory history;
};

// Valid premultiplied page bytes (colour never above alpha).
std::vector<std::uint8_t> premultiplied_tile(std::uint32_t seed) {
  auto bytes = pattern(kTileBytes, seed);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const float a = bytes[i + 3] / 255.0f;
    for (int c = 0; c < 3; ++c) {
      Rgba px{srgb_byte_to_linear(bytes[i + c]) * a, 0, 0, a};
      std::uint8_t enc[4];
      encode_page_texel(px, enc);
      bytes[i + c] = enc[0];
    }
  }
  return bytes;
}

// Mode 0 over both tiles (one past the canvas edge) against the CPU reference,
// for a table of blend codes, opacities, Lock Transparency and selection clipping.
TEST_F(StrokeCommitTest, RenderIntoTileMatchesTheReference) {
  struct Case {
    std::uint32_t code;
    float opacity;
    bool lock, clip;
  };
  const Case cases[] = {{0, 1.0f, false, false}, {1, 0.6f, false, false}, {3, 1.7f, true, false},
                        {11, 1.0f, false, true}, {12, 0.8f, true, true},  {19, 1.0f, false, false},
                        {26, 1.0f, false, false}, {29, 0.5f, false, false}};
  const auto before = premultiplied_tile(3);
  for (const Case& c : cases) {
    for (std::uint64_t index : {0u, 1u}) {
      SCOPED_TRACE(::testing::Message() << "code " << c.code << " tile " << index);
      auto tile = store->new_tile_from_raw(before);
      TilePins pins(*store);
      auto where = store->ensure_tile_resident_for_write(tile, pins);
      ASSERT_TRUE(where.ok());
      EXPECT_TRUE(tile->gpu_newer());
      gpu::CommandEncoder encoder = device_.create_command_encoder("test");
      TileRenderOptions options;
      options.opacity = c.opacity;
      options.preserve_transparency = c.lock;
      options.selection_clip = c.clip;
      options.blend_code = c.code;
      options.uniform_slot = 70;  // slot 6
      render_into_tile(queue_, render, {kCanvasW, kCanvasH, true, false}, encoder, group,
                       {where->page.srgb_view, where->page.srgb_view, where->page.texture, where->column * 256,
                        where->row * 256, index},
                       options);
      queue_.submit({encoder.finish()});
      pins.release();
      EXPECT_LE(worst_difference(tile_pixels(tile), reference(before, index, c.code, c.opacity, c.lock, c.clip)), 1);
    }
  }
}

TEST(TileCompositeUniformTest, FieldsOfOneCall) {
  TileRenderTarget target;
  target.tile_index = 5;
  target.slot_x = 512;
  target.slot_y = 768;
  TileRenderOptions options;
  options.opacity = -0.2f;
  options.selection_clip = true;
  options.mask_target = true;
  options.blend_code = 7;
  auto u = tile_composite_uniform({1000, 600, false, true}, target, options);
  EXPECT_FLOAT_EQ(u.tile_origin[0], 0.256f);
  EXPECT_FLOAT_EQ(u.tile_origin[1], 256.0f / 600.0f);
  EXPECT_FLOAT_EQ(u.tile_size[0], 0.256f);
  EXPECT_EQ(u.opacity, 0.0f);
  EXPECT_EQ(u.selection_clip, 0.0f);  // asked for, but no selection
  EXPECT_EQ(u.smudge, 1.0f);
  EXPECT_EQ(u.mask_target, 1.0f);
  EXPECT_EQ(u.slot_origin[0], 512.0f);
  EXPECT_EQ(u.blend_code, 7u);
  options.mode = 3;
  options.opacity = 1.7f;
  u = tile_composite_uniform({1000, 600, true, true}, target, options);
  EXPECT_EQ(u.opacity, 1.0f);
  EXPECT_EQ(u.selection_clip, 1.0f);
  EXPECT_EQ(u.smudge, 0.0f);
  EXPECT_EQ(u.mask_target, 0.0f);
}

// The commit replaces the listed tiles (an empty slot gets one), pushes one
// history entry and marks the tiles; undo brings back the exact packed bytes.
TEST_F(StrokeCommitTest, CommitThenUndoRestoresPackedBytes) {
  auto original = store->new_tile_from_raw(premultiplied_tile(4));
  const document::PackedBytes original_bytes = original->packed();
  const std::vector<std::uint8_t> original_pixels = original->rgba();
  document::put_grid_tile(doc.layers[0].pixels, 0, original);
  original.reset();
  const std::uint64_t revision = doc.revision;

  auto ctx = context();
  ctx.stroke_blend_mode = 26;  // Pass Through strokes blend as Normal
  const std::uint64_t listed[] = {0, 1, 1, 9};
  ASSERT_TRUE(commit_stroke_tiles_to_active_target(ctx, listed).ok());

  ASSERT_EQ(history.undo.size(), 1u);
  EXPECT_EQ(doc.revision, revision + 1);
  EXPECT_EQ(marks.canvas_dirty_tiles, (std::vector<std::uint8_t>{1, 1}));
  EXPECT_EQ(marks.canvas_revision, 1u);
  const auto& slots = doc.layers[0].pixels.slots;
  ASSERT_TRUE(slots[0] && slots[1]);
  EXPECT_EQ(doc.layers[0].pixels.occupancy.count, 2u);
  EXPECT_LE(worst_difference(tile_pixels(slots[0]), reference(original_pixels, 0, 0, 1.0f, false, false)), 1);
  EXPECT_LE(worst_difference(tile_pixels(slots[1]), reference(std::vector<std::uint8_t>(kTileBytes, 0), 1, 0, 1.0f,
                                                              false, false)),
            1);

  document::AnimationTimeline timeline;
  document::SelectionMask pixel_selection;
  std::vector<document::ComicPanel> panels;
  document::StepServices services{timeline, pixel_selection, panels, *store, {kCanvasW, kCanvasH, 72}, nullptr};
  ASSERT_TRUE(document::undo_step(history, doc, services, {}).has_value());
  ASSERT_TRUE(slots[0]);
  EXPECT_EQ(*slots[0]->packed(), *original_bytes);
  EXPECT_FALSE(slots[1]);
}

// A tile that cannot be made resident part-way through abandons the whole
// commit: layer, history and marks stay as they were.
TEST_F(StrokeCommitTest, ResidencyFailureMidCommitChangesNothing) {
  store = GpuTileDevice::create(device_, 1);
  auto old_tile = store->new_tile_from_raw(premultiplied_tile(5));
  document::put_grid_tile(doc.layers[0].pixels, 0, old_tile);
  // 63 GPU-newer tiles leave one spare slot: the second new tile must evict
  // one, and its readback fails.
  std::vector<document::WritableTile> held;
  for (int i = 0; i < 63; ++i) {
    held.push_back(store->new_tile_from_raw(pattern(kTileBytes, 20 + i)));
    ASSERT_TRUE(store->ensure_tile_resident(held.back()).ok());
    GpuTileDevice::mark_tile_gpu_dirty(*held.back());
  }
  const auto uploads = store->stats().uploads;
  device_.inject_fault(gpu::InjectedFault::out_of_memory);
  auto ctx = context();
  const std::uint64_t listed[] = {0, 1};
  EXPECT_FALSE(record_active_layer_tile_edit(ctx, listed, 1.0f).ok());
  EXPECT_EQ(store->stats().uploads, uploads + 1);  // the first new tile was handed out
  EXPECT_EQ(doc.layers[0].pixels.slots[0], old_tile);
  EXPECT_FALSE(doc.layers[0].pixels.slots[1]);
  EXPECT_TRUE(history.undo.empty());
  EXPECT_EQ(marks.canvas_dirty_tiles, (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(marks.canvas_revision, 0u);
  for (const auto& t : held) EXPECT_TRUE(t->gpu_newer());  // no victim lost its pixels
  take_errors();  // the injected out-of-memory report
}

// Tile copies: the batch size follows the store's slot capacity; an empty
// list submits nothing; 17 tiles (on a layer of 5 x 4 slots, one of them
// held) take two submissions, give one snapshot and one new tile per index
// and leave the layer as it was.
TEST_F(StrokeCommitTest, TileCopiesAreDrawnInBatches) {
  const std::pair<std::uint64_t, std::size_t> batches[] = {{0, 1}, {1, 1}, {8, 8}, {16, 16}, {128, 16}};
  for (const auto& [capacity, batch] : batches) EXPECT_EQ(commit_batch_size(capacity), batch) << capacity;

  doc.layers.push_back(document::new_raster_layer(2, "Layer 2", 20, 5));
  auto held = store->new_tile_from_raw(premultiplied_tile(6));
  document::put_grid_tile(doc.layers[1].pixels, 3, held);
  ASSERT_TRUE(store->ensure_tile_resident(held).ok());  // opens the page (its clear is a submission)
  auto ctx = context();
  TileRenderOptions options;
  options.mode = 1;  // the source replaces the pixels

  const gpu::SubmissionIndex start = device_.last_submission();
  auto none = prepare_tile_copies(ctx, 1, {}, options);
  ASSERT_TRUE(none.ok()) << none.error().message;
  EXPECT_TRUE(none->previous.empty() && none->replacements.empty());
  EXPECT_EQ(device_.last_submission(), start);

  std::vector<std::uint64_t> listed;
  for (std::uint64_t i = 0; i < 17; ++i) listed.push_back(i);
  auto copies = prepare_tile_copies(ctx, 1, listed, options);
  ASSERT_TRUE(copies.ok()) << copies.error().message;
  EXPECT_EQ(device_.last_submission(), start + 2);
  ASSERT_EQ(copies->previous.size(), 17u);
  ASSERT_EQ(copies->replacements.size(), 17u);
  for (std::uint64_t i = 0; i < 17; ++i) {
    EXPECT_EQ(copies->previous[i].slot, i);
    EXPECT_EQ(copies->previous[i].bytes != nullptr, i == 3) << i;
    EXPECT_EQ(copies->replacements[i].first, i);
    EXPECT_TRUE(copies->replacements[i].second && copies->replacements[i].second != held) << i;
  }
  EXPECT_EQ(doc.layers[1].pixels.slots[3], held);
  EXPECT_EQ(doc.layers[1].pixels.occupancy.count, 1u);
  EXPECT_TRUE(history.undo.empty());
}

// Mask commits: an empty mask slot starts white; opacity 0 is ignored; with
// the layer's mask-edit flag clear the stroke goes to the pixels.
TEST_F(StrokeCommitTest, MaskCommit) {
  doc.layers[0].mask = document::LayerMask{{nullptr, nullptr}, true};
  selection_active = false;
  auto ctx = context();
  ctx.mask_editing_mode = true;
  const std::uint64_t listed[] = {1};
  ASSERT_TRUE(commit_mask_stroke_tiles(ctx, listed, 0.0f, 0).ok());
  EXPECT_FALSE(doc.layers[0].mask->slots[1]);
  EXPECT_TRUE(history.undo.empty());

  ctx.active_layer_mask_edit = false;
  ASSERT_TRUE(commit_stroke_tiles_to_active_target(ctx, listed).ok());
  EXPECT_TRUE(doc.layers[0].pixels.slots[1]);
  EXPECT_FALSE(doc.layers[0].mask->slots[1]);

  ctx.active_layer_mask_edit = true;
  int notified_masks = 0;
  ctx.hooks.notify_layer_pixels_changed = [&](std::uint64_t, std::span<const std::uint64_t>, bool mask) {
    notified_masks += mask ? 1 : 0;
  };
  ASSERT_TRUE(commit_stroke_tiles_to_active_target(ctx, listed).ok());
  ASSERT_TRUE(doc.layers[0].mask->slots[1]);
  EXPECT_EQ(notified_masks, 1);
  EXPECT_EQ(history.undo.back().kind(), document::HistoryKind::MaskTiles);
  const auto mask = tile_pixels(doc.layers[0].mask->slots[1]);
  ASSERT_EQ(mask.size(), kTileBytes);
  for (std::uint32_t y = 0; y < 256; y += 17) {
    for (std::uint32_t x = 0; x < 256; x += 13) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      // White under the stroke, as the reference composes it, then grey.
      const Rgba r = compose_pixel({1, 1, 1, 1}, stroke_at(256 + x, y), 1.0f, 1.0f, BlendMode::normal, 256 + x, y);
      std::uint8_t expected[4];
      const float grey = 0.3f * r.r + 0.59f * r.g + 0.11f * r.b;
      encode_page_texel({grey, grey, grey, 1.0f}, expected);
      const std::uint8_t* got = &mask[(std::size_t(y) * 256 + x) * 4];
      for (int c = 0; c < 4; ++c) EXPECT_LE(std::abs(got[c] - expected[c]), 1);
    }
  }
}

TEST(StrokeCommitTableTest, BlendCodesAndRecentColours) {
  const std::pair<std::uint8_t, std::uint32_t> codes[] = {{0, 0}, {25, 25}, {26, 0}, {27, 26}, {30, 29}, {31, 0}};
  for (const auto& [mode, code] : codes) EXPECT_EQ(blend_code_of_mode(mode), code) << int(mode);

  const RecentColor A{1, 2, 3}, B{4, 5, 6}, C{7, 8, 9};
  const std::uint32_t b = 0x040506, d = 0xFF0A0B0C;  // d's high byte does not count
  std::vector<RecentColor> list{A, B, C};
  EXPECT_EQ(push_recent_color(list, b), 3u);
  EXPECT_EQ(list, (std::vector<RecentColor>{B, A, C}));
  EXPECT_EQ(push_recent_color(list, b), 3u);
  list = {A, B, A, C};
  EXPECT_EQ(push_recent_color(list, b), 4u);
  EXPECT_EQ(list, (std::vector<RecentColor>{B, A, A, C}));
  list.assign(24, C);
  list[0] = A;
  EXPECT_EQ(push_recent_color(list, d), 24u);
  EXPECT_EQ(list.front(), (RecentColor{0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(list[1], A);
}

}  // namespace
}  // namespace tamsel::render
