// Finishing a timelapse segment (listed, or deleted when it got no frames)
// and reading a page's segments back for a copy of the page.

#include "animation/timelapse_segments.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

namespace tamsel::animation {
namespace {

class ScriptedSegmentWriter final : public SegmentWriter {
 public:
  explicit ScriptedSegmentWriter(Result<std::filesystem::path> outcome) : outcome_(std::move(outcome)) {}
  Result<std::filesystem::path> finish() override { return std::move(outcome_); }

 private:
  Result<std::filesystem::path> outcome_;
};

class TimelapseSegmentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("timelapse-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path write_segment_file(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(TimelapseSegmentsTest, FinishListsASegmentWithFramesAndDeletesAnEmptyOne) {
  TimelapseRecorder recorder;
  recorder.width = 320;
  recorder.height = 200;
  EXPECT_EQ(finish_timelapse_segment(recorder).value(), false);  // nothing open

  const auto filled = write_segment_file("one.mp4", "12345");
  recorder.writer = std::make_unique<ScriptedSegmentWriter>(filled);
  recorder.open_segment_frames = 7;
  EXPECT_EQ(finish_timelapse_segment(recorder).value(), true);
  EXPECT_EQ(recorder.writer, nullptr);
  EXPECT_EQ(recorder.open_segment_frames, 0u);
  EXPECT_EQ(recorder.total_bytes, 5u);
  EXPECT_EQ(recorder.segments, (std::vector<TimelapseSegment>{{filled, 7, 320, 200}}));

  const auto empty = write_segment_file("two.mp4", "abc");
  recorder.writer = std::make_unique<ScriptedSegmentWriter>(empty);
  EXPECT_EQ(finish_timelapse_segment(recorder).value(), false);
  EXPECT_FALSE(std::filesystem::exists(empty));
  EXPECT_EQ(recorder.segments.size(), 1u);
  EXPECT_EQ(recorder.total_bytes, 5u);

  recorder.writer = std::make_unique<ScriptedSegmentWriter>(make_error(ErrorCode::io, "encoder stopped"));
  recorder.open_segment_frames = 3;
  const Result<bool> failed = finish_timelapse_segment(recorder);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "encoder stopped");
  EXPECT_EQ(recorder.writer, nullptr);
  EXPECT_EQ(recorder.segments.size(), 1u);
}

TEST_F(TimelapseSegmentsTest, ReadsEverySegmentOrPassesOnTheFirstFailure) {
  const auto first = write_segment_file("a.mp4", "first");
  const auto second = write_segment_file("b.mp4", "second!");
  std::vector<TimelapseSegment> segments{{first, 2, 8, 8}, {second, 3, 8, 8}};
  const auto stored = read_page_timelapse_segments(segments);
  ASSERT_TRUE(stored.ok()) << stored.error().message;
  ASSERT_EQ(stored->size(), 2u);
  EXPECT_EQ((*stored)[1], (StoredTimelapseSegment{{'s', 'e', 'c', 'o', 'n', 'd', '!'}, 3, 8, 8}));

  segments.push_back({folder_ / "gone.mp4", 1, 8, 8});
  const auto failed = read_page_timelapse_segments(segments);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().message.starts_with("could not read timelapse segment 3 (" +
                                                 (folder_ / "gone.mp4").string() + "): "))
      << failed.error().message;
}

}  // namespace
}  // namespace tamsel::animation
