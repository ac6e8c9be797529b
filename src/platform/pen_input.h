#pragma once
// Pen input: the pen sample record, the queue that carries samples from the
// window system's input to the event handler, the process-wide table of pen
// device names, and the interface through which the handler reaches a pen
// source (the X input reader in the program, a fake in tests).
//
// Threads: the queue and the device table are guarded by their own mutexes and
// may be used from any thread; a DeviceNumberCache belongs to the thread that
// reads the pen's events (the UI thread).

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pointer_sample.h"

namespace tamsel::platform {

class Window;

// One pen reading.
struct PenSample {
  double x = 0;  // main window client area, physical pixels with fraction
  double y = 0;
  double time = 0;               // seconds on the input clock
  std::uint32_t pointer_id = 0;  // the input device the reading came from
  float pressure = 0;            // 0..1 as reported, before any curve
  float tilt_x = 0;              // degrees, -90..90
  float tilt_y = 0;
  std::uint16_t device = 0;  // pointer_device_number of the pen's name; 0 unknown
  PointerPhase phase = PointerPhase::move;
  bool hover = false;  // in range without touching; always phase move
  friend bool operator==(const PenSample&, const PenSample&) = default;
};

// Samples in arrival order.
class PenSampleQueue {
 public:
  void push(const PenSample& sample);
  // Moves the whole content out, oldest first, leaving the queue empty.
  std::vector<PenSample> take();

 private:
  std::mutex mutex_;
  std::vector<PenSample> samples_;
};

// What the event handler holds to reach pen input.
class PenInputSource {
 public:
  virtual ~PenInputSource() = default;
  // Starts reading the pen over `window` (UI thread). Failures are not
  // reported: without pen input the pen works as the window system's mouse.
  virtual void attach_pen_input(const Window& window) = 0;
  // The samples queued since the last call, oldest first.
  virtual std::vector<PenSample> take_pen_samples() = 0;
};

// The number under which a pen device's product name is registered: equal
// names share a number, numbers start at 1 and stay valid for the life of the
// process. The name is cut at its first NUL, ill-formed UTF-8 becomes U+FFFD
// and white space is trimmed; an empty name, or a full table, gives 0.
std::uint16_t pointer_device_number(std::string_view product_name);
// The name registered under `number`; none for 0 or a number not handed out.
std::optional<std::string> registered_pointer_device_name(std::uint16_t number);
// At most this many names are registered.
inline constexpr std::size_t kMaxPointerDeviceNames = 65534;

// Device numbers by the window system's device id, so the table is not asked
// for every sample. A device without a usable name is asked again on every
// 257th sample, in case its name appears.
class DeviceNumberCache {
 public:
  template <class NameOf>
  std::uint16_t number_for(std::uint32_t device_id, NameOf&& name_of) {
    for (auto& e : entries_) {
      if (e.device_id != device_id) continue;
      if (e.number != 0) return e.number;
      if (e.countdown > 0) {
        --e.countdown;
        return 0;
      }
      e.number = pointer_device_number(name_of(device_id));
      e.countdown = kRetryAfter;
      return e.number;
    }
    const std::uint16_t n = pointer_device_number(name_of(device_id));
    entries_.push_back({device_id, n, kRetryAfter});
    return n;
  }
  // The devices changed: every device is asked again.
  void clear() { entries_.clear(); }

 private:
  static constexpr std::uint16_t kRetryAfter = 256;
  struct Entry {
    std::uint32_t device_id;
    std::uint16_t number;
    std::uint16_t countdown;
  };
  std::vector<Entry> entries_;
};

}  // namespace tamsel::platform
