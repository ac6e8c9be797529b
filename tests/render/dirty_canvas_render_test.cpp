// The dirty-tile canvas render on lavapipe: while a stroke is live (its
// pixels in the overlay, the damage bounds set), the tiles under the bounds
// composed with the stroke mixed in equal a full render after the stroke
// commit; the tile list's edge cases and the bind cache's key.

#include "render/canvas_render.h"

#include <gtest/gtest.h>

#include "document/edit_history.h"
#include "render/canvas_invalidation.h"
#include "render/pipeline_test_support.h"
#include "render/render_into_tile.h"
#include "render/stroke_commit.h"

namespace tamsel::render {
namespace {

using testing::RenderGpuTest;

constexpr std::uint32_t kDirtyW = 300, kDirtyH = 200;  // 2 x 1 tiles, the right one partial
constexpr std::uint64_t kDirtySlots = 2, kDirtyColumns = 2;

class DirtyCanvasRenderTest : public RenderGpuTest {
 protected:
  void SetUp() override {
    RenderGpuTest::SetUp();
    if (HasFatalFailure()) return;
    resources_.emplace(create_canvas_resources(kDirtyW, kDirtyH, 2));
    tiles_ = GpuTileDevice::create(device_, 8);
    commit_resources_ = create_tile_render_resources(device_, resources_->pipelines.layouts.tile_draw);
    // The live stroke: RGBA8 sRGB-encoded, straight alpha, with clear and
    // opaque pixels among the partly covered ones.
    stroke_bytes_ = gpu::testing::pattern(std::size_t{kDirtyW} * kDirtyH * 4, 21);
    for (std::size_t i = 0; i < std::size_t{kDirtyW} * kDirtyH; ++i) {
      if (i % 3 == 0) stroke_bytes_[i * 4 + 3] = 0;
      if (i % 7 == 0) stroke_bytes_[i * 4 + 3] = 255;
    }
    stroke_ = device_.create_texture({"live stroke",
                                      {kDirtyW, kDirtyH, 1},
                                      1,
                                      gpu::TextureDimension::d2,
                                      gpu::TextureFormat::rgba8_unorm,
                                      gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst,
                                      {}});
    queue_.write_texture({stroke_, 0, {}}, stroke_bytes_, {0, kDirtyW * 4, kDirtyH}, {kDirtyW, kDirtyH, 1});
    selection_ = device_.create_texture({"selection",
                                         {kDirtyW, kDirtyH, 1},
                                         1,
                                         gpu::TextureDimension::d2,
                                         gpu::TextureFormat::r8_unorm,
                                         gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst,
                                         {}});
    queue_.write_texture({selection_, 0, {}}, std::vector<std::uint8_t>(std::size_t{kDirtyW} * kDirtyH, 255),
                         {0, kDirtyW, kDirtyH}, {kDirtyW, kDirtyH, 1});
    reset_canvas_invalidation(invalidation_, kDirtyW, kDirtyH);
  }
  void TearDown() override {
    renderer_.reset();
    resources_.reset();
    history_ = {};
    doc_ = {};
    tiles_.reset();
    RenderGpuTest::TearDown();
  }

  document::TileRef dirty_pattern_tile(std::uint32_t seed) {
    return tiles_->new_tile_from_raw(testing::page_bytes(testing::premultiplied_pattern(document::kTilePixels, seed)));
  }

  // An opaque bottom layer, the active layer (pixels in tile 0 only, so the
  // stroke also paints where it has none) and a layer above it.
  void build_document(document::BlendMode active_mode, float active_opacity, bool lock, bool masked = false) {
    doc_ = {};
    doc_.grid_tile_count = kDirtySlots;
    doc_.grid_columns = kDirtyColumns;
    for (std::uint64_t i = 0; i < 3; ++i) {
      document::Layer layer = document::new_raster_layer(i + 1, "layer", kDirtySlots, kDirtyColumns);
      for (std::uint64_t s = 0; s < kDirtySlots; ++s) {
        if (i == 1 && s == 1) continue;
        document::put_grid_tile(layer.pixels, s,
                                i == 0 ? tiles_->solid_color_tile({0.8, 0.6, 0.3, 1.0})
                                       : dirty_pattern_tile(static_cast<std::uint32_t>(10 * i + s)));
      }
      doc_.layers.push_back(std::move(layer));
    }
    doc_.layers[1].blend_mode = active_mode;
    doc_.layers[1].opacity = active_opacity;
    doc_.layers[1].alpha_locked = lock;
    // A mask with a grey tile over tile 0 and none (white) over tile 1.
    if (masked) {
      doc_.layers[1].mask =
          document::LayerMask{document::TileSlots{tiles_->solid_color_tile({0.2, 0.2, 0.2, 1.0}), nullptr}, true};
    }
    doc_.layers[2].blend_mode = document::BlendMode::screen;
    doc_.layers[2].opacity = 0.6f;
    doc_.active_layer = 1;
    doc_.selected_layers = {1};
  }

  CanvasRenderInputs dirty_inputs() {
    CanvasRenderInputs in;
    in.device = device_;
    in.queue = queue_;
    in.tiles = tiles_.get();
    in.resources = &*resources_;
    in.document = &doc_;
    in.width = kDirtyW;
    in.height = kDirtyH;
    return in;
  }

  DirtyRenderInputs live_stroke_inputs(std::uint8_t stroke_mode) {
    DirtyRenderInputs d;
    const document::Layer& active = doc_.layers[doc_.active_layer];
    d.active.layer_blend_mode = static_cast<std::uint8_t>(active.blend_mode);
    d.active.layer_opacity = active.opacity;
    d.active.transparency_locked = active.alpha_locked;
    d.active.mask_enabled = active.mask && active.mask->enabled;
    d.active.stroke_into_mask = d.active.mask_enabled && into_mask_;
    d.active.stroke_blend_mode = stroke_mode;
    d.active.canvas_width = kDirtyW;
    d.active.canvas_height = kDirtyH;
    gpu::TextureViewDescriptor plain;
    d.stroke_view = stroke_.create_view(plain);
    return d;
  }

  Status full_render() {
    mark_all_canvas_tiles(invalidation_.canvas_dirty_tiles, kDirtyW, kDirtyH);
    return renderer_->render_canvas_full(dirty_inputs(), state_, {invalidation_.canvas_dirty_tiles, levels_});
  }

  std::vector<std::uint8_t> dirty_canvas_bytes() {
    return read_texture(resources_->canvas, 0, {kDirtyW, kDirtyH, 1});
  }

  std::optional<StartupResources> resources_;
  std::shared_ptr<GpuTileDevice> tiles_;
  std::optional<CanvasRenderer> renderer_{std::in_place};
  CanvasRenderState state_;
  CanvasInvalidation invalidation_;
  std::vector<std::vector<std::uint8_t>> levels_;
  TileRenderResources commit_resources_;
  std::vector<std::uint8_t> stroke_bytes_;
  gpu::Texture stroke_, selection_;
  document::Document doc_;
  document::EditHistory history_;
  bool into_mask_ = false;
};

int dirty_worst_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                           std::size_t* where, std::size_t* over) {
  int worst = a.size() == b.size() ? 0 : 256;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const int d = std::abs(int{a[i]} - int{b[i]});
    if (d > 1) ++*over;
    if (d > worst) {
      worst = d;
      *where = i;
    }
  }
  return worst;
}

// The frame's dirty render during a stroke against the full render of the
// committed stroke, for stroke modes, layer modes and Lock Transparency.
TEST_F(DirtyCanvasRenderTest, ALiveStrokeRendersAsTheCommittedStrokeWill) {
  struct Case {
    document::BlendMode layer_mode;
    float layer_opacity;
    bool lock;
    std::uint8_t stroke_mode;
    bool into_mask = false;
  };
  const Case cases[] = {{document::BlendMode::normal, 1.0f, false, 0},
                        {document::BlendMode::multiply, 0.7f, false, 3},
                        {document::BlendMode::normal, 1.0f, true, 0},
                        {document::BlendMode::overlay, 0.5f, false, 12},
                        // Painting the layer's mask: the live form against the mask commit.
                        {document::BlendMode::normal, 1.0f, false, 0, true},
                        {document::BlendMode::multiply, 0.8f, false, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "layer mode " << int(c.layer_mode) << ", stroke mode " << int(c.stroke_mode)
                                      << (c.lock ? ", locked" : "") << (c.into_mask ? ", into the mask" : ""));
    build_document(c.layer_mode, c.layer_opacity, c.lock, c.into_mask);
    into_mask_ = c.into_mask;
    ASSERT_TRUE(full_render().ok());
    // The stroke's bounds as the frame takes them from the damage bounds.
    invalidation_.damage_bounds.tracking = true;
    invalidation_.damage_bounds.rect = paint::DirtyRect{40, 10, 290, 190};
    const paint::DirtyRect rect = *std::exchange(invalidation_.damage_bounds.rect, std::nullopt);
    const auto tiles = tile_indices_for_canvas_rect(kDirtyW, kDirtyH, rect.x0, rect.y0, rect.x1, rect.y1);
    ASSERT_EQ(tiles, (std::vector<std::uint64_t>{0, 1}));
    Status live = renderer_->render_canvas_dirty_tiles(dirty_inputs(), live_stroke_inputs(c.stroke_mode), state_,
                                                       levels_, tiles);
    ASSERT_TRUE(live.ok()) << live.error().message;
    const auto during = dirty_canvas_bytes();

    gpu::TextureViewDescriptor plain;
    StrokeCommitContext commit{doc_,
                               history_,
                               *tiles_,
                               queue_,
                               device_,
                               commit_resources_,
                               create_tile_source_group(device_, commit_resources_, stroke_.create_view(plain),
                                                        selection_.create_view()),
                               TileRenderCanvas{kDirtyW, kDirtyH, false, false},
                               invalidation_,
                               {}};
    commit.stroke_blend_mode = c.stroke_mode;
    commit.mask_editing_mode = c.into_mask;
    commit.active_layer_mask_edit = c.into_mask;
    Status committed = commit_stroke_tiles_to_active_target(commit, tiles);
    ASSERT_TRUE(committed.ok()) << committed.error().message;
    ++doc_.revision;
    ASSERT_TRUE(full_render().ok());
    const auto after = dirty_canvas_bytes();
    std::size_t where = 0, over = 0;
    const int worst = dirty_worst_difference(during, after, &where, &over);
    // The commit stores the stroked layer through the device's sRGB encoder,
    // the live form rounds it by the formula: at a rounding boundary the two
    // may pick neighbouring bytes, which a few pixels carry one step further.
    EXPECT_LE(over, during.size() / 10000);
    EXPECT_LE(worst, 2) << over << " values off by more than 1; pixel (" << (where / 4) % kDirtyW << ", " << (where / 4) / kDirtyW << ") channel "
                        << where % 4 << ": " << int{during[where]} << " during the stroke, " << int{after[where]}
                        << " after the commit";
  }
}

// The list as given: indices past the grid are skipped without stopping the
// loop, the reduced levels are marked first, and the bind cache is emptied
// only when its key changes after it was stored.
TEST_F(DirtyCanvasRenderTest, TheTileListAndTheCacheKey) {
  build_document(document::BlendMode::normal, 1.0f, false);
  ASSERT_TRUE(full_render().ok());
  EXPECT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), live_stroke_inputs(0), state_, levels_, {}).ok());
  EXPECT_FALSE(state_.dirty_render_key.has_value());

  const auto before = dirty_canvas_bytes();
  std::vector<std::vector<std::uint8_t>> levels(1, std::vector<std::uint8_t>(kDirtySlots, 0));
  DirtyRenderInputs no_stroke = live_stroke_inputs(0);
  no_stroke.stroke_view = {};
  const std::vector<std::uint64_t> list{2, 1, 1, 7};
  ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), no_stroke, state_, levels, list).ok());
  EXPECT_EQ(levels[0], (std::vector<std::uint8_t>{0, 1}));
  // Without a live stroke the tiles come out as the full render drew them.
  EXPECT_EQ(dirty_canvas_bytes(), before);
  EXPECT_TRUE(state_.dirty_render_key.has_value());
  EXPECT_EQ(state_.dirty_cache_clears, 0u);
  EXPECT_GT(state_.dirty_bind_cache.size(), 0u);

  doc_.active_layer = 2;
  ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), no_stroke, state_, levels, list).ok());
  EXPECT_EQ(state_.dirty_cache_clears, 1u);
  // The full render empties the caches and forgets the key: no clear counted after it.
  ++doc_.revision;
  ASSERT_TRUE(full_render().ok());
  EXPECT_FALSE(state_.dirty_render_key.has_value());
  doc_.active_layer = 1;
  ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), no_stroke, state_, levels, list).ok());
  EXPECT_EQ(state_.dirty_cache_clears, 1u);
}

}  // namespace
}  // namespace tamsel::render
