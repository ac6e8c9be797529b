// Canvas Size, Image Size, the turns and flips and the crop on a small
// document on lavapipe: pixels, masks and selection channels move as the
// plane transforms say, guides and rulers get the same transform, undo puts
// back the exact tile bytes and the old size, and refusals change nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/canvas_resize.h"
#include "app/cmd_services.h"
#include "app/cmd_undo.h"
#include "app/command_executor.h"
#include "app/crop_tool.h"
#include "document/layer_structure.h"
#include "gpu/gpu_test_support.h"
#include "paint/pixel_premultiply.h"
#include "paint/plane_transforms.h"
#include "render/layer_readback.h"

namespace tamsel::app {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kRzW = 300, kRzH = 40;  // two tiles across, the second cut by the edge

// Records what a resize asks of the ruler owner and the fill renderer.
class ResizeWatchServices : public CommandServices {
 public:
  std::vector<paint::CanvasTransform> ruler_transforms;
  std::optional<document::RulerParts> rulers;
  bool fills_fail = false;
  int fill_renders = 0;
  void transform_ruler_geometry(AppState&, const paint::CanvasTransform& t) override { ruler_transforms.push_back(t); }
  std::optional<document::RulerParts> snapshot_ruler_state(AppState&) override { return rulers; }
  void restore_ruler_state(AppState&, document::RulerParts parts) override { rulers = std::move(parts); }
  bool rerender_fill_layers(AppState&) override {
    ++fill_renders;
    return !fills_fail;
  }
};

class CanvasResizeTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_bare_test_document(*app, device_, kRzW, kRzH);
    services = std::make_shared<ResizeWatchServices>();
    app->command_services = services;
    // Paper gets a gradient so that edge repeats show; an upper layer gets
    // a few opaque and half-transparent pixels and a mask.
    set_layer_pixels(0, pattern(255, 0));
    const std::size_t at = document::insert_new_raster_layer(doc(), 1);
    doc().layers[at].id = 77;
    set_layer_pixels(at, pattern(128, 255));
    document::LayerMask mask;
    Bytes m(std::size_t(kRzW) * kRzH, 255);
    for (std::uint32_t y = 0; y < 10; ++y) m[y * kRzW + 3] = 40;
    mask.slots = mask_slots(m, kRzW, kRzH);
    doc().layers[at].mask = std::move(mask);
    document::select_single_layer(doc(), at);
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  document::Document& doc() { return *app->documents.document; }
  document::TileDevice& tiles() { return *app->canvas.tile_store.device; }

  // Straight pixels: x and y in red and green, alpha as given (0 keeps a hole at x = 5).
  static Bytes pattern(std::uint8_t alpha, std::uint8_t hole_alpha) {
    Bytes px(std::size_t(kRzW) * kRzH * 4);
    for (std::uint32_t y = 0; y < kRzH; ++y)
      for (std::uint32_t x = 0; x < kRzW; ++x) {
        std::uint8_t* p = px.data() + (std::size_t(y) * kRzW + x) * 4;
        p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y * 6), p[2] = 90;
        p[3] = x == 5 ? (hole_alpha == 255 ? 0 : 255) : alpha;
      }
    return px;
  }

  void set_layer_pixels(std::size_t index, Bytes straight) {
    paint::par_premultiply_pixels(straight);
    document::Layer& layer = doc().layers[index];
    layer.pixels.slots.assign(layer.pixels.slots.size(), nullptr);
    auto packed = paint::pack_rgba_into_tiles(straight, kRzW, kRzH);
    for (std::size_t i = 0; i < packed.size(); ++i)
      if (packed[i]) layer.pixels.slots[i] = tiles().tile_from_packed_bytes(std::make_shared<const document::PackedTile>(*packed[i]));
    layer.pixels.occupancy = document::summarize_tile_occupancy(layer.pixels.slots, doc().grid_columns);
  }

  document::TileSlots mask_slots(const Bytes& plane, std::uint32_t w, std::uint32_t h) {
    auto packed = paint::pack_mask_plane_into_tiles(plane, w, h);
    document::TileSlots slots(packed.size());
    for (std::size_t i = 0; i < packed.size(); ++i)
      if (packed[i]) slots[i] = tiles().tile_from_packed_bytes(std::make_shared<const document::PackedTile>(*packed[i]));
    return slots;
  }

  Bytes layer_straight(std::size_t index) {
    Bytes px = test_layer_bytes(*app, index);
    paint::par_unpremultiply_pixels(px);
    return px;
  }
  Bytes layer_mask(std::size_t index) {
    render::StoreTileReader reader(app->canvas.tile_store);
    auto m = render::read_tile_grid_rgba(reader, *doc().layers[index].mask,
                                         {app->documents.canvas_width, app->documents.canvas_height});
    EXPECT_TRUE(m.ok());
    return m.ok() ? m->values : Bytes{};
  }

  // Every layer's tiles as their packed bytes (none for an empty slot), with the canvas size.
  std::vector<std::vector<std::optional<Bytes>>> encoded_layers() {
    std::vector<std::vector<std::optional<Bytes>>> out;
    EXPECT_TRUE(tiles().read_back_gpu_newer_tiles().ok());
    for (const document::Layer& layer : doc().layers) {
      std::vector<std::optional<Bytes>> list;
      for (const auto& t : layer.pixels.slots) list.push_back(t ? std::optional<Bytes>(*t->packed()) : std::nullopt);
      if (layer.mask)
        for (const auto& t : layer.mask->slots) list.push_back(t ? std::optional<Bytes>(*t->packed()) : std::nullopt);
      out.push_back(std::move(list));
    }
    return out;
  }

  void undo() { undo_last_edit(*app); }
  void redo() { redo_last_edit(*app); }

  std::unique_ptr<AppState> app;
  std::shared_ptr<ResizeWatchServices> services;
};

TEST_F(CanvasResizeTest, CanvasSizeGrowsWithRepeatedPaperEdgesAndUndoRestoresTheExactTiles) {
  const auto before = encoded_layers();
  const Bytes paper = layer_straight(0), upper = layer_straight(1), mask = layer_mask(1);
  canvas_size_command(*app, 310, 50, 0.0f, 0.0f);  // anchored top-left
  ASSERT_EQ(app->documents.canvas_width, 310u);
  ASSERT_EQ(app->documents.canvas_height, 50u);
  EXPECT_EQ(doc().grid_tile_count, 2u);
  EXPECT_EQ(app->documents.history.undo.size(), 1u);

  const Bytes grown_paper = layer_straight(0), grown_upper = layer_straight(1), grown_mask = layer_mask(1);
  const auto expect_paper = paint::translate_rgba_plane(paper, kRzW, kRzH, 310, 50, 0, 0, true);
  const auto expect_upper = paint::translate_rgba_plane(upper, kRzW, kRzH, 310, 50, 0, 0, false);
  const auto expect_mask = paint::translate_byte_plane(mask, kRzW, kRzH, 310, 50, 0, 0, true);
  EXPECT_EQ(grown_paper, expect_paper);
  EXPECT_EQ(grown_upper, expect_upper);
  EXPECT_EQ(grown_mask, expect_mask);
  EXPECT_EQ(grown_paper[(std::size_t(45) * 310 + 305) * 4], 299 % 256);  // the corner pixel repeated outward

  undo();
  EXPECT_EQ(app->documents.canvas_width, kRzW);
  EXPECT_EQ(app->documents.canvas_height, kRzH);
  EXPECT_EQ(encoded_layers(), before);
  redo();
  EXPECT_EQ(app->documents.canvas_width, 310u);
  EXPECT_EQ(layer_straight(1), expect_upper);
}

TEST_F(CanvasResizeTest, TurnsAndFlipsPermuteEveryPlaneAndTellTheRulers) {
  const Bytes paper = layer_straight(0), upper = layer_straight(1), mask = layer_mask(1);
  document::SelectionChannel channel{"c", Bytes(std::size_t(kRzW) * kRzH), 5, kRzW, kRzH};
  for (std::size_t i = 0; i < channel.mask.size(); ++i) channel.mask[i] = static_cast<std::uint8_t>(i % 251);
  const Bytes channel_before = channel.mask;
  doc().selection_channels.push_back(channel);
  doc().next_selection_channel_id = 6;
  doc().deliverables.artboards.push_back({1, "a", {10, 4, 50, 30}});
  services->rulers = document::RulerParts{{{77, {}}}, std::vector<std::uint64_t>{42}, std::nullopt};
  const auto before = encoded_layers();

  for (std::uint8_t code = 0; code <= 4; ++code) {
    SCOPED_TRACE(int(code));
    const auto o = static_cast<paint::PlaneOrientation>(code);
    rotate_flip_canvas_command(*app, code);
    const auto [w, h] = paint::oriented_size(kRzW, kRzH, o);
    ASSERT_EQ(app->documents.canvas_width, w);
    ASSERT_EQ(app->documents.canvas_height, h);
    EXPECT_EQ(layer_straight(0), paint::orient_rgba_plane(paper, kRzW, kRzH, o));
    EXPECT_EQ(layer_straight(1), paint::orient_rgba_plane(upper, kRzW, kRzH, o));
    EXPECT_EQ(layer_mask(1), paint::orient_byte_plane(mask, kRzW, kRzH, o));
    EXPECT_EQ(doc().selection_channels[0].mask, paint::orient_byte_plane(channel_before, kRzW, kRzH, o));
    ASSERT_FALSE(services->ruler_transforms.empty());
    EXPECT_EQ(paint::transform_orientation(services->ruler_transforms.back()), o);
    // The artboard (10, 4)-(50, 30) lands where the transform puts its corners.
    const auto p = paint::transform_point(services->ruler_transforms.back(), 10, 4);
    const auto q = paint::transform_point(services->ruler_transforms.back(), 50, 30);
    EXPECT_EQ(doc().deliverables.artboards[0].rect,
              (std::array<float, 4>{float(std::min(p[0], q[0])), float(std::min(p[1], q[1])),
                                    float(std::max(p[0], q[0])), float(std::max(p[1], q[1]))}));
    // The rulers changed by the owner in the meantime come back on undo.
    services->rulers->values = std::vector<std::uint64_t>{std::uint64_t{100} + code};
    undo();
    EXPECT_EQ(encoded_layers(), before);
    EXPECT_EQ(doc().selection_channels[0].mask, channel_before);
    EXPECT_EQ(doc().deliverables.artboards[0].rect, (std::array<float, 4>{10, 4, 50, 30}));
    EXPECT_EQ(services->rulers->values, std::vector<std::uint64_t>{42});
    EXPECT_EQ(app->documents.canvas_width, kRzW);
  }
}

TEST_F(CanvasResizeTest, ImageSizeResamplesStraightColourAndComesBack) {
  const Bytes upper = layer_straight(1);
  const auto before = encoded_layers();
  image_size_command(*app, 600, 80, 300.0f);
  EXPECT_EQ(app->documents.canvas_dpi, 300.0f);
  ASSERT_EQ(app->documents.canvas_width, 600u);
  // The stored pixels are the straight resample premultiplied again.
  Bytes expect = paint::resample_rgba_plane(upper, kRzW, kRzH, 600, 80);
  paint::par_premultiply_pixels(expect);
  EXPECT_EQ(test_layer_bytes(*app, 1), expect);
  image_size_command(*app, kRzW, kRzH, 300.0f);
  EXPECT_EQ(app->documents.history.undo.size(), 2u);
  undo();
  undo();
  EXPECT_EQ(app->documents.canvas_dpi, 96.0f);
  EXPECT_EQ(encoded_layers(), before);
}

TEST_F(CanvasResizeTest, RefusalsLeaveTheDocumentAlone) {
  const auto before = encoded_layers();
  struct Case {
    std::uint32_t w, h;
    const char* title;
  };
  const Case cases[] = {{0, 40, "Canvas size not supported"},
                        {16385, 40, "Canvas size not supported"},
                        {300, 16385, "Canvas size not supported"}};
  for (const Case& c : cases) {
    app->notice.reset();
    canvas_size_command(*app, c.w, c.h, 0, 0);
    ASSERT_TRUE(app->notice) << c.w << "x" << c.h;
    EXPECT_EQ(app->notice->title, c.title);
  }
  // An artboard the new canvas would cut.
  doc().deliverables.artboards.push_back({1, "a", {250, 0, 300, 40}});
  app->notice.reset();
  canvas_size_command(*app, 280, 40, 0, 0);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Canvas resize would cut an artboard");
  canvas_size_command(*app, 300, 40, 0, 0);  // touching the edge is fine, and nothing changes
  // Selection channels: one more than the limit.
  doc().deliverables.artboards.clear();
  for (std::uint64_t id = 1; id <= 1025; ++id)
    doc().selection_channels.push_back({"c", Bytes(std::size_t(kRzW) * kRzH), id, kRzW, kRzH});
  app->notice.reset();
  canvas_size_command(*app, 320, 40, 0, 0);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Cannot resize selection channels");
  EXPECT_EQ(app->notice->body, "Selection channels exceed the 1024 channel limit.");

  EXPECT_EQ(app->documents.canvas_width, kRzW);
  EXPECT_TRUE(app->documents.history.undo.empty());
  doc().selection_channels.clear();
  EXPECT_EQ(encoded_layers(), before);
  // A new or opened document is held to the same sides.
  EXPECT_FALSE(install_new_document(*app, tiles(), 16385, 10, std::nullopt, 72).ok());
  EXPECT_EQ(app->documents.canvas_width, kRzW);
}

TEST_F(CanvasResizeTest, DependantsFollowEvenWhenFillLayersCannotBeDrawnAgain) {
  const std::size_t at = document::insert_new_raster_layer(doc(), 2);
  doc().layers[at].id = 90;
  doc().layers[at].clone_link = document::CloneSource{77, 20000, 5};
  services->fills_fail = true;
  canvas_size_command(*app, 320, 40, 0, 0);
  EXPECT_EQ(services->fill_renders, 1);
  EXPECT_EQ(doc().layers[at].clone_link->dx, 16384);
  EXPECT_EQ(doc().layers[at].clone_link->dy, 5);
  EXPECT_TRUE(app->clone_layers.pending.contains(90));
  for (const document::Layer& layer : doc().layers)
    EXPECT_TRUE(app->canvas.invalidation.layer_changed_tiles.contains(layer.id)) << layer.id;
  // Under a quarter turn (5, 20000) becomes (-16384, 5).
  doc().layers[at].clone_link = document::CloneSource{77, 5, 20000};
  rotate_flip_canvas_command(*app, 0);
  EXPECT_EQ(doc().layers[at].clone_link->dx, -16384);
  EXPECT_EQ(doc().layers[at].clone_link->dy, 5);
}

TEST_F(CanvasResizeTest, ShadowAnglesTurnWithTheCanvas) {
  doc().layers[1].effects = std::make_unique<document::LayerEffectState>();
  document::ShadowEffect s;
  s.angle = 120;
  doc().layers[1].effects->effects.drop_shadows = {s};
  s.angle = -90;
  doc().layers[1].effects->effects.inner_shadows = {s};
  rotate_flip_canvas_command(*app, 0);
  EXPECT_EQ(doc().layers[1].effects->effects.drop_shadows[0].angle, 30.0f);
  EXPECT_EQ(doc().layers[1].effects->effects.inner_shadows[0].angle, 180.0f);
  rotate_flip_canvas_command(*app, 1);  // back to 120 and -90
  rotate_flip_canvas_command(*app, 3);
  EXPECT_EQ(doc().layers[1].effects->effects.drop_shadows[0].angle, 60.0f);
  rotate_flip_canvas_command(*app, 4);
  EXPECT_EQ(doc().layers[1].effects->effects.inner_shadows[0].angle, 90.0f);
}

TEST_F(CanvasResizeTest, ResolutionDragIsOneUndoStep) {
  auto& h = app->documents.history;
  set_document_resolution(*app, 150, true);
  set_document_resolution(*app, 200, true);
  EXPECT_EQ(h.undo.size(), 1u);
  set_document_resolution(*app, 250, false);
  EXPECT_EQ(h.undo.size(), 2u);
  for (float ignored : {0.0f, -72.0f, 250.0f, NAN}) set_document_resolution(*app, ignored, false);
  EXPECT_EQ(h.undo.size(), 2u);
  EXPECT_EQ(app->documents.canvas_dpi, 250.0f);
  undo();
  EXPECT_EQ(app->documents.canvas_dpi, 200.0f);
  undo();
  EXPECT_EQ(app->documents.canvas_dpi, 96.0f);
}

TEST_F(CanvasResizeTest, CanvasSizeAnchorsAndCommandsRoute) {
  // 300 x 40 to 150 x 20 centred: offset (-75, -10), so old (80, 15) is new (5, 5).
  const Bytes upper = layer_straight(1);
  execute_app_command(*app, {613, commands::ValuesPayload{{150, 20, 0.5, 0.5}}});
  ASSERT_EQ(app->documents.canvas_width, 150u);
  const Bytes moved = layer_straight(1);
  EXPECT_EQ(Bytes(moved.begin() + (5 * 150 + 5) * 4, moved.begin() + (5 * 150 + 5) * 4 + 4),
            Bytes(upper.begin() + (15 * 300 + 80) * 4, upper.begin() + (15 * 300 + 80) * 4 + 4));
  // An anchor of (2, -1) counts as (1, 0): growing by 10 x 10 puts the old canvas at (10, 0).
  const Bytes before_grow = layer_straight(1);
  canvas_size_command(*app, 160, 30, 2.0f, -1.0f);
  const Bytes grown = layer_straight(1);
  EXPECT_EQ(Bytes(grown.begin() + (0 * 160 + 10) * 4, grown.begin() + (0 * 160 + 10) * 4 + 4),
            Bytes(before_grow.begin(), before_grow.begin() + 4));
  execute_app_command(*app, {639, std::int64_t{2}});
  EXPECT_EQ(app->documents.history.undo.size(), 3u);
  execute_app_command(*app, {614, commands::ValuesPayload{{0, 0, 1, 1, 144}}});
  EXPECT_EQ(app->documents.canvas_dpi, 144.0f);
  EXPECT_EQ(app->documents.canvas_width, 160u);
}

TEST_F(CanvasResizeTest, VectorObjectsAndStrokesFollowTheCanvas) {
  auto child = std::make_shared<document::VectorNode>();
  child->id = 2;
  child->transform = document::Affine2D{};
  auto root = std::make_shared<document::VectorNode>();
  root->id = 1;
  root->transform = document::Affine2D{1, 0, 0, 1, 10, 4};
  root->children = {child};
  doc().layers[1].vector_content = document::VectorContent{{root}, 0, false};
  auto stroke = std::make_shared<document::VectorStroke>();
  stroke->points.resize(2);
  stroke->points[0].x = 10, stroke->points[0].y = 4;
  stroke->points[1].x = 50, stroke->points[1].y = 30;
  stroke->bounds = {10, 4, 50, 30};
  doc().layers[1].vector_strokes = document::VectorStrokes{{stroke}, {}};
  rotate_flip_canvas_command(*app, 0);  // (x, y) -> (40 - y, x)
  const auto& content = *doc().layers[1].vector_content;
  EXPECT_EQ(*content.roots[0]->transform, (document::Affine2D{0, 1, -1, 0, 36, 10}));
  EXPECT_EQ(*content.roots[0]->children[0]->transform, (document::Affine2D{0, 1, -1, 0, 40, 0}));
  const auto& moved = *doc().layers[1].vector_strokes->strokes[0];
  EXPECT_EQ(moved.points[0].x, 36.0f);
  EXPECT_EQ(moved.points[0].y, 10.0f);
  EXPECT_EQ(moved.bounds, (std::array<float, 4>{10, 10, 36, 50}));
  undo();
  EXPECT_EQ(doc().layers[1].vector_content->roots[0], root) << "the old tree comes back untouched";
  EXPECT_EQ(stroke->points[0].x, 10.0f);
}

// ---- the crop

TEST_F(CanvasResizeTest, CropSidesAreEvenAndBounded) {
  const std::pair<float, std::uint32_t> cases[] = {{15.4f, 16}, {3, 16}, {1001, 1000}, {1002.5f, 1002},
                                                   {20000, 16384}, {NAN, 16}, {16383.4f, 16382}};
  for (const auto& [length, side] : cases) EXPECT_EQ(crop_side(length), side) << length;
}

TEST_F(CanvasResizeTest, CropDragsAndApplies) {
  app->tools.active_tool = kToolCrop;
  reset_crop_to_canvas(*app);
  CropState& c = app->cmd.crop;
  EXPECT_EQ(c.state, kCropIdle);
  EXPECT_FALSE(crop_rect_is_edited(*app));
  // Drag the left edge's middle handle (0, 20) past the right edge: it stops 8 short.
  crop_tool_press(*app, 0, 0, 20);
  EXPECT_EQ(c.state, kCropResizing);
  crop_tool_press(*app, 1, 299, 20);
  EXPECT_EQ(c.rect[0], 292.0f);
  crop_tool_press(*app, 2, 299, 20);
  EXPECT_EQ(c.state, kCropIdle);
  // A new rectangle, then moved partly off the canvas to the left.
  crop_tool_press(*app, 0, 100, 2);
  crop_tool_press(*app, 1, 160, 38);
  crop_tool_press(*app, 2, 160, 38);
  EXPECT_EQ(c.rect, (std::array<float, 4>{100, 2, 160, 38}));
  crop_tool_press(*app, 0, 130, 20);
  EXPECT_EQ(c.state, kCropMoving);
  crop_tool_press(*app, 1, 10, 20);
  crop_tool_press(*app, 2, 10, 20);
  EXPECT_EQ(c.rect, (std::array<float, 4>{-20, 2, 40, 38}));
  EXPECT_TRUE(crop_rect_is_edited(*app));
  const Bytes upper = layer_straight(1);
  apply_crop(*app);
  // 60 x 36, the old (0, 2) now at (20, 0).
  ASSERT_EQ(app->documents.canvas_width, 60u);
  ASSERT_EQ(app->documents.canvas_height, 36u);
  EXPECT_EQ(c.state, kCropIdle);
  EXPECT_EQ(c.rect, (std::array<float, 4>{0, 0, 60, 36}));
  EXPECT_EQ(layer_straight(1), paint::translate_rgba_plane(upper, kRzW, kRzH, 60, 36, 20, -2, false));
  // Cancel puts the rectangle back over the whole canvas.
  c.rect = {1, 1, 5, 5};
  cancel_crop(*app);
  EXPECT_EQ(c.rect, (std::array<float, 4>{0, 0, 60, 36}));
  apply_crop(*app);  // the whole canvas: nothing changes
  EXPECT_EQ(app->documents.history.undo.size(), 1u);
}

TEST_F(CanvasResizeTest, CropToSelectionUsesTheSelectionBounds) {
  document::SelectionMask& sel = app->documents.selection;
  sel.mask.assign(std::size_t(kRzW) * kRzH, 0);
  sel.width = kRzW;
  for (std::uint32_t y = 3; y <= 22; ++y)
    for (std::uint32_t x = 10; x <= 41; ++x) sel.mask[y * kRzW + x] = 255;
  document::recompute_selection_bounds(sel);
  execute_app_command(*app, {374, {}});
  EXPECT_EQ(app->documents.canvas_width, 32u);
  EXPECT_EQ(app->documents.canvas_height, 20u);
  EXPECT_EQ(app->cmd.crop.state, kCropNone) << "the Crop tool is not active";
}

TEST(CanvasStepExtras, RoundTripAndRejectDamage) {
  CanvasStepExtras e;
  e.artboards = {{3, {1, 2, 3, 4}}, {9, {-1, 0, 5, 6}}};
  document::RulerParts r;
  r.guides.push_back({7, {}});
  r.guides[0].data[3] = 9;
  r.values = std::vector<std::uint64_t>{1, 2};
  r.other = std::vector<std::uint8_t>{4, 5, 6};
  e.rulers = r;
  const Bytes bytes = encode_canvas_step_extras(e);
  EXPECT_EQ(decode_canvas_step_extras(bytes), e);
  EXPECT_EQ(decode_canvas_step_extras(encode_canvas_step_extras({})), CanvasStepExtras{});
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(decode_canvas_step_extras(std::span(bytes).first(cut))) << cut;
}

}  // namespace
}  // namespace tamsel::app
