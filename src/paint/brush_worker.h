#pragma once
// The brush worker: one long-lived thread ("stamp-worker") that turns the pen
// samples of raster strokes into pixels of its own canvas-sized stroke
// buffers and sends the changed rectangles back; its stroke-end record carries
// the stroke's 256x256 tiles packed in the document's tile form for the commit.
//
// Threads: the handle belongs to the UI thread. The only state shared with the
// worker is the atomic stop flag and the two channels. Dropping the handle sets
// the stop flag, disconnects both channels and joins the thread; the worker
// checks the flag at every dab, row batch and message, so the join is short.
// The thread is never detached.
//
// Failures: anything that ends the worker early (a panic or an exception in its
// body, stroke buffers above the limit) ends only that thread; its output
// sender is dropped with it, so the UI sees the output channel disconnected and
// discards the stroke with the notice below.

#include <cstdint>
#include <memory>
#include <thread>

#include "common/channel.h"
#include "common/result.h"
#include "paint/brush_messages.h"
#include "paint/stroke_smoother.h"

namespace tamsel::paint {

// The notice title when the worker has gone away mid-stroke.
inline constexpr const char* kBrushStoppedNotice = "Brush processing stopped";

class BrushWorkerHandle {
 public:
  BrushWorkerHandle() = default;
  BrushWorkerHandle(BrushWorkerHandle&&) noexcept = default;
  BrushWorkerHandle& operator=(BrushWorkerHandle&&) noexcept = default;
  ~BrushWorkerHandle() = default;

  // False when the worker is gone (its input receiver was dropped).
  bool send(BrushWorkerMessage message) const;
  Received<BrushWorkerOutput> try_recv();
  Received<BrushWorkerOutput> recv_until(Instant deadline);
  bool running() const { return inner_ != nullptr; }

  // Stops and joins the worker now (what dropping the handle does).
  void shut_down() { inner_.reset(); }

 private:
  friend Result<BrushWorkerHandle> spawn_brush_worker(uint32_t width, uint32_t height);
  struct Inner {
    Sender<BrushWorkerMessage> input;
    Receiver<BrushWorkerOutput> output;
    StopFlag stop;
    std::thread thread;
    ~Inner();
  };
  std::unique_ptr<Inner> inner_;
};

// Starts a worker for a canvas of the given size. Fails only when the system
// cannot start a thread.
Result<BrushWorkerHandle> spawn_brush_worker(uint32_t width, uint32_t height);

// The worker's loop; returns when the stop flag is set or every sender is gone.
void brush_worker_main(Receiver<BrushWorkerMessage> input, OutputSender output, uint32_t width, uint32_t height,
                       StopFlag stop);

}  // namespace tamsel::paint
