// Layer pixel replacement on a lavapipe tile store: an image becomes the
// layer's tiles byte for byte (edge tiles of a 300 x 300 canvas included),
// regions without alpha become empty slots, one undo step brings the old
// tiles back; a short image, an unknown layer and an ambiguous owner change
// nothing; out-of-grid indices are skipped while the others land.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/layer_pixel_replacement.h"
#include "app/tool_pixel_changes.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kSide = 300;  // 2 x 2 tiles; the right and bottom ones 44 pixels wide or high

class LayerPixelReplacementTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_bare_test_document(*app, device_, kSide, kSide);
    layer = document::insert_new_raster_layer(doc(), doc().layers.size());
    doc().active_layer = layer;
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }
  document::Document& doc() { return *app->documents.document; }
  std::uint64_t layer_id() { return doc().layers[layer].id; }
  std::vector<std::uint8_t> bytes() { return test_layer_bytes(*app, layer); }

  // Tile 0: a premultiplied pattern; tile 1: colour under alpha 0 only;
  // tile 2: one pixel (0, 0, 0, 1) at its far corner; tile 3: transparent.
  static std::vector<std::uint8_t> pattern_image() {
    std::vector<std::uint8_t> img(std::size_t{kSide} * kSide * 4, 0);
    for (std::uint32_t y = 0; y < kSide; ++y) {
      for (std::uint32_t x = 0; x < kSide; ++x) {
        std::uint8_t* p = &img[(std::size_t{y} * kSide + x) * 4];
        if (x < 256 && y < 256) {
          const std::uint8_t a = static_cast<std::uint8_t>((x * 7 + y) % 256);
          p[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(a, x));
          p[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(a, y));
          p[2] = a / 2;
          p[3] = a;
        } else if (y < 256) {
          p[0] = 255;  // colour without alpha
        }
      }
    }
    img[(std::size_t{kSide - 1} * kSide + 255) * 4 + 3] = 1;
    return img;
  }

  std::unique_ptr<AppState> app;
  std::size_t layer = 0;
};

TEST_F(LayerPixelReplacementTest, ImageBecomesTilesAndUndoRestoresOldPixels) {
  // Old content: an opaque tile in slot 3, which the image leaves empty.
  std::vector<std::uint8_t> red(document::kTileBytes);
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
  (void)document::put_grid_tile(doc().layers[layer].pixels, 3, app->canvas.tile_store.device->tile_from_rgba_bytes(red));
  const std::vector<std::uint8_t> old = bytes();
  const std::uint64_t revision = doc().revision;

  std::vector<std::uint8_t> img = pattern_image();
  ASSERT_TRUE(replace_layer_pixels_from_render(*app, default_layer_change_services(), layer_id(), img).ok());
  EXPECT_EQ(doc().revision, revision + 1);
  const document::TileGrid& grid = doc().layers[layer].pixels;
  EXPECT_TRUE(grid.slots[0] && !grid.slots[1] && grid.slots[2] && !grid.slots[3]);
  EXPECT_EQ(grid.occupancy.count, 2u);
  // The colour under alpha 0 is lost with its empty tile.
  for (std::uint32_t y = 0; y < 256; ++y)
    for (std::uint32_t x = 256; x < kSide; ++x) img[(std::size_t{y} * kSide + x) * 4] = 0;
  EXPECT_TRUE(bytes() == img);
  ASSERT_EQ(app->documents.history.undo.size(), 1u);

  step_test_history(*app, true);
  EXPECT_TRUE(bytes() == old);
  EXPECT_TRUE(doc().layers[layer].pixels.slots[3] && !doc().layers[layer].pixels.slots[0]);
}

TEST_F(LayerPixelReplacementTest, RefusedOrUnknownTargetsChangeNothing) {
  const std::vector<std::uint8_t> img = pattern_image();
  const std::uint64_t revision = doc().revision;
  // An image one byte short is refused before anything is made.
  EXPECT_FALSE(replace_layer_pixels_from_render(*app, default_layer_change_services(), layer_id(),
                                                std::span(img).first(img.size() - 1))
                   .ok());
  EXPECT_FALSE(render_to_new_tile_grid(*app, std::span(img).first(img.size() - 4), all_canvas_tile_indices(*app)).ok());
  // An unknown layer id is success without a change.
  EXPECT_TRUE(replace_layer_pixels_from_render(*app, default_layer_change_services(), 987654, img).ok());
  // A generated layer of ambiguous owners is left alone.
  struct Ambiguous : LayerChangeServices {
    bool refuse_ambiguous_effect_owner(AppState&, std::uint64_t) override { return false; }
  } ambiguous;
  EXPECT_TRUE(replace_layer_pixels_from_render(*app, ambiguous, layer_id(), img).ok());
  EXPECT_EQ(doc().revision, revision);
  EXPECT_TRUE(app->documents.history.undo.empty());
  EXPECT_EQ(doc().layers[layer].pixels.occupancy.count, 0u);
}

TEST_F(LayerPixelReplacementTest, IndicesOutsideTheGridAreSkipped) {
  const std::vector<std::uint8_t> img = pattern_image();
  const std::vector<std::uint64_t> wanted = {2, 9, 0};
  auto fresh = render_to_new_tile_grid(*app, img, wanted);
  ASSERT_TRUE(fresh.ok());
  ASSERT_EQ(fresh->size(), 3u);
  EXPECT_EQ((*fresh)[1].index, 9u);
  EXPECT_FALSE((*fresh)[1].tile);  // below the canvas: no content
  std::uint64_t revision = doc().revision;
  replace_layer_tiles(*app, layer_id(), std::move(*fresh), wanted);
  EXPECT_EQ(doc().revision, revision + 1);
  EXPECT_EQ(doc().layers[layer].pixels.occupancy.count, 2u);

  // Snapshots put back: the slot-9 item is dropped, slot 0 becomes empty again.
  document::TileSnapshotList back = {{0, nullptr}, {9, nullptr}};
  revision = doc().revision;
  restore_layer_tiles_from_snapshots(*app, layer_id(), back);
  EXPECT_EQ(doc().revision, revision + 1);
  EXPECT_FALSE(doc().layers[layer].pixels.slots[0]);
  EXPECT_TRUE(doc().layers[layer].pixels.slots[2]);
  restore_layer_tiles_from_snapshots(*app, 987654, back);
  EXPECT_EQ(doc().revision, revision + 1);
}

}  // namespace
// Prepared tile copies recorded inside an open history group: the slot that
// had no tile gets one, the group stays one undo step, and undo restores the
// listed tiles (and only those) bit for bit.
TEST_F(LayerPixelReplacementTest, RecordedTileCopiesJoinTheGroupAndUndoExactly) {
  render::GpuTileDevice& store = *app->canvas.tile_store.device;
  std::vector<std::uint8_t> red(document::kTileBytes), blue(document::kTileBytes);
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = blue[i + 2] = blue[i + 3] = 255;
  (void)document::put_grid_tile(doc().layers[layer].pixels, 2, store.tile_from_rgba_bytes(red));
  (void)document::put_grid_tile(doc().layers[layer].pixels, 3, store.tile_from_rgba_bytes(red));
  const std::vector<std::uint8_t> old = bytes();
  const document::TileRef untouched = doc().layers[layer].pixels.slots[2];

  // Two replacements in one group: slot 0, then slot 3.
  document::EditHistory& history = app->documents.history;
  document::begin_history_group(history);
  for (const std::uint64_t index : {0, 3}) {
    const std::vector<std::uint64_t> listed = {index};
    auto copies = render::copy_tiles_at_indices(app->canvas.tile_store, doc().layers[layer].pixels.slots, listed);
    ASSERT_TRUE(copies.ok()) << copies.error().message;
    ASSERT_EQ(copies->replacements.size(), 1u);
    copies->replacements[0].second = store.tile_from_rgba_bytes(blue);
    record_tile_replacement(*app, layer_id(), std::move(*copies), listed);
  }
  document::end_history_group(history);

  ASSERT_EQ(history.undo.size(), 1u);
  const document::TileGrid& grid = doc().layers[layer].pixels;
  ASSERT_TRUE(grid.slots[0] && grid.slots[3]);
  EXPECT_EQ(grid.slots[0]->rgba(), blue);
  EXPECT_EQ(grid.slots[3]->rgba(), blue);
  EXPECT_EQ(grid.slots[2], untouched);

  step_test_history(*app, true);
  EXPECT_TRUE(bytes() == old);
  EXPECT_FALSE(doc().layers[layer].pixels.slots[0]);
  EXPECT_EQ(doc().layers[layer].pixels.slots[2], untouched);
}

}  // namespace tamsel::app
