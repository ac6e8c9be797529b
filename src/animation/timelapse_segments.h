#pragma once
// The segments of a timelapse recording: each stretch of recording is one MP4
// file in the temporary folder, listed once it is finished. This holds the
// recorder's segment bookkeeping; capture and encoding plug in through
// `SegmentWriter`.
//
// UI thread (the recorder is part of the application state); the readers may
// run on any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "common/result.h"

namespace tamsel::animation {

// Past the native container's 32-bit entry size a segment can never be saved.
inline constexpr std::uint64_t kMaxTimelapseSegmentBytes = 0xFFFF'FFFFull;

struct TimelapseSegment {
  std::filesystem::path path;  // absolute, in the temporary folder
  std::uint32_t frame_count = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const TimelapseSegment&, const TimelapseSegment&) = default;
};

// A segment as a saved document keeps it: the whole MP4 file.
struct StoredTimelapseSegment {
  std::vector<std::uint8_t> bytes;
  std::uint32_t frame_count = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const StoredTimelapseSegment&, const StoredTimelapseSegment&) = default;
};

// The open segment's encoder: owns the frame channel, the segment file and the
// recording worker.
class SegmentWriter {
 public:
  virtual ~SegmentWriter() = default;
  // Closes the frame channel, waits for the worker and gives the segment
  // file's path, or the worker's error (the writer has then removed the file).
  virtual Result<std::filesystem::path> finish() = 0;
};

struct TimelapseRecorder {
  std::vector<TimelapseSegment> segments;  // finished, in recording order
  std::uint64_t total_bytes = 0;           // sizes of the listed files
  std::unique_ptr<SegmentWriter> writer;   // absent when not recording
  std::uint32_t open_segment_frames = 0;   // frames handed to the writer
  std::uint32_t width = 0;                 // recording size
  std::uint32_t height = 0;
};

// Takes the writer out of the recorder and finishes it (no writer: nothing to
// do). Its error is passed on as it is. A segment that received frames is
// listed and its file size (when it can be read) added to the total; one
// without frames has its file deleted. Answers whether a segment was listed.
Result<bool> finish_timelapse_segment(TimelapseRecorder& recorder);

// One listed segment read whole; `number` counts from 1 for the message
// "could not read timelapse segment <number> (<path>): <error>".
Result<StoredTimelapseSegment> read_timelapse_segment(const TimelapseSegment& segment, std::size_t number);
// Every segment of a page's recording, in order, for a copy of the page; the
// first failure is passed on.
Result<std::vector<StoredTimelapseSegment>> read_page_timelapse_segments(std::span<const TimelapseSegment> segments);

}  // namespace tamsel::animation
