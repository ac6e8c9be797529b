#pragma once
// The failure record of the GPU tile store and the errors its readers report.
// A failure is recorded once (the first wins and is never cleared); from then
// on every user of the GPU learns of it through `gpu_device_health` before it
// starts. Abandonment (the recovery path giving the device up) is permanent too.
//
// Thread use: every function may be called from any thread. The record's lock
// is held only to copy or store the value; `abandoned` is an atomic flag, so
// the health check needs no other lock.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel::gpu {

// The fixed texts that tile-cache failures carry as readback messages.
inline constexpr std::string_view kNoEvictableResidentTile = "no evictable resident tile";
inline constexpr std::string_view kResidentTileHasNoSlot = "resident tile has no slot";
inline constexpr std::string_view kDirtyTileHasNoResidentSlot = "dirty tile has no resident slot";
inline constexpr std::string_view kDevicePollFailed = "device poll failed";
inline constexpr std::string_view kBufferMapFailed = "buffer map failed";

class GpuTileError {
 public:
  enum class Kind : std::uint8_t { readback, device_abandoned, recovery_requires_abandonment };

  static GpuTileError readback(std::string_view message) { return GpuTileError(Kind::readback, std::string(message)); }
  static GpuTileError device_abandoned() { return GpuTileError(Kind::device_abandoned, {}); }
  static GpuTileError recovery_requires_abandonment() {
    return GpuTileError(Kind::recovery_requires_abandonment, {});
  }

  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }  // readback only
  // "GPU tile readback failed: <message>", "GPU tile device has been
  // abandoned", "GPU recovery snapshots require deliberate device abandonment".
  std::string display() const;
  // The kind's name, with the message in parentheses for Readback.
  std::string debug() const;

  friend bool operator==(const GpuTileError&, const GpuTileError&) = default;

 private:
  GpuTileError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_;
  std::string message_;
};

// The health part of the GPU tile device.
class GpuDeviceHealth {
 public:
  // `DeviceAbandoned` once abandoned (checked first, without the lock); else
  // the recorded failure; else none.
  std::optional<GpuTileError> health() const;
  // Stores `error` unless a failure is recorded already; returns the recorded
  // failure (the first one), which callers return in turn.
  GpuTileError record_failure(GpuTileError error);
  // The recorded failure, whether or not the device is abandoned.
  std::optional<GpuTileError> last_failure() const;

  void abandon() { abandoned_.store(true, std::memory_order_release); }
  bool is_abandoned() const { return abandoned_.load(std::memory_order_acquire); }

  // Marks the recorded failure as reported; true only for the first call, so
  // each device failure is reported once.
  bool take_report() { return failure_reported_.exchange(1) == 0; }

 private:
  mutable std::mutex mutex_;
  std::optional<GpuTileError> failure_;
  std::atomic<bool> abandoned_{false};
  std::atomic<std::uint8_t> failure_reported_{0};
};

inline std::optional<GpuTileError> gpu_device_health(const GpuDeviceHealth& h) { return h.health(); }
inline GpuTileError record_gpu_device_failure(GpuDeviceHealth& h, GpuTileError e) { return h.record_failure(std::move(e)); }
inline std::optional<GpuTileError> gpu_device_last_failure(const GpuDeviceHealth& h) { return h.last_failure(); }

// What the readers of layer pixels (recovery snapshots, saves) report.
class LayerPixelsReadError {
 public:
  enum class Kind : std::uint8_t {
    gpu,        // a GPU tile store failure
    io,         // a failed read of a file
    invalid,    // the pixels or their records are not usable (message alone)
    limit,      // a size or count cap was exceeded (message alone)
  };

  static LayerPixelsReadError from_gpu(GpuTileError error) { return {Kind::gpu, std::move(error), {}}; }
  static LayerPixelsReadError from_io(std::string io_error_text) {
    return {Kind::io, std::nullopt, std::move(io_error_text)};
  }
  static LayerPixelsReadError invalid(std::string message) { return {Kind::invalid, std::nullopt, std::move(message)}; }
  static LayerPixelsReadError limit(std::string message) { return {Kind::limit, std::nullopt, std::move(message)}; }

  Kind kind() const { return kind_; }
  const std::optional<GpuTileError>& gpu_error() const { return gpu_; }
  // The GPU error's display text, "read failed: <io text>", or the message.
  std::string display() const;

 private:
  LayerPixelsReadError(Kind kind, std::optional<GpuTileError> gpu, std::string text)
      : kind_(kind), gpu_(std::move(gpu)), text_(std::move(text)) {}
  Kind kind_;
  std::optional<GpuTileError> gpu_;
  std::string text_;
};

// The error's display text, for the graphics-stopped dialog and the graphic
// style code, which take the error over.
inline std::string layer_pixels_read_error_to_string(LayerPixelsReadError&& error) {
  const LayerPixelsReadError taken = std::move(error);
  return taken.display();
}

}  // namespace tamsel::gpu
