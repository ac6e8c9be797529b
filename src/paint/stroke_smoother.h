#pragma once
// The stroke smoother: raw pen samples of one stroke in, dabs out. It owns the
// string-pull dead zone, the spike filter, the distance-weighted Gaussian
// window, the centripetal Catmull-Rom spline through the smoothed points, dab
// placement at the brush spacing, the pen dynamics, scatter and per-dab
// randomness, the start taper and the end tail.
//
// Threads: a smoother is used by one thread at a time. The optional stop flag
// is shared with its controller and read without locks.
// Allocation: none in steady state (fixed window and control point storage;
// the output list and spacing records keep their capacity). Only the optional
// recording grows, up to 100,000 entries, after which it is dropped.

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "paint/brush_data.h"
#include "paint/dab_geometry.h"

namespace tamsel::paint {

// One dab as the smoother emits it and the stampers consume it.
struct Dab {
  float x = 0;
  float y = 0;
  float radius = 0;
  float flow = 0;       // 0..1
  float hardness = 0;
  float angle = 0;      // radians
  float roundness = 1;
  float feather = 0;    // rim feather in pixels
  uint8_t r = 0, g = 0, b = 0;
  uint8_t flip_x = 0, flip_y = 0;
  friend bool operator==(const Dab&, const Dab&) = default;
};

struct SmoothingWindowSample {
  float tilt_x = 0, tilt_y = 0, x = 0, y = 0, pressure = 0, size_mul = 1, flow_mul = 1, arc = 0;
};

struct StrokeControlPoint {
  float tilt_x = 0, tilt_y = 0, x = 0, y = 0, pressure = 0, size_mul = 1, flow_mul = 1;
};

struct RecordedStrokeSample {
  float tilt_x = 0, tilt_y = 0;
  double time = 0;
  float x = 0, y = 0, pressure = 0;
};

struct EllipseSpacingRecord {
  uint64_t stamps = 1;
  float step = 0;
  float ratio = 0;
};

using StopFlag = std::shared_ptr<std::atomic<bool>>;

inline constexpr std::size_t kSmoothingWindowCap = 512;
inline constexpr std::size_t kRecordingCap = 100000;

class StrokeSmoother {
 public:
  StrokeSmoother() = default;

  // --- Set by the owner ---------------------------------------------------
  float view_scale = 1;            // screen px per canvas px; callers clamp to 0.05..32
  bool spike_filter = true;
  StopFlag stop;                   // optional
  // Per sample, before each operation:
  float current_tilt_x = 0, current_tilt_y = 0;
  float current_size_mul = 1, current_flow_mul = 1;
  double current_time = 0;

  // Asks for (or stops) recording of the smoothed stroke.
  void set_recording(bool on);
  // The recording, if still present; taken by the owner at the stroke's end.
  std::optional<std::vector<RecordedStrokeSample>>& recording() { return recording_; }

  // Records of the last operation's elliptically spaced dab positions.
  const std::vector<EllipseSpacingRecord>& spacing_records() const { return spacing_records_; }

  // --- Read access for tests and the Smudge tool --------------------------
  std::size_t window_size() const { return win_len_; }
  std::size_t control_point_count() const { return cp_len_; }
  const StrokeControlPoint& control_point(std::size_t i) const { return cps_[i]; }
  float speed() const { return speed_; }
  bool spike_pending() const { return pending_.valid; }

  friend void begin_smoothed_stroke(StrokeSmoother&, const BrushData&, float, float, float, std::optional<Vec2>,
                                    std::vector<Dab>&);
  friend void add_smoothed_stroke_sample(StrokeSmoother&, const BrushData&, float, float, float,
                                         std::vector<Dab>&);
  friend void finish_smoothed_stroke(StrokeSmoother&, const BrushData&, float, float, float, std::vector<Dab>&);

 private:
  struct Pending {
    bool valid = false;
    float tilt_x = 0, tilt_y = 0, x = 0, y = 0, pressure = 0, size_mul = 1, flow_mul = 1;
    float dt = 0;
  };

  bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
  SmoothingWindowSample& win_at(std::size_t i) { return window_[(win_head_ + i) % kSmoothingWindowCap]; }
  const SmoothingWindowSample& win_at(std::size_t i) const {
    return window_[(win_head_ + i) % kSmoothingWindowCap];
  }
  SmoothingWindowSample& newest() { return win_at(win_len_ - 1); }
  void win_clear() { win_head_ = 0; win_len_ = 0; }
  void win_push_raw(const SmoothingWindowSample& s);
  void win_drop_oldest();
  void push_control_point(const StrokeControlPoint& p);
  void push_window_sample(const BrushData& b, SmoothingWindowSample s, float dt);
  SmoothingWindowSample smoothed(const BrushData& b) const;
  void emit_segment(const BrushData& b, std::vector<Dab>& out);
  float next_random();
  void emit_tail(const BrushData& b, Vec2 end, float tail_pressure, std::vector<Dab>& out);

  std::array<StrokeControlPoint, 5> cps_{};
  std::size_t cp_len_ = 0;
  std::array<SmoothingWindowSample, kSmoothingWindowCap> window_{};
  std::size_t win_head_ = 0;
  std::size_t win_len_ = 0;
  std::vector<EllipseSpacingRecord> spacing_records_;
  std::optional<std::vector<RecordedStrokeSample>> recording_;
  Pending pending_;
  Vec2 offset_from_last_dab_;
  double previous_time_ = std::numeric_limits<double>::quiet_NaN();
  bool anchor_valid_ = false;
  Vec2 anchor_;
  bool last_dir_valid_ = false;
  Vec2 last_dir_;
  float distance_to_next_dab_ = 0;
  uint32_t random_state_ = 1;
  float speed_ = 0;
  float distance_travelled_ = 0;
};

// Resets the smoother for a new stroke and emits the first dab (none with a
// start taper). `initial_direction` orients the first dab when known.
void begin_smoothed_stroke(StrokeSmoother& s, const BrushData& b, float x, float y, float pressure,
                           std::optional<Vec2> initial_direction, std::vector<Dab>& out);

// Takes one move sample; emits the dabs of the spline segment that became complete.
void add_smoothed_stroke_sample(StrokeSmoother& s, const BrushData& b, float x, float y, float pressure,
                                std::vector<Dab>& out);

// The release sample: emits the last two segments and the tail.
void finish_smoothed_stroke(StrokeSmoother& s, const BrushData& b, float x, float y, float pressure,
                            std::vector<Dab>& out);

}  // namespace tamsel::paint
