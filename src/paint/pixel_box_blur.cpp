#include "paint/pixel_box_blur.h"

#include <algorithm>

#include "common/panic.h"
#include "paint/pixel_loops.h"

namespace tamsel::paint {
namespace {

std::uint8_t box_mean_to_byte(std::uint32_t sum, float window) {
  const float q = std::clamp(static_cast<float>(sum) / window + 0.5f, 0.0f, 255.0f);
  return static_cast<std::uint8_t>(q);
}

void check_box_blur_rect(const DirtyRect& rect, std::uint64_t width, std::uint64_t height) {
  if (rect.x0 > rect.x1 || rect.y0 > rect.y1 || rect.x1 >= width || rect.y1 >= height)
    panic("box blur rectangle outside the image");
}

}  // namespace

std::uint64_t box_blur_band_rows(std::uint64_t rows, std::uint64_t threads) {
  const std::uint64_t t = std::max<std::uint64_t>(threads, 1);
  const std::uint64_t share = (rows + t - 1) / t;
  return std::max<std::uint64_t>(std::min(rows, std::max<std::uint64_t>(16, share)), 1);
}

std::uint64_t box_blur_row_pass(std::span<const std::uint8_t> src, std::uint64_t width, std::uint64_t height,
                                std::uint32_t radius, const DirtyRect& rect, std::vector<std::uint8_t>& band) {
  check_box_blur_rect(rect, width, height);
  if (src.size() / 4 / width < height) panic("box blur source shorter than its size");
  const std::uint64_t r = radius;
  const std::uint64_t y_start = rect.y0 >= r ? rect.y0 - r : 0;
  const std::uint64_t y_end = std::min(rect.y1 + r, height - 1);
  const std::uint64_t rw = rect.x1 - rect.x0 + 1;
  // Every byte of the band is written below; a reused band is not cleared first.
  band.resize((y_end - y_start + 1) * rw * 4);
  const float window = static_cast<float>(2 * r + 1);
  const std::int64_t last_col = static_cast<std::int64_t>(width) - 1;
  auto col = [last_col](std::int64_t x) { return static_cast<std::uint64_t>(std::clamp<std::int64_t>(x, 0, last_col)); };
  const std::int64_t x0 = static_cast<std::int64_t>(rect.x0), ri = static_cast<std::int64_t>(r);
  for_each_chunk(
      true, y_start,
      [&](std::uint64_t y, std::span<std::uint8_t> out) {
        const std::uint8_t* row = src.data() + y * width * 4;
        for (int c = 0; c < 4; ++c) {
          std::uint32_t sum = 0;
          for (std::int64_t k = -ri; k <= ri; ++k) sum += row[col(x0 + k) * 4 + c];
          for (std::uint64_t x = 0; x < rw; ++x) {
            out[x * 4 + c] = box_mean_to_byte(sum, window);
            const std::int64_t xi = static_cast<std::int64_t>(x);
            sum += row[col(x0 + xi + ri + 1) * 4 + c];
            sum -= row[col(x0 + xi - ri) * 4 + c];
          }
        }
      },
      chunks(std::span(band), rw * 4));
  return y_start;
}

void box_blur_column_pass(std::span<std::uint8_t> dst, std::uint64_t dst_width, std::uint32_t radius,
                          const DirtyRect& rect, std::span<const std::uint8_t> band, std::uint64_t y_start) {
  if (dst_width == 0) panic("box blur destination of width 0");
  check_box_blur_rect(rect, dst_width, dst.size() / 4 / dst_width);
  const std::uint64_t rw = rect.x1 - rect.x0 + 1;
  const std::uint64_t row_bytes = rw * 4;
  const std::uint64_t band_rows = band.size() / row_bytes;
  if (band_rows == 0 || y_start > rect.y0 || y_start + band_rows <= rect.y1)
    panic("box blur band does not cover the rectangle");
  const std::int64_t first = static_cast<std::int64_t>(y_start);
  const std::int64_t last = first + static_cast<std::int64_t>(band_rows) - 1;
  const std::int64_t r = radius;
  const float window = static_cast<float>(2 * r + 1);
  auto band_row = [&](std::int64_t y) {
    return band.data() + static_cast<std::uint64_t>(std::clamp(y, first, last) - first) * row_bytes;
  };
  const std::uint64_t rows = rect.y1 - rect.y0 + 1;
  const std::uint64_t b = box_blur_band_rows(rows, loop_thread_count());
  const std::span<std::uint8_t> dst_rows = dst.subspan(rect.y0 * dst_width * 4, rows * dst_width * 4);
  for_each_chunk(
      true, 0,
      [&](std::uint64_t k, std::span<std::uint8_t> out) {
        const std::int64_t y_first = static_cast<std::int64_t>(rect.y0 + k * b);
        const std::uint64_t out_rows = out.size() / (dst_width * 4);
        std::vector<std::uint32_t> sums(row_bytes, 0);
        for (std::int64_t d = -r; d <= r; ++d) {
          const std::uint8_t* in = band_row(y_first + d);
          for (std::uint64_t i = 0; i < row_bytes; ++i) sums[i] += in[i];
        }
        for (std::uint64_t j = 0; j < out_rows; ++j) {
          const std::int64_t y = y_first + static_cast<std::int64_t>(j);
          std::uint8_t* o = out.data() + j * dst_width * 4 + rect.x0 * 4;
          for (std::uint64_t i = 0; i < row_bytes; ++i) o[i] = box_mean_to_byte(sums[i], window);
          const std::uint8_t* add = band_row(y + r + 1);
          const std::uint8_t* sub = band_row(y - r);
          for (std::uint64_t i = 0; i < row_bytes; ++i) sums[i] = sums[i] + add[i] - sub[i];
        }
      },
      chunks(dst_rows, b * dst_width * 4));
}

}  // namespace tamsel::paint
