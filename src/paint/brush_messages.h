#pragma once
// What crosses between the UI thread and the brush worker: pen samples, the
// worker's messages and its output records, and the stroke buffers with the
// routines that clear them and copy regions out of them.
//
// Threads: the UI thread sends messages and receives outputs; the worker owns
// the stroke buffers exclusively and sends only copies of their pixels.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "common/channel.h"
#include "common/result.h"
#include "document/tile.h"
#include "paint/brush_data.h"
#include "paint/dab_geometry.h"
#include "paint/stamp_kernels.h"
#include "paint/symmetry.h"

namespace tamsel::paint {

struct StrokeSample {
  float tilt_x = 0, tilt_y = 0;  // degrees
  double time = 0;               // seconds, monotonic
  float x = 0, y = 0;            // canvas pixels
  float pressure = 0;            // 0..1, after the user's pressure curve
  friend bool operator==(const StrokeSample&, const StrokeSample&) = default;
};

struct BeginStroke {
  StrokeSample first;
  std::unique_ptr<BrushData> brush;
  float view_scale = 1;
  SymmetrySettings symmetry;
  std::optional<Vec2> initial_direction;
  uint8_t r = 0, g = 0, b = 0;
  bool record_samples = false;
};
struct SampleMsg {
  StrokeSample sample;
};
struct EndStroke {
  StrokeSample sample;
};
struct SetValue {
  float size = 0;
};
using BrushWorkerMessage = std::variant<BeginStroke, SampleMsg, EndStroke, SetValue>;

// One 256x256 tile of the stroke colour buffer in the document's packed tile
// form (straight RGBA8; pixels beyond the canvas are zero). The UI makes a
// document tile of it (TileDevice::tile_from_packed_bytes) when it commits the
// stroke; the bytes are immutable and shared, so handing them over copies nothing.
struct PackedStrokeTile {
  uint64_t column = 0, row = 0;
  document::PackedBytes packed;
};

struct StrokeEnd {
  std::optional<DirtyRect> rect;
  std::optional<std::vector<StrokeSample>> samples;
  // The tiles under `rect`, row by row: what the commit writes into the layer.
  std::vector<PackedStrokeTile> tiles;
};
struct Region {
  std::vector<uint8_t> pixels;  // width * height * 4, straight RGBA
  uint32_t x = 0, y = 0, width = 0, height = 0;
};
struct Cursor {
  float x = 0, y = 0;
};
using BrushWorkerOutput = std::variant<StrokeEnd, Region, Cursor>;

using OutputSender = Sender<BrushWorkerOutput>;

// Stroke buffers are refused above this many pixels (8 bytes each): 16384².
inline constexpr uint64_t kMaxStrokeBufferPixels = uint64_t{16384} * 16384;

struct StrokeBuffers {
  std::vector<float> coverage;  // one per pixel, 0..1
  std::vector<uint8_t> color;   // RGBA8 straight alpha per pixel
  uint64_t width = 0;
  uint64_t height = 0;

  StampTarget target() {
    return {coverage.data(), color.data(), width, height, static_cast<std::size_t>(width),
            static_cast<std::size_t>(width * 4)};
  }
};

// Makes both buffers W x H, zero-filling any that has another size; buffers of
// the right size keep their pixels. Fails (allocating nothing) above the cap.
Status ensure_stroke_buffers(StrokeBuffers& buffers, uint64_t width, uint64_t height);

// Zeroes the rectangle's coverage and colour, stopping between rows once the
// stop flag is set. No rectangle: nothing.
void clear_stroke_buffers_in_rect(const std::atomic<bool>* stop, StrokeBuffers& buffers,
                                  const std::optional<DirtyRect>& rect);

// Copies the rectangle out of the colour buffer (unless stopped).
std::optional<Region> copy_stroke_region(const std::atomic<bool>* stop, const StrokeBuffers& buffers,
                                         const DirtyRect& rect);

// Sends a record unless the stop flag is set (then it is dropped).
void send_brush_worker_output(const OutputSender& sender, const std::atomic<bool>* stop, BrushWorkerOutput record);

// copy_stroke_region, then send.
void send_stroke_region(const OutputSender& sender, const std::atomic<bool>* stop, const StrokeBuffers& buffers,
                        const DirtyRect& rect);

}  // namespace tamsel::paint
