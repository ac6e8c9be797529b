#pragma once
// The graphics failure check that every entry point of the application
// handler runs first. Failures arrive from many threads (device callbacks into
// the shared GraphicsErrorState, the tile device's failure record); this check
// turns them into one of three outcomes on the main thread: nothing to do, one
// controlled retry after a first validation failure (with a blocking message
// box), or the graphics-stopped state, entered once and kept for good.
//
// The handler's own side effects (windows, redraw schedules, touch state, the
// stopped dialog) are reached through GraphicsFailureHost, so the decision can
// be driven without windows.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "gpu/graphics_errors.h"
#include "gpu/tile_device_health.h"

namespace tamsel::render {

inline constexpr std::string_view kGraphicsRecoveryTitle = "Tamsel graphics recovery";
inline constexpr std::string_view kGraphicsRecoveryText =
    "Tamsel detected a graphics validation failure and paused automatic retries. Your documents remain open. "
    "After you dismiss this message, Tamsel will make one controlled retry. If the problem returns, Tamsel will "
    "offer document recovery before quitting.";
inline constexpr std::string_view kGraphicsStoppedWindowTitle = "Tamsel - Graphics stopped";

class GraphicsFailureHost {
 public:
  virtual ~GraphicsFailureHost() = default;
  // False before the first window (no application state yet).
  virtual bool has_app_state() const = 0;
  // The tile device's failure record; null when there is no tile device.
  virtual gpu::GpuDeviceHealth* tile_device_health() = 0;
  // Blocking error-level box with one OK button, owned by the main window
  // when it exists.
  virtual void show_validation_retry_box(std::string_view title, std::string_view text) = 0;
  // After the retry box: both windows need a repaint (redraw requested, or the
  // schedule reset when the window is gone).
  virtual void repaint_windows_after_retry() = 0;
  // The handler's part of entering the stopped state: schedules parked, touch
  // and pick state ended, pending interactions and quit dropped, acquired
  // frames dropped, pointer state reset, the main window titled
  // kGraphicsStoppedWindowTitle and asking for attention.
  virtual void stop_graphics(const gpu::GraphicsFailure& failure) = 0;
  virtual void show_graphics_stopped_dialog() = 0;
};

class GraphicsFailureChecker {
 public:
  explicit GraphicsFailureChecker(std::shared_ptr<gpu::GraphicsErrorState> errors) : errors_(std::move(errors)) {}

  // True when graphics are stopped (already, or by this call): the caller's
  // entry then does nothing further.
  bool check_graphics_failures(GraphicsFailureHost& host);
  // Enters the stopped state with `failure` (replacing an earlier one).
  void enter_graphics_stopped(GraphicsFailureHost& host, gpu::GraphicsFailure failure);

  const std::optional<gpu::GraphicsFailure>& graphics_stopped() const { return graphics_stopped_; }
  std::uint8_t validation_retry_count() const { return validation_retry_count_; }

 private:
  std::shared_ptr<gpu::GraphicsErrorState> errors_;
  std::optional<gpu::GraphicsFailure> graphics_stopped_;
  std::uint8_t validation_retry_count_ = 0;
};

}  // namespace tamsel::render
