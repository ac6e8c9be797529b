#pragma once
// One filter run over a canvas-sized RGBA8 image with straight colour (rows
// top to bottom, no gap between rows): the kernel each kind runs, with which
// arguments and on which rows, the reduced-resolution path that previews of
// large Median, Lens Blur and Motion Blur runs take, the Lock Transparency
// rule applied after a run, the histogram the Levels and Curves dialogs show,
// and a mask image (one byte per pixel) filtered as a grey image.
//
// Threads: callable from any thread; the kernels split their work across the
// data-parallel pool and return when it has finished. Results are the same
// whatever the pool's size.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "paint/filter_request.h"

namespace tamsel::paint {

// What a run needs beside the pixels: the canvas size, the document
// resolution (Halftone) and the active selection.
struct FilterCanvas {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float resolution = 96;  // pixels per inch; 96 when not a positive finite number
  // One weight byte per canvas pixel (0 keeps the pixel, 255 takes the
  // result); none when nothing is selected.
  std::optional<std::span<const std::uint8_t>> selection;
  // The selection's first and last rows (inclusive), when known; the
  // point-wise kinds then touch only those rows.
  std::optional<std::array<std::uint32_t, 2>> selection_rows;
};

// Filters the buffer in place. A buffer shorter than width x height pixels,
// or a selection shorter than the pixel count, leaves it unchanged.
void run_filter_kernel(std::span<std::uint8_t> buffer, const FilterCanvas& canvas, const FilterRequest& request,
                       bool preview);

// The kinds that work pixel by pixel (Curves, Hue / Saturation, Levels,
// Color Balance, Gradient Map, Invert, Posterize, Threshold, Brightness /
// Contrast, Color to Alpha).
bool filter_kind_is_pointwise(std::uint8_t kind);

// The reduced path of a preview: the factor F and the radius (Median, Lens
// Blur) or length (Motion Blur) on the reduced image of ceil(W / F) by
// ceil(H / F). None when the run keeps the full resolution.
struct ReducedFilterPlan {
  std::uint32_t factor = 0;
  std::uint32_t reduced_extent = 0;
  std::uint32_t reduced_width = 0;
  std::uint32_t reduced_height = 0;
  friend bool operator==(const ReducedFilterPlan&, const ReducedFilterPlan&) = default;
};
std::optional<ReducedFilterPlan> reduced_filter_plan(const FilterRequest& request, std::uint32_t width,
                                                     std::uint32_t height, bool preview);

// The Lock Transparency rule over a filtered image and its source (both
// straight RGBA8, same length): source alpha 0 gives (0, 0, 0, 0); a filtered
// alpha a below 32 blends each colour back as (a x new + (32 - a) x source +
// 16) / 32; the alpha becomes the source alpha.
void keep_source_transparency(std::span<std::uint8_t> filtered, std::span<const std::uint8_t> source);

// Four tables of 256 counts: luminance, red, green, blue.
struct FilterHistogram {
  std::array<std::array<std::uint32_t, 256>, 4> counts{};
  friend bool operator==(const FilterHistogram&, const FilterHistogram&) = default;
};
// Straight RGBA8 pixels; pixels with alpha 0 are not counted.
FilterHistogram histogram_of_pixels(std::span<const std::uint8_t> pixels);
// A mask image: every table holds the counts of its byte values.
FilterHistogram histogram_of_mask(std::span<const std::uint8_t> mask);

// Filters a mask image (one byte per canvas pixel) as the grey image
// (v, v, v, 255) and returns the red byte of every result. `expansion` is a
// reusable scratch buffer (grown to 4 bytes a pixel). A mask of the wrong
// size is returned unchanged.
std::vector<std::uint8_t> filter_mask_image(std::span<const std::uint8_t> mask, std::vector<std::uint8_t>& expansion,
                                            const FilterCanvas& canvas, const FilterRequest& request, bool preview);

}  // namespace tamsel::paint
