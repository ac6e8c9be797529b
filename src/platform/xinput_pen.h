#pragma once
// The pen reader of the X window system: XInput 2 events of tablet pens over
// the main window become PenSamples (position with sub-pixel precision,
// pressure and tilt from the device's valuators, the event's time), and the
// mouse events that the X server makes from the same pen movements are taken
// out of the window layer's queue, so the pen reaches the application only
// through the sample queue, as one device.
//
// A pointer device counts as a pen when it has an "Abs Pressure" valuator (or
// its name is listed in `also_pens`). Every slave pointer's events are read,
// so that the reader knows whether the latest pointer movement came from a pen
// or from a mouse.
//
// Threads: UI thread only (events are read while the window layer pumps them).
// One reader at a time: it installs the window layer's event filter.

#include <memory>
#include <string>
#include <vector>

#include "platform/pen_input.h"

namespace tamsel::platform {

class XInputPenSource final : public PenInputSource {
 public:
  explicit XInputPenSource(std::vector<std::string> also_pens = {});
  ~XInputPenSource() override;
  XInputPenSource(const XInputPenSource&) = delete;
  XInputPenSource& operator=(const XInputPenSource&) = delete;

  // Needs an X11 window; on any other window system, or without XInput 2.2,
  // nothing happens.
  void attach_pen_input(const Window& window) override;
  std::vector<PenSample> take_pen_samples() override;

  // Whether the reader is listening, and how many pen devices it found.
  bool attached() const;
  std::size_t pen_device_count() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A pressure valuator's value as 0..1 over its range; a range that is empty
// or not finite gives 1 (the pen reports no usable pressure).
float pen_pressure_from_valuator(double value, double min, double max);
// A tilt valuator's value in degrees. Drivers report tilt in degrees (about
// -64..63); a range wider than -90..90 is scaled onto -90..90.
float pen_tilt_from_valuator(double value, double min, double max);
// An X event time (milliseconds of the server's monotonic clock, wrapping at
// 2^32) on the input clock: `now_seconds` less the event's age, taken from
// `now_ms` (the same monotonic clock in milliseconds). An age that is negative
// or over 2 s (another machine's clock) counts as 0.
double pen_event_time_seconds(std::uint32_t event_ms, std::uint64_t now_ms, double now_seconds);

}  // namespace tamsel::platform
