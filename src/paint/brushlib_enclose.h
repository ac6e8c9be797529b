#pragma once
// The enclosure search of Enclose and Fill: from every pixel on the
// selection's contour, spread over selected pixels that match that pixel's
// colour; the selected pixels no spread reaches are enclosed. The search runs
// under a work budget (memory, contour size, work, steps and a deadline) and
// names the limit that stopped it.
// Threads: the calling thread (the fill matcher may use the pool).

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "paint/fill_match.h"

namespace tamsel::paint {

struct EnclosureLimits {
  uint64_t working_bytes = 201'326'592;  // 192 MiB
  uint64_t contour_pixels = 262'144;
  uint64_t list_size = 8'388'608;        // the spread's work list holds a quarter of it
  uint64_t steps = 512'000'000;
  uint64_t work_units = 8'000'000'000;
  std::optional<std::chrono::nanoseconds> time = std::chrono::seconds(6);
};

// Why a search stopped.
enum class EnclosureError : uint8_t {
  sizes = 0,           // inconsistent sizes or rectangle
  working_memory = 1,
  contour_pixels = 2,
  processing = 3,      // work units or steps
  deadline = 4,
};

struct WorkBudget {
  EnclosureLimits limits;
  uint64_t bytes_in_use = 0;
  uint64_t peak_bytes = 0;
  uint64_t work_units = 0;
  uint64_t steps = 0;
  uint64_t next_clock_check = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

WorkBudget start_work_budget(const EnclosureLimits& limits);
// Adds n work units; reads the clock at most once per 1024 units.
std::optional<EnclosureError> charge_work(WorkBudget& budget, uint64_t n);
// One step: a step and a work unit.
std::optional<EnclosureError> charge_step(WorkBudget& budget);
// Takes `bytes` of working memory, or reports working memory.
std::optional<EnclosureError> charge_bytes(WorkBudget& budget, uint64_t bytes);

struct EnclosedRegions {
  std::vector<uint8_t> mask;  // over the rectangle, row-major; nonzero = fill
  uint64_t count = 0;         // pixels to fill
};

// `pixels` RGBA8 width*height*4 bytes; `selection` width*height bytes
// (nonzero = selected); `rect` the selection's inclusive bounding rectangle.
std::variant<EnclosureError, EnclosedRegions> find_enclosed_regions(std::span<const uint8_t> pixels, uint64_t width,
                                                                     uint64_t height, bool premultiplied,
                                                                     std::span<const uint8_t> selection,
                                                                     PixelRect rect, uint8_t tolerance,
                                                                     uint8_t sample, WorkBudget& budget);

// The notice of a stopped search: title "Enclose and Fill stopped" and this body.
inline constexpr std::string_view kEncloseStoppedTitle = "Enclose and Fill stopped";
std::string_view enclosure_error_body(EnclosureError error);

}  // namespace tamsel::paint
