#pragma once
// Dab generation: one batch of smoothed dabs becomes stroke pixels. Each dab is
// coloured (per-stamp jitter), given its tip (cycle or position hash), stamped
// with its symmetry copies, or, for a ribbon brush, the tip is laid along the
// path between successive dabs. The dabs of a batch are stamped together in
// row bands over the data-parallel pool (stamp_dab_batch). The rectangle the
// batch changed is sent to the UI as one Region.
//
// Threads: the brush worker's thread (or a test's); the stop flag is shared
// with the UI thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "paint/brush_data.h"
#include "paint/brush_messages.h"
#include "paint/stamp_kernels.h"
#include "paint/stroke_smoother.h"
#include "paint/symmetry.h"

namespace tamsel::paint {

struct RibbonState {
  bool has_previous = false;
  float x = 0, y = 0;
  float width = 0;
  float flow = 0;
  float distance = 0;  // canvas pixels laid so far
};

// Per-stroke state carried from batch to batch.
struct StrokeState {
  std::optional<DirtyRect> dirty;
  uint32_t random_state = 1;
  uint64_t tip_cycle = 0;
  RibbonState ribbon;
  std::vector<StampJob> jobs;  // scratch of one batch, kept for its capacity
};

// Where a batch's Region goes: the worker's output sender and stop flag. A
// null sender (tests stamping directly) sends nothing.
struct RegionSink {
  const OutputSender* sender = nullptr;
  const std::atomic<bool>* stop = nullptr;
  bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

// A new stroke's colour (the stroke colour jitter, seeded by the first
// sample's position) and its per-stroke state: the random seed from the same
// position, the tip cycle and the ribbon reset. The dirty rectangle is kept.
uint32_t seed_stroke_state(const BrushData& brush, const StrokeSample& first, uint8_t r, uint8_t g, uint8_t b,
                           StrokeState& state);

// Stamps a whole stroke of samples on the calling thread, as the brush worker
// stamps the same samples sent as Begin, Sample and End (symmetry off, no
// recorded samples; a ribbon brush's tap at a stroke that drew nothing is
// left out). The buffers keep what they held; answers the rectangle drawn.
std::optional<DirtyRect> stamp_stroke_samples(const BrushData& brush, uint8_t r, uint8_t g, uint8_t b,
                                              std::span<const StrokeSample> samples, float view_scale,
                                              StrokeBuffers& buffers);

void generate_stroke_dabs(const RegionSink& sink, const BrushData& brush, uint32_t stroke_color,
                          std::vector<Dab>& dabs, const SymmetrySettings& symmetry, StrokeBuffers& buffers,
                          StrokeState& state);

}  // namespace tamsel::paint
