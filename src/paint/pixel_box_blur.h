#pragma once
// The Blur tool's separable box blur of one rectangle of an RGBA8 image: a row
// pass averages each row of the rectangle (plus `radius` rows above and below,
// stopped at the image's edges) into an intermediate band, and a column pass
// averages the band along columns into the rectangle of a destination. Pixels
// outside the image count as copies of the nearest edge pixel; each pass rounds
// to bytes. Running sums keep the cost per pixel independent of the radius.
//
// Threads: callable from any thread; both passes always run on the
// data-parallel pool (one band row per chunk; bands of destination rows) and
// give the same bytes at any thread count. A rectangle outside an image or
// buffers too short for the stated sizes are broken invariants (panic).

#include <cstdint>
#include <span>
#include <vector>

#include "paint/stamp_kernels.h"

namespace tamsel::paint {

// Fills `band` (resized to fit) with rows max(y0 - r, 0) .. min(y1 + r, H - 1)
// of the source, each averaged along the row over the rectangle's columns and
// x1 - x0 + 1 pixels wide; returns the first of those rows (y_start).
std::uint64_t box_blur_row_pass(std::span<const std::uint8_t> src, std::uint64_t width, std::uint64_t height,
                                std::uint32_t radius, const DirtyRect& rect, std::vector<std::uint8_t>& band);

// Writes the column averages of `band` (first row `y_start`, rect-wide rows)
// into the rectangle of `dst`, an image `dst_width` pixels wide. Pixels of
// `dst` outside the rectangle keep their bytes.
void box_blur_column_pass(std::span<std::uint8_t> dst, std::uint64_t dst_width, std::uint32_t radius,
                          const DirtyRect& rect, std::span<const std::uint8_t> band, std::uint64_t y_start);

// Rows per chunk of the column pass: min(rows, max(16, ceil(rows / threads))),
// at least 1; a thread count of 0 counts as 1.
std::uint64_t box_blur_band_rows(std::uint64_t rows, std::uint64_t threads);

}  // namespace tamsel::paint
