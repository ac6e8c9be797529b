// Letting the tile store's GPU copies go: abandonment for recovery, the
// memory-warning page release, and a device torn down under live tiles.
#include <gtest/gtest.h>

#include <vector>

#include "../gpu/gpu_test_support.h"
#include "render/gpu_tile_device.h"

namespace tamsel::render {
namespace {

using document::kTileBytes;
using document::TileRef;
using document::WritableTile;
using gpu::testing::pattern;

class TileReleaseTest : public gpu::testing::GpuTest {
 protected:
  // Three tiles, two of them drawn on the GPU after their upload.
  void SetUp() override {
    GpuTest::SetUp();
    store_ = GpuTileDevice::create(device_, 4);
    for (std::uint32_t i = 0; i < 3; ++i) {
      tiles_.push_back(store_->new_tile_from_raw(pattern(kTileBytes, i)));
      auto where = store_->ensure_tile_resident(tiles_.back());
      ASSERT_TRUE(where.ok()) << where.error().message;
      if (i == 0) continue;
      queue_.write_texture({where->page.texture, 0, {where->column * 256, where->row * 256, 0}},
                           pattern(kTileBytes, 100 + i), {0, 1024, 256}, {256, 256, 1});
      GpuTileDevice::mark_tile_gpu_dirty(*tiles_.back());
    }
  }
  void TearDown() override {
    tiles_.clear();
    store_.reset();
    GpuTest::TearDown();
  }

  void expect_detached(const std::vector<std::uint32_t>& seeds) {
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FALSE(tiles_[i]->residency());
      EXPECT_FALSE(tiles_[i]->gpu_newer());
      EXPECT_EQ(tiles_[i]->rgba(), pattern(kTileBytes, seeds[i]));
    }
  }

  std::shared_ptr<GpuTileDevice> store_;
  std::vector<WritableTile> tiles_;
};

// A device that still works reads its GPU-only pixels back before it is
// given up; afterwards the pages are gone and the CPU copies serve every
// reader (the container writer among them) without GPU work.
TEST_F(TileReleaseTest, AbandonReadsBackWhatTheDeviceStillHolds) {
  const auto generation = store_->stats().page_generation;
  const TileDetachReport report = store_->abandon();
  EXPECT_EQ(report.read_back, 2u);
  EXPECT_EQ(report.gpu_newer_lost, 0u);
  expect_detached({0, 101, 102});
  const auto stats = store_->stats();
  EXPECT_EQ(stats.live_pages, 0u);
  EXPECT_EQ(stats.pages_entries, 0u);
  EXPECT_EQ(stats.spare_slots, 0u);
  EXPECT_EQ(stats.registered_tiles, 0u);
  EXPECT_EQ(stats.page_generation, generation + 1);

  std::vector<TileRef> refs(tiles_.begin(), tiles_.end());
  auto packed = store_->read_tiles_packed(refs);
  ASSERT_TRUE(packed.ok()) << packed.error().message;
  EXPECT_EQ(document::unpack_tile_or_zero_fill(*(*packed)[2]), pattern(kTileBytes, 102));
  EXPECT_EQ(store_->health().error().message, "GPU tile device has been abandoned");
  EXPECT_EQ(store_->abandon().read_back, 0u);  // once only
}

// A lost device gives nothing back: the GPU-newer tiles keep their older CPU
// copies and are counted, and no tile keeps a slot or a mark.
TEST_F(TileReleaseTest, AbandonAfterDeviceLossCountsTheLostTiles) {
  device_.inject_fault(gpu::InjectedFault::device_lost);
  const TileDetachReport report = store_->abandon();
  EXPECT_EQ(report.read_back, 0u);
  EXPECT_EQ(report.gpu_newer_lost, 2u);
  expect_detached({0, 1, 2});
  (void)take_losses();
}

// A GPU-newer tile outliving its device: the teardown reads it back, so a
// later store reads the tile without "dirty tile has no resident slot".
TEST_F(TileReleaseTest, TeardownReadsBackTilesThatOutliveTheDevice) {
  store_.reset();
  expect_detached({0, 101, 102});
  auto next = GpuTileDevice::create(device_, 4);
  std::vector<TileRef> refs(tiles_.begin(), tiles_.end());
  auto pixels = next->read_tiles_rgba(false, refs);
  ASSERT_TRUE(pixels.ok()) << pixels.error().message;
  EXPECT_EQ((*pixels)[1], pattern(kTileBytes, 101));
}

// When the teardown cannot read back (the device is lost), the mark is
// cleared with the loss reported, and later readers still succeed.
TEST_F(TileReleaseTest, TeardownOfALostDeviceClearsTheMarks) {
  device_.inject_fault(gpu::InjectedFault::device_lost);
  ::testing::internal::CaptureStderr();
  store_.reset();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("2 tile(s) kept their last CPU copy"), std::string::npos) << said;
  expect_detached({0, 1, 2});
  document::CpuTileDevice cpu;
  std::vector<TileRef> refs(tiles_.begin(), tiles_.end());
  EXPECT_TRUE(cpu.read_tiles_packed(refs).ok());
  (void)take_losses();
}

// The memory warning's page release reads GPU-newer tiles back first; the
// next use uploads again and the slot shows the same pixels. A failed device
// releases nothing.
TEST_F(TileReleaseTest, PageReleaseKeepsEveryPixel) {
  store_->release_readback_pools();
  EXPECT_EQ(store_->release_all_pages(), 1u);
  expect_detached({0, 101, 102});
  EXPECT_EQ(store_->stats().live_pages, 0u);
  auto where = store_->ensure_tile_resident(tiles_[2]);
  ASSERT_TRUE(where.ok()) << where.error().message;
  EXPECT_EQ(read_texture(where->page.texture, 0, {256, 256, 1}, {where->column * 256, where->row * 256, 0}),
            pattern(kTileBytes, 102));
  EXPECT_EQ(store_->stats().live_pages, 1u);

  store_->record_failure(gpu::GpuTileError::readback(gpu::kDevicePollFailed));
  EXPECT_EQ(store_->release_all_pages(), 0u);
  EXPECT_EQ(store_->stats().live_pages, 1u);
  EXPECT_TRUE(tiles_[2]->residency());
}

}  // namespace
}  // namespace tamsel::render
