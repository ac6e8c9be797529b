#pragma once
// The answer to the system's low-memory warning: everything the graphics side
// can rebuild is given back (the tile store's readback buffers and, when every
// GPU-only pixel could first be read back into the CPU copies, every texture
// page of the tile cache), and the crash log records what was released. The
// pages come back on demand at the next redraw; no pixel is lost.
//
// Main thread only.

#include <cstdint>
#include <string_view>

#include "app/app_state.h"

namespace tamsel::app {

inline constexpr std::string_view kOsMemoryWarning = "os-memory-warning";

// Appends "memory warning (<reason>): released <n> atlas page(s)" to the crash
// log and answers n: 0 without a state, with a failed tile device or when a
// read-back fails (then no page is released; the buffers are in any case).
std::uint64_t release_graphics_memory(AppState* state, std::string_view reason);

}  // namespace tamsel::app
