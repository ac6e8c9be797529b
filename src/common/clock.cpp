#include "common/clock.h"

#include <limits>

namespace tamsel {

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

std::optional<Instant> checked_add(Instant base, Duration d) {
  using Rep = Duration::rep;
  Rep b = base.time_since_epoch().count();
  Rep out = 0;
  if (__builtin_add_overflow(b, d.count(), &out)) return std::nullopt;
  return Instant(Duration(out));
}

Instant time_origin() {
  static const Instant origin = MonotonicClock::now();
  return origin;
}

double seconds_since_start() {
  return std::chrono::duration<double>(MonotonicClock::now() - time_origin()).count();
}

}  // namespace tamsel
