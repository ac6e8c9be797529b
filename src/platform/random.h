#pragma once
// Bytes from the system's random source. Any thread may call.

#include <cstdint>
#include <span>

#include "common/result.h"

namespace tamsel::platform {

// Fills `out` from getrandom(2); when that fails, from /dev/urandom. The
// error names the last source's failure.
Status fill_system_random(std::span<std::uint8_t> out);

}  // namespace tamsel::platform
