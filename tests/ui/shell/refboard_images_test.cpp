#include "ui/shell/refboard_images.h"

#include <gtest/gtest.h>

#include <limits>

namespace tamsel::ui {
namespace {

std::vector<std::uint8_t> refboard_pixels(std::uint32_t w, std::uint32_t h) {
  return std::vector<std::uint8_t>(std::size_t{w} * h * 4, 200);
}

TEST(ReferenceBoardImages, FirstImagePlacedAsInADefaultView) {
  Context gui;
  ReferenceBoardState board;
  board.pan = {10.0f, -20.0f};
  ASSERT_TRUE(add_reference_image(board, gui, refboard_pixels(1000, 500), 1000, 500));
  const ReferenceImage& image = board.images.at(0);
  EXPECT_FLOAT_EQ(image.scale, 0.192f);
  // Centred at (160, 160) from the pan.
  EXPECT_NEAR(image.position[0] + 1000 * image.scale / 2, 170.0f, 1e-3f);
  EXPECT_NEAR(image.position[1] + 500 * image.scale / 2, 140.0f, 1e-3f);
  EXPECT_EQ(board.selected_image, image.id);
  EXPECT_TRUE(board.changed);
  EXPECT_TRUE(board.unsaved);  // the document now has unsaved changes
  EXPECT_TRUE(image.texture.is_valid());
  EXPECT_EQ(image.texture.name(), "reference");
  ASSERT_NE(gui.memory().get<bool>(kReferenceFitRequestId), nullptr);

  gui.memory().remove(kReferenceFitRequestId);
  ASSERT_TRUE(add_reference_image(board, gui, refboard_pixels(10, 10), 10, 10));
  EXPECT_EQ(gui.memory().get<bool>(kReferenceFitRequestId), nullptr);  // only the first image asks for a fit
  // A small image is never enlarged; it is shifted 24 points for the image already there.
  const ReferenceImage& small = board.images.at(1);
  EXPECT_FLOAT_EQ(small.scale, 1.0f);
  EXPECT_FLOAT_EQ(small.position[0], 10.0f + 160.0f - 5.0f + 24.0f);
}

TEST(ReferenceBoardImages, ShiftFollowsTheZoomAndTheRecordedView) {
  Context gui;
  ReferenceBoardState board;
  board.zoom = 2.0f;
  board.view_size = {400.0f, 200.0f};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(add_reference_image(board, gui, refboard_pixels(10, 10), 10, 10));
  const ReferenceImage& third = board.images.at(2);
  // scale = min(0.6 * 200 / (10 * 2), 1) = 1; centre (100, 50); shift 2 * 24 / 2 = 24 board units.
  EXPECT_FLOAT_EQ(third.position[0], 100.0f - 5.0f + 24.0f);
  EXPECT_FLOAT_EQ(third.position[1], 50.0f - 5.0f + 24.0f);
}

TEST(ReferenceBoardImages, FullBoardAndMalformedBuffersAreRefused) {
  Context gui;
  ReferenceBoardState board;
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(add_reference_image(board, gui, refboard_pixels(1, 1), 1, 1)) << i;
  board.changed = false;
  const auto selected = board.selected_image;
  const std::size_t live = gui.textures().live_count();
  EXPECT_FALSE(add_reference_image(board, gui, refboard_pixels(1, 1), 1, 1));
  EXPECT_EQ(board.images.size(), 24u);
  EXPECT_EQ(board.selected_image, selected);
  EXPECT_FALSE(board.changed);
  EXPECT_EQ(gui.textures().live_count(), live);

  ReferenceBoardState other;
  EXPECT_FALSE(add_reference_image(other, gui, refboard_pixels(2, 2), 3, 2));
  EXPECT_FALSE(add_reference_image(other, gui, {}, 0, 0));
  // A size whose byte count wraps to 0 in 64 bits is no empty image.
  EXPECT_FALSE(add_reference_image(other, gui, {}, 1u << 31, 1u << 31));
  EXPECT_TRUE(other.images.empty());
}

TEST(ReferenceBoardImages, IdsSkipThoseInUse) {
  Context gui;
  ReferenceBoardState board;
  ReferenceImage stored;
  stored.id = 7;
  board.images.push_back(stored);
  stored.id = 8;
  board.images.push_back(stored);
  board.next_image_id = 7;
  ASSERT_TRUE(add_reference_image(board, gui, refboard_pixels(1, 1), 1, 1));
  EXPECT_EQ(board.images.back().id, 9u);
  EXPECT_EQ(board.next_image_id, 10u);
}

TEST(ReferenceBoardImages, InstallKeepsTheViewAndWindowAndReleasesTheOldImages) {
  Context gui;
  ReferenceBoardState board;
  ASSERT_TRUE(add_reference_image(board, gui, refboard_pixels(4, 4), 4, 4));
  board.view_size = {300.0f, 250.0f};
  board.drop_rect = std::array<float, 4>{0, 0, 10, 10};
  board.popped_out = true;

  ReferenceBoardState incoming;
  incoming.panel_hovered = true;
  incoming.drop_highlight = true;
  incoming.zoom = std::numeric_limits<float>::quiet_NaN();
  install_reference_board(board, std::move(incoming));
  EXPECT_TRUE(board.images.empty());
  EXPECT_EQ(gui.textures().live_count(), 0u);
  EXPECT_EQ(board.view_size, (std::array<float, 2>{300.0f, 250.0f}));
  EXPECT_FALSE(board.drop_rect);
  EXPECT_TRUE(board.changed);
  EXPECT_FALSE(board.panel_hovered);
  EXPECT_FALSE(board.drop_highlight);
  EXPECT_TRUE(board.popped_out);
  // A zoom that would give NaN placements is made usable.
  EXPECT_FLOAT_EQ(board.zoom, 1.0f);
  ASSERT_TRUE(add_reference_image(board, gui, refboard_pixels(10, 10), 10, 10));
  EXPECT_TRUE(std::isfinite(board.images[0].position[0]));
}

TEST(ReferenceBoardImages, ClearEmptiesTheBoardAndMarksItUnsaved) {
  Context gui;
  ReferenceBoardState board;
  ASSERT_TRUE(add_reference_image(board, gui, refboard_pixels(4, 4), 4, 4));
  ASSERT_TRUE(add_reference_image(board, gui, refboard_pixels(2, 2), 2, 2));
  board.pan = {40.0f, -12.0f};
  board.zoom = 3.0f;
  board.view_size = {300.0f, 250.0f};
  board.drop_rect = std::array<float, 4>{0, 0, 10, 10};
  board.panel_hovered = board.drop_highlight = true;
  board.popped_out = true;

  clear_reference_board(board);
  EXPECT_TRUE(board.images.empty());
  EXPECT_EQ(gui.textures().live_count(), 0u);
  EXPECT_FALSE(board.selected_image);
  EXPECT_EQ(board.pan, (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(board.next_image_id, 0u);
  EXPECT_FALSE(board.drop_rect);
  EXPECT_FLOAT_EQ(board.zoom, 1.0f);
  EXPECT_TRUE(board.changed && board.unsaved);
  EXPECT_FALSE(board.panel_hovered || board.drop_highlight);
  EXPECT_EQ(board.view_size, (std::array<float, 2>{300.0f, 250.0f}));
  EXPECT_TRUE(board.popped_out);

  // An empty board is still reset and marked.
  ReferenceBoardState empty;
  empty.zoom = 0.5f;
  clear_reference_board(empty);
  EXPECT_FLOAT_EQ(empty.zoom, 1.0f);
  EXPECT_TRUE(empty.changed && empty.unsaved);
}

}  // namespace
}  // namespace tamsel::ui
