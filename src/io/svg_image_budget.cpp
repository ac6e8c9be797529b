#include "io/svg_image_budget.h"

#include <algorithm>
#include <string>

namespace tamsel::io {

namespace {

bool add_checked(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_add_overflow(a, b, &out); }
bool mul_checked(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

}  // namespace

Status check_svg_image_budget(const SvgImageBudget& budget, std::uint32_t source_width,
                              std::uint32_t source_height, std::uint64_t extra_bytes, std::uint32_t target_width,
                              std::uint32_t target_height) {
  const auto edge_ok = [](std::uint32_t e) { return e >= 1 && e <= kSvgImageMaxEdge; };
  if (!edge_ok(source_width) || !edge_ok(source_height)) {
    return make_error(ErrorCode::limit, "an SVG source image exceeds the supported 1..=" +
                                            std::to_string(kSvgImageMaxEdge) + " pixel edge range");
  }
  const Error over = make_error(ErrorCode::limit, "SVG raster images exceed the " + std::to_string(budget.limit) +
                                                      " byte import working-memory limit");
  // Source edges are at most 16384, so the decoded size cannot overflow.
  const std::uint64_t pixels = std::uint64_t{source_width} * source_height * 4;
  std::uint64_t working = pixels;
  if (target_width != source_width || target_height != source_height) {
    std::uint64_t rows = 0;
    std::uint64_t row_bytes = 16 * std::uint64_t{source_width} + 4 * std::uint64_t{target_width};
    if (!mul_checked(row_bytes, target_height, rows) || !add_checked(pixels, rows, working)) return over;
  }
  std::uint64_t with_extra = 0;
  std::uint64_t need = 0;
  if (!add_checked(pixels, extra_bytes, with_extra)) return over;
  if (!add_checked(std::max(with_extra, working), budget.in_use, need) || need > budget.limit) return over;
  return ok_status();
}

}  // namespace tamsel::io
