#include "animation/timelapse_segments.h"

#include <system_error>
#include <utility>

#include "platform/file_read.h"

namespace tamsel::animation {

Result<bool> finish_timelapse_segment(TimelapseRecorder& recorder) {
  std::unique_ptr<SegmentWriter> writer = std::exchange(recorder.writer, nullptr);
  const std::uint32_t frames = std::exchange(recorder.open_segment_frames, 0);
  if (!writer) return false;
  Result<std::filesystem::path> finished = writer->finish();
  if (!finished.ok()) return std::move(finished).error();
  std::filesystem::path path = std::move(finished).value();
  std::error_code ec;
  if (frames == 0) {
    std::filesystem::remove(path, ec);
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec) recorder.total_bytes += size;
  recorder.segments.push_back({std::move(path), frames, recorder.width, recorder.height});
  return true;
}

Result<StoredTimelapseSegment> read_timelapse_segment(const TimelapseSegment& segment, std::size_t number) {
  Result<std::vector<std::uint8_t>> bytes = platform::read_regular_file(segment.path, kMaxTimelapseSegmentBytes);
  if (!bytes.ok()) {
    return make_error(bytes.error().code, "could not read timelapse segment " + std::to_string(number) + " (" +
                                              segment.path.string() + "): " + bytes.error().message);
  }
  return StoredTimelapseSegment{std::move(bytes).value(), segment.frame_count, segment.width, segment.height};
}

Result<std::vector<StoredTimelapseSegment>> read_page_timelapse_segments(std::span<const TimelapseSegment> segments) {
  std::vector<StoredTimelapseSegment> stored;
  stored.reserve(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    Result<StoredTimelapseSegment> one = read_timelapse_segment(segments[i], i + 1);
    if (!one.ok()) return std::move(one).error();
    stored.push_back(std::move(one).value());
  }
  return stored;
}

}  // namespace tamsel::animation
