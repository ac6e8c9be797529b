#pragma once
// Monotonic time behind an interface, so timing logic can be tested with a
// clock that tests move by hand. Any thread may read a clock.

#include <atomic>
#include <chrono>
#include <optional>

namespace tamsel {

using MonotonicClock = std::chrono::steady_clock;
using Instant = MonotonicClock::time_point;
using Duration = MonotonicClock::duration;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};

// The system's monotonic clock.
class SystemClock final : public Clock {
 public:
  Instant now() const override { return MonotonicClock::now(); }
};

const Clock& system_clock();

// A clock that only moves when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Instant start = Instant{}) : ns_(start.time_since_epoch().count()) {}
  Instant now() const override { return Instant(Duration(ns_.load())); }
  void advance(Duration d) { ns_ += d.count(); }
  void set(Instant t) { ns_ = t.time_since_epoch().count(); }

 private:
  std::atomic<Duration::rep> ns_;
};

// `base + d`, or nothing when the sum does not fit an instant.
std::optional<Instant> checked_add(Instant base, Duration d);

// Seconds since the first call in this process (the process-wide time origin).
double seconds_since_start();
Instant time_origin();

}  // namespace tamsel
