#pragma once
// Keeping the canvas image's mip levels current for the tiles that changed:
// each level from 1 has a dirty map (one byte per 256-pixel canvas tile,
// row-major), and only the levels the current zoom samples are rebuilt, row
// run by row run. Used by canvas-only frames; a full render rebuilds the
// whole chain instead.
//
// UI thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gpu/command_encoder.h"
#include "render/bind_cache.h"
#include "render/startup_resources.h"

namespace tamsel::render {

// The number of levels below the full image that the zoom samples: with
// scale = surface width x zoom / canvas width, floor(log2(1 / scale)),
// limited to the levels there are; 0 for a scale that is not a finite
// positive number.
std::uint32_t needed_mip_levels(float surface_width, float zoom, std::uint32_t canvas_width,
                                std::uint32_t level_count);

// Consecutive dirty tiles within one row of a dirty map.
struct DirtyRun {
  std::uint32_t row = 0;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend bool operator==(const DirtyRun&, const DirtyRun&) = default;
};
std::vector<DirtyRun> dirty_runs(std::span<const std::uint8_t> map, std::uint32_t columns);

// A run's pixels at `level`: its canvas rectangle with the left and top
// edges halved rounding down and the right and bottom ones rounding up,
// clamped to the level's size; nothing when that leaves no pixel.
std::optional<PixelRect> mip_run_rect(const DirtyRun& run, std::uint32_t level, std::uint32_t canvas_width,
                                      std::uint32_t canvas_height);

// Records the re-downsampling of the dirty runs of levels 1 to the needed
// one and clears their maps; nothing unless enabled, a document is shown and
// the image has a mip chain.
void update_canvas_mips(gpu::CommandEncoder& encoder, StartupResources& resources, bool enabled,
                        bool document_shown, float surface_width, float zoom, std::uint32_t canvas_width,
                        std::uint32_t canvas_height);

}  // namespace tamsel::render
