#include "paint/brush_messages.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tamsel::paint {

namespace {
bool is_stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }
}  // namespace

Status ensure_stroke_buffers(StrokeBuffers& buffers, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0 || width > kMaxStrokeBufferPixels || height > kMaxStrokeBufferPixels ||
      width * height > kMaxStrokeBufferPixels) {
    return make_error(ErrorCode::limit, "stroke buffers of " + std::to_string(width) + "x" +
                                            std::to_string(height) + " pixels exceed the limit");
  }
  const uint64_t n = width * height;
  if (buffers.coverage.size() != n) {
    buffers.coverage.clear();
    buffers.coverage.shrink_to_fit();
    buffers.coverage.assign(n, 0.0f);
  }
  if (buffers.color.size() != n * 4) {
    buffers.color.clear();
    buffers.color.shrink_to_fit();
    buffers.color.assign(n * 4, 0);
  }
  buffers.width = width;
  buffers.height = height;
  return ok_status();
}

void clear_stroke_buffers_in_rect(const std::atomic<bool>* stop, StrokeBuffers& b,
                                  const std::optional<DirtyRect>& rect) {
  if (!rect || b.width == 0 || b.height == 0) return;
  const uint64_t x1 = std::min(rect->x1, b.width - 1), y1 = std::min(rect->y1, b.height - 1);
  if (rect->x0 > x1 || rect->y0 > y1) return;
  const uint64_t n = x1 - rect->x0 + 1;
  for (uint64_t y = rect->y0; y <= y1; ++y) {
    if (is_stopped(stop)) return;
    std::fill_n(b.coverage.data() + y * b.width + rect->x0, n, 0.0f);
    std::memset(b.color.data() + (y * b.width + rect->x0) * 4, 0, n * 4);
  }
}

std::optional<Region> copy_stroke_region(const std::atomic<bool>* stop, const StrokeBuffers& b,
                                         const DirtyRect& rect) {
  if (is_stopped(stop)) return std::nullopt;
  if (b.width == 0 || rect.x1 >= b.width || rect.y1 >= b.height || rect.x0 > rect.x1 || rect.y0 > rect.y1) {
    return std::nullopt;
  }
  Region r;
  r.x = static_cast<uint32_t>(rect.x0);
  r.y = static_cast<uint32_t>(rect.y0);
  r.width = static_cast<uint32_t>(rect.x1 - rect.x0 + 1);
  r.height = static_cast<uint32_t>(rect.y1 - rect.y0 + 1);
  const std::size_t row_bytes = std::size_t{r.width} * 4;
  r.pixels.resize(row_bytes * r.height);
  for (uint32_t i = 0; i < r.height; ++i) {
    if (is_stopped(stop)) return std::nullopt;
    std::memcpy(r.pixels.data() + i * row_bytes, b.color.data() + ((rect.y0 + i) * b.width + rect.x0) * 4,
                row_bytes);
  }
  return r;
}

void send_brush_worker_output(const OutputSender& sender, const std::atomic<bool>* stop, BrushWorkerOutput record) {
  if (is_stopped(stop)) return;
  sender.send(std::move(record));
}

void send_stroke_region(const OutputSender& sender, const std::atomic<bool>* stop, const StrokeBuffers& buffers,
                        const DirtyRect& rect) {
  if (auto r = copy_stroke_region(stop, buffers, rect)) send_brush_worker_output(sender, stop, std::move(*r));
}

}  // namespace tamsel::paint
