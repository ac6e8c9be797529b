// The dirty-tile canvas render on lavapipe: while a stroke is live (its
// pixels in the overlay, the damage bounds set), the tiles under the bounds
// composed with the stroke mixed in equal a full render after the stroke
// commit; the tile list's edge cases and the bind cache's key.

#include "render/canvas_render.h"

#include <gtest/gtest.h>

#include <functional>

#include "document/edit_history.h"
#include "render/canvas_invalidation.h"
#include "render/pipeline_test_support.h"
#include "render/reference_composite.h"
#include "render/render_into_tile.h"
#include "render/stroke_commit.h"

namespace tamsel::render {
namespace {

using testing::RenderGpuTest;

constexpr std::uint32_t kDirtyW = 300, kDirtyH = 200;  // 2 x 1 tiles, the right one partial
constexpr std::uint64_t kDirtySlots = 2, kDirtyColumns = 2;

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

class DirtyCanvasRenderTest : public RenderGpuTest {
 protected:
  void SetUp() override {
    RenderGpuTest::SetUp();
    if (HasFatalFailure()) return;
    resources_.emplace(create_canvas_resources(kDirtyW, kDirtyH, 2));
    tiles_ = GpuTileDevice::create(device_, 8);
    commit_resources_ = create_tile_render_resources(device_);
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

  // `count` layers: an opaque paper of `paper` at the bottom, painted layers
  // above it (patterns from `seed` on), the active one with pixels in tile 0
  // only, so the stroke also paints where it has none.
  void build_layer_stack(std::uint64_t count, std::uint64_t active, const document::LinearRgba& paper,
                         std::uint32_t seed) {
    doc_ = {};
    doc_.grid_tile_count = kDirtySlots;
    doc_.grid_columns = kDirtyColumns;
    for (std::uint64_t i = 0; i < count; ++i) {
      document::Layer layer = document::new_raster_layer(i + 1, "layer", kDirtySlots, kDirtyColumns);
      for (std::uint64_t s = 0; s < kDirtySlots; ++s) {
        if (i == active && s == 1) continue;
        document::put_grid_tile(layer.pixels, s,
                                i == 0 ? tiles_->solid_color_tile(paper)
                                       : dirty_pattern_tile(static_cast<std::uint32_t>(seed + 10 * i + s)));
      }
      doc_.layers.push_back(std::move(layer));
    }
    doc_.active_layer = active;
    doc_.selected_layers = {active};
  }

  // The paper, the active layer and a layer above it.
  void build_document(document::BlendMode active_mode, float active_opacity, bool lock, bool masked = false) {
    build_layer_stack(3, 1, {0.8, 0.6, 0.3, 1.0}, 0);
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
  }

  // Five layers, the active one (3) in the middle: the paper, two painted
  // layers below it (Multiply and Normal at 70%) and a Screen layer above.
  void build_stacked_document() {
    build_layer_stack(5, 3, {0.3, 0.5, 0.7, 1.0}, 40);
    doc_.layers[1].blend_mode = document::BlendMode::multiply;
    doc_.layers[2].opacity = 0.7f;
    doc_.layers[4].blend_mode = document::BlendMode::screen;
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

  // The frame over `tiles` as a renderer that keeps nothing yet draws it.
  std::vector<std::uint8_t> fresh_renderer_frame(const DirtyRenderInputs& frame,
                                                 const std::vector<std::uint64_t>& tiles) {
    CanvasRenderer fresh;
    CanvasRenderState fresh_state;
    std::vector<std::vector<std::uint8_t>> levels;
    Status drawn = fresh.render_canvas_dirty_tiles(dirty_inputs(), frame, fresh_state, levels, tiles);
    EXPECT_TRUE(drawn.ok()) << drawn.error().message;
    return dirty_canvas_bytes();
  }

  struct KeptEditCase {
    const char* name;
    std::function<void(document::Document&)> edit;
    // The edit keeps the revision and marks the tiles it changed (tile 0):
    // the frame's full render draws them before the dirty render.
    bool marks_tiles = false;
  };

  // For each edit: the stack `build` makes, two frames over both tiles (the
  // second drawn from the composites `kept` keeps), the edit, and the next
  // frame. That frame equals the frame of a renderer that keeps nothing,
  // byte for byte, and the CPU reference within one step.
  void check_kept_composites_follow(const std::vector<KeptEditCase>& cases, const std::function<void()>& build,
                                    const KeptCompositeCache& (CanvasRenderer::*kept)() const) {
    const std::vector<std::uint64_t> tiles{0, 1};
    for (const KeptEditCase& c : cases) {
      SCOPED_TRACE(c.name);
      build();
      DirtyRenderInputs no_stroke = live_stroke_inputs(0);
      no_stroke.stroke_view = {};
      renderer_.emplace();
      state_ = {};
      ASSERT_TRUE(full_render().ok());
      ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), no_stroke, state_, levels_, tiles).ok());
      ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), no_stroke, state_, levels_, tiles).ok());
      EXPECT_EQ(((*renderer_).*kept)().stored(), 2u);
      EXPECT_EQ(((*renderer_).*kept)().reused(), 2u);

      c.edit(doc_);
      if (c.marks_tiles) {
        mark_canvas_tiles_dirty(invalidation_, std::vector<std::uint64_t>{0});
        ASSERT_TRUE(
            renderer_->render_canvas_full(dirty_inputs(), state_, {invalidation_.canvas_dirty_tiles, levels_}).ok());
      }
      ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), no_stroke, state_, levels_, tiles).ok());
      const auto cached = dirty_canvas_bytes();
      EXPECT_EQ(cached, fresh_renderer_frame(no_stroke, tiles));
      std::size_t where = 0, over = 0;
      EXPECT_LE(dirty_worst_difference(cached, reference_compose_canvas(doc_, kDirtyW, kDirtyH, {}), &where, &over), 1)
          << over << " values off by more than 1; first worst at byte " << where;
    }
  }

  // Six layers: the paper, a painted layer, the active one (2) and three
  // painted Normal layers above it, the middle one at 60%.
  void build_top_stack() {
    build_layer_stack(6, 2, {0.9, 0.85, 0.7, 1.0}, 60);
    doc_.layers[4].opacity = 0.6f;
  }

  // Puts `members` into a new folder of `mode` and `opacity`.
  void put_in_folder(std::uint64_t id, document::BlendMode mode, float opacity,
                     std::initializer_list<std::size_t> members) {
    document::Folder folder;
    folder.id = id;
    folder.blend_mode = mode;
    folder.opacity = opacity;
    doc_.folders.push_back(folder);
    for (const std::size_t i : members) doc_.layers[i].folder = id;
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

// Where the dirty render may start from the kept composite of the layers
// below the active one: only where the walk there is at the top level, not
// skipping a hidden folder, and the active layer sets its own clip base.
TEST(BelowCompositeResumeTest, ThePlaceOfTheActiveLayer) {
  using document::CompositeKind;
  using document::CompositeOrderEntry;
  const auto layer = [](std::uint64_t index) {
    CompositeOrderEntry e;
    e.kind = CompositeKind::layer;
    e.layer_index = index;
    return e;
  };
  const auto folder = [](CompositeKind kind, std::uint64_t id, bool visible, bool pass_through) {
    CompositeOrderEntry e;
    e.kind = kind;
    e.folder_id = id;
    e.visible = visible;
    e.pass_through = pass_through;
    return e;
  };
  const auto begin = [&](std::uint64_t id, bool visible, bool pass_through) {
    return folder(CompositeKind::folder_begin, id, visible, pass_through);
  };
  const auto end = [&](std::uint64_t id, bool pass_through) {
    return folder(CompositeKind::folder_end, id, true, pass_through);
  };
  struct Case {
    const char* name;
    std::vector<CompositeOrderEntry> order;
    bool clipped = false;
    std::optional<std::size_t> expected;
  };
  const std::vector<Case> cases = {
      {"top level", {layer(0), layer(1), layer(2)}, false, 1},
      {"after a closed folder", {begin(7, true, false), layer(0), end(7, false), layer(1), layer(2)}, false, 3},
      {"in a pass-through folder", {layer(0), begin(7, true, true), layer(1), end(7, true), layer(2)}, false, 2},
      {"in an isolated folder", {layer(0), begin(7, true, false), layer(1), end(7, false), layer(2)}, false,
       std::nullopt},
      {"in a hidden folder", {layer(0), begin(7, false, true), layer(1), end(7, true), layer(2)}, false,
       std::nullopt},
      {"clipped", {layer(0), layer(1), layer(2)}, true, std::nullopt},
      {"not in the order", {layer(0), layer(2)}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<document::Layer> layers(3);
    layers[1].clipped = c.clipped;
    EXPECT_EQ(below_composite_resume_position(layers, c.order, 1), c.expected);
  }
}

// A stroke's frames start from the kept composite of the layers below the
// active one; every change that can reach those layers makes the next frame
// compose them again, so the frame matches a fresh renderer's and the CPU
// reference after each.
TEST_F(DirtyCanvasRenderTest, KeptCompositesBelowTheActiveLayerFollowEveryEdit) {
  const auto bump = [](document::Document& doc) { ++doc.revision; };
  const std::vector<KeptEditCase> cases = {
      {"pixels below, in place",
       [&](document::Document& doc) { document::put_grid_tile(doc.layers[1].pixels, 0, dirty_pattern_tile(91)); },
       true},
      {"pixels below, with a new revision",
       [&](document::Document& doc) {
         document::put_grid_tile(doc.layers[2].pixels, 1, dirty_pattern_tile(92));
         bump(doc);
       }},
      {"opacity above",
       [&](document::Document& doc) {
         doc.layers[4].opacity = 0.3f;
         bump(doc);
       }},
      {"visibility below",
       [&](document::Document& doc) {
         doc.layers[1].visible = false;
         bump(doc);
       }},
      {"blend mode below",
       [&](document::Document& doc) {
         doc.layers[2].blend_mode = document::BlendMode::difference;
         bump(doc);
       }},
      {"mask below",
       [&](document::Document& doc) {
         doc.layers[2].mask = document::LayerMask{
             document::TileSlots{tiles_->solid_color_tile({0.4, 0.4, 0.4, 1.0}), nullptr}, true};
         bump(doc);
       }},
      {"order",
       [&](document::Document& doc) {
         std::swap(doc.layers[1], doc.layers[4]);
         bump(doc);
       }},
      {"active layer", [](document::Document& doc) { doc.active_layer = 2; }},
  };
  check_kept_composites_follow(cases, [&] { build_stacked_document(); }, &CanvasRenderer::below_composites);
}

// With the live stroke over the active layer, the frames that start from the
// kept composites equal the frame that made them.
TEST_F(DirtyCanvasRenderTest, AStrokeFrameFromKeptCompositesEqualsTheFirst) {
  build_stacked_document();
  ASSERT_TRUE(full_render().ok());
  const std::vector<std::uint64_t> tiles{0, 1};
  ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), live_stroke_inputs(3), state_, levels_, tiles).ok());
  const auto first = dirty_canvas_bytes();
  ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), live_stroke_inputs(3), state_, levels_, tiles).ok());
  EXPECT_EQ(renderer_->below_composites().reused(), 2u);
  EXPECT_EQ(dirty_canvas_bytes(), first);
}

// A frame with damage bounds draws the stroke again only under them: inside,
// the pixels are those of a frame over whole tiles, outside they stay as they
// were; the composites it keeps below the active layer are whole.
TEST_F(DirtyCanvasRenderTest, DamageBoundsLimitTheFrameToTheirPixels) {
  const paint::DirtyRect damages[] = {{40, 10, 120, 90}, {100, 50, 290, 150}};
  for (const paint::DirtyRect& damage : damages) {
    SCOPED_TRACE(::testing::Message() << damage.x0 << "," << damage.y0 << " to " << damage.x1 << "," << damage.y1);
    build_stacked_document();
    renderer_.emplace();
    state_ = {};
    ASSERT_TRUE(full_render().ok());
    const auto before = dirty_canvas_bytes();
    const auto tiles = tile_indices_for_canvas_rect(kDirtyW, kDirtyH, damage.x0, damage.y0, damage.x1, damage.y1);
    DirtyRenderInputs limited = live_stroke_inputs(3);
    limited.damage = damage;
    ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), limited, state_, levels_, tiles).ok());
    const auto during = dirty_canvas_bytes();
    // The next frame over whole tiles starts from the composites kept above.
    ASSERT_TRUE(
        renderer_->render_canvas_dirty_tiles(dirty_inputs(), live_stroke_inputs(3), state_, levels_, tiles).ok());
    EXPECT_EQ(renderer_->below_composites().reused(), tiles.size());
    const auto from_kept = dirty_canvas_bytes();

    renderer_.emplace();
    state_ = {};
    ASSERT_TRUE(full_render().ok());
    ASSERT_TRUE(
        renderer_->render_canvas_dirty_tiles(dirty_inputs(), live_stroke_inputs(3), state_, levels_, tiles).ok());
    const auto whole = dirty_canvas_bytes();
    EXPECT_EQ(from_kept, whole);
    std::size_t inside_off = 0, outside_off = 0, changed = 0;
    for (std::size_t i = 0; i < during.size(); ++i) {
      const std::size_t x = (i / 4) % kDirtyW, y = (i / 4) / kDirtyW;
      const bool inside = x >= damage.x0 && x <= damage.x1 && y >= damage.y0 && y <= damage.y1;
      if (inside) {
        inside_off += during[i] != whole[i];
        changed += during[i] != before[i];
      } else {
        outside_off += during[i] != before[i];
      }
    }
    EXPECT_EQ(inside_off, 0u);
    EXPECT_EQ(outside_off, 0u);
    EXPECT_GT(changed, 0u);  // the stroke shows under the damage
  }
}

// The top of the stack laid over the rest as one composite, over a table of
// stacks: the frame matches the CPU reference (a part kept that does not
// draw with Normal, or a clip base lost to it, would not), and the frame
// from the kept composites equals the one that made them.
TEST_F(DirtyCanvasRenderTest, TheKeptTopOfTheStackComposesAsItsLayersDo) {
  using document::BlendMode;
  struct Case {
    const char* name;
    std::function<void()> shape;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"a Normal run", [] {}, true},
      {"a Screen layer right above", [&] { doc_.layers[3].blend_mode = BlendMode::screen; }, true},
      {"a Multiply layer on top", [&] { doc_.layers[5].blend_mode = BlendMode::multiply; }, false},
      {"clipped onto the active layer", [&] { doc_.layers[3].clipped = true; }, true},
      {"clipped inside the part", [&] { doc_.layers[4].clipped = true; }, true},
      {"a hidden Difference layer",
       [&] {
         doc_.layers[4].visible = false;
         doc_.layers[4].blend_mode = BlendMode::difference;
       },
       true},
      {"a masked layer",
       [&] {
         doc_.layers[4].mask =
             document::LayerMask{document::TileSlots{tiles_->solid_color_tile({0.3, 0.3, 0.3, 1.0}), nullptr}, true};
       },
       true},
      {"an isolated folder holding a Multiply layer",
       [&] {
         put_in_folder(1, BlendMode::normal, 0.8f, {3, 4});
         doc_.layers[4].blend_mode = BlendMode::multiply;
       },
       true},
      {"a pass-through folder", [&] { put_in_folder(1, BlendMode::pass_through, 1.0f, {4, 5}); }, true},
      {"a pass-through folder at half opacity", [&] { put_in_folder(1, BlendMode::pass_through, 0.5f, {4, 5}); },
       false},
  };
  const std::vector<std::uint64_t> tiles{0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_top_stack();
    c.shape();
    renderer_.emplace();
    state_ = {};
    ASSERT_TRUE(full_render().ok());
    DirtyRenderInputs no_stroke = live_stroke_inputs(0);
    no_stroke.stroke_view = {};
    ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), no_stroke, state_, levels_, tiles).ok());
    const auto first = dirty_canvas_bytes();
    std::size_t where = 0, over = 0;
    EXPECT_LE(dirty_worst_difference(first, reference_compose_canvas(doc_, kDirtyW, kDirtyH, {}), &where, &over), 1)
        << over << " values off by more than 1; first worst at byte " << where;
    ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), no_stroke, state_, levels_, tiles).ok());
    EXPECT_EQ(dirty_canvas_bytes(), first);
    EXPECT_EQ(renderer_->top_composites().stored(), c.kept ? 2u : 0u);
    EXPECT_EQ(renderer_->top_composites().reused(), c.kept ? 2u : 0u);
  }
}

// Every change that can reach the layers above the active one makes the next
// frame compose the top of the stack again: it equals the frame of a
// renderer that keeps nothing, byte for byte, and the CPU reference.
TEST_F(DirtyCanvasRenderTest, TheKeptTopOfTheStackFollowsEveryEdit) {
  const auto bump = [](document::Document& doc) { ++doc.revision; };
  const std::vector<KeptEditCase> cases = {
      {"pixels above, in place",
       [&](document::Document& doc) { document::put_grid_tile(doc.layers[4].pixels, 0, dirty_pattern_tile(93)); },
       true},
      {"pixels above, with a new revision",
       [&](document::Document& doc) {
         document::put_grid_tile(doc.layers[5].pixels, 1, dirty_pattern_tile(94));
         bump(doc);
       }},
      {"opacity above",
       [&](document::Document& doc) {
         doc.layers[4].opacity = 0.2f;
         bump(doc);
       }},
      {"visibility above",
       [&](document::Document& doc) {
         doc.layers[5].visible = false;
         bump(doc);
       }},
      {"blend mode above",
       [&](document::Document& doc) {
         doc.layers[3].blend_mode = document::BlendMode::multiply;
         bump(doc);
       }},
      {"clipping above",
       [&](document::Document& doc) {
         doc.layers[4].clipped = true;
         bump(doc);
       }},
      {"mask above",
       [&](document::Document& doc) {
         doc.layers[3].mask = document::LayerMask{
             document::TileSlots{tiles_->solid_color_tile({0.4, 0.4, 0.4, 1.0}), nullptr}, true};
         bump(doc);
       }},
      {"order",
       [&](document::Document& doc) {
         std::swap(doc.layers[1], doc.layers[4]);
         bump(doc);
       }},
      {"active layer", [](document::Document& doc) { doc.active_layer = 3; }},
  };
  check_kept_composites_follow(cases, [&] { build_top_stack(); }, &CanvasRenderer::top_composites);
}

// With the live stroke, a first frame limited to damage bounds keeps the top
// of the stack whole: the next frame over whole tiles, drawn from the kept
// composites, equals a renderer's that keeps nothing.
TEST_F(DirtyCanvasRenderTest, StrokeFramesOverTheKeptTopEqualAFreshFrame) {
  build_top_stack();
  ASSERT_TRUE(full_render().ok());
  const std::vector<std::uint64_t> tiles{0, 1};
  DirtyRenderInputs limited = live_stroke_inputs(3);
  limited.damage = paint::DirtyRect{100, 50, 290, 150};
  ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), limited, state_, levels_, tiles).ok());
  ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), live_stroke_inputs(3), state_, levels_, tiles).ok());
  EXPECT_EQ(renderer_->top_composites().reused(), 2u);
  const auto from_kept = dirty_canvas_bytes();
  EXPECT_EQ(from_kept, fresh_renderer_frame(live_stroke_inputs(3), tiles));
}

// A stroke frame whose tiles have their kept composites draws each tile
// straight into the canvas; over a table of active layers and strokes it
// equals, byte for byte, the frame a renderer that keeps nothing draws
// through its tile targets. Where a layer other than the active one lies
// between the kept parts, the frame goes through the targets.
TEST_F(DirtyCanvasRenderTest, AFrameDrawnStraightIntoTheCanvasEqualsOneThroughTheTargets) {
  using document::BlendMode;
  struct Case {
    const char* name;
    std::function<void()> shape;
    std::function<void(DirtyRenderInputs&)> stroke;
    bool onto_canvas = true;
  };
  const auto none = [](DirtyRenderInputs&) {};
  const std::vector<Case> cases = {
      {"Normal under a kept top", [] {}, none},
      {"Multiply at 70% with a Multiply stroke",
       [&] {
         doc_.layers[2].blend_mode = BlendMode::multiply;
         doc_.layers[2].opacity = 0.7f;
       },
       [](DirtyRenderInputs& d) { d.active.stroke_blend_mode = 3; }},
      {"Dissolve at half opacity",
       [&] {
         doc_.layers[2].blend_mode = BlendMode::dissolve;
         doc_.layers[2].opacity = 0.5f;
       },
       none},
      {"Lock Transparency, erasing",
       [&] { doc_.layers[2].alpha_locked = true; },
       [](DirtyRenderInputs& d) { d.active.erasing = true; }},
      {"damage bounds across both tiles", [] {},
       [](DirtyRenderInputs& d) { d.damage = paint::DirtyRect{100, 50, 290, 150}; }},
      {"into the layer's mask",
       [&] {
         doc_.layers[2].mask =
             document::LayerMask{document::TileSlots{tiles_->solid_color_tile({0.3, 0.3, 0.3, 1.0}), nullptr}, true};
         into_mask_ = true;
       },
       none},
      {"the active layer on top (no top part)", [&] { doc_.active_layer = 5; }, none},
      {"a Screen layer between the kept parts", [&] { doc_.layers[3].blend_mode = BlendMode::screen; }, none, false},
  };
  const std::vector<std::uint64_t> tiles{0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_top_stack();
    into_mask_ = false;
    c.shape();
    renderer_.emplace();
    state_ = {};
    ASSERT_TRUE(full_render().ok());
    DirtyRenderInputs frame = live_stroke_inputs(0);
    c.stroke(frame);
    // The first frame keeps the composites the later ones start from.
    ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), frame, state_, levels_, tiles).ok());
    EXPECT_EQ(renderer_->tiles_drawn_onto_canvas(), 0u);
    ASSERT_TRUE(renderer_->render_canvas_dirty_tiles(dirty_inputs(), frame, state_, levels_, tiles).ok());
    EXPECT_EQ(renderer_->tiles_drawn_onto_canvas(), c.onto_canvas ? tiles.size() : 0u);
    const auto onto = dirty_canvas_bytes();
    EXPECT_EQ(onto, fresh_renderer_frame(frame, tiles));
  }
}

}  // namespace
}  // namespace tamsel::render
