#include "document/selection_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/saturating_cast.h"
#include "document/selection_channels.h"
#include "document/selection_mask_kernels.h"

namespace tamsel::document {
namespace {

// More queued rectangles than this collapse into one whole upload.
constexpr std::size_t kMaxQueuedSelectionWrites = 64;

struct RectAcc {
  bool any = false;
  std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  void add(std::uint64_t x, std::uint64_t y) { add_span(x, x, y); }
  void add_span(std::uint64_t xa, std::uint64_t xb, std::uint64_t y) {
    if (!any) {
      any = true;
      x0 = xa, x1 = xb, y0 = y1 = y;
      return;
    }
    x0 = std::min(x0, xa), x1 = std::max(x1, xb);
    y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  PixelBounds bounds() const { return any ? PixelBounds{true, x0, y0, x1, y1} : PixelBounds{}; }
};

void queue_whole_upload(SelectionMask& sel) {
  sel.texture_writes.clear();
  sel.texture_writes.push_back({0, 0, sel.width, sel.height, true});
}

void queue_rect_upload(SelectionMask& sel, const PixelBounds& r) {
  if (!r.present) return;
  const bool whole_queued =
      std::any_of(sel.texture_writes.begin(), sel.texture_writes.end(), [](const auto& w) { return w.whole; });
  if (whole_queued) return;  // the drain reads the mask as it is then
  if (sel.texture_writes.size() >= kMaxQueuedSelectionWrites) return queue_whole_upload(sel);
  sel.texture_writes.push_back({static_cast<uint32_t>(r.x0), static_cast<uint32_t>(r.y0),
                                static_cast<uint32_t>(r.x1 - r.x0 + 1), static_cast<uint32_t>(r.y1 - r.y0 + 1), false});
}

void mask_changed(SelectionMask& sel) {
  sel.selected_tiles_cache.reset();
  sel.outline_valid = false;
}

// Brings the coverage plane and `height` in line with the mask (a mask that a
// caller sized directly); false when there is no canvas to work on.
bool selection_planes_usable(SelectionMask& sel) {
  if (sel.width == 0 || sel.mask.size() % sel.width != 0) return false;
  const std::uint64_t rows = sel.mask.size() / sel.width;
  if (rows > UINT32_MAX) return false;
  sel.height = static_cast<uint32_t>(rows);
  if (sel.coverage.size() != sel.mask.size()) {
    sel.coverage.assign(sel.mask.size(), 0);
    sel.coverage_bounds = {};
    sel.previous_coverage_bounds = {};
  }
  return sel.height > 0;
}

void zero_rect(std::vector<uint8_t>& plane, uint32_t width, const PixelBounds& r) {
  if (!r.present) return;
  for (std::uint64_t y = r.y0; y <= r.y1; ++y)
    std::memset(plane.data() + y * width + r.x0, 0, static_cast<std::size_t>(r.x1 - r.x0 + 1));
}

PixelBounds union_bounds(const PixelBounds& a, const PixelBounds& b) {
  if (!a.present) return b;
  if (!b.present) return a;
  return {true, std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The canvas index range [first, end) of the pixels that [lo, hi) touches.
std::pair<std::uint64_t, std::uint64_t> covered_index_range(double lo, double hi, std::uint64_t limit) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {0, 0};
  const double first = std::max(0.0, std::floor(lo));
  const double end = std::min(static_cast<double>(limit), std::ceil(hi));
  if (!(first < end)) return {0, 0};
  return {saturating_cast<std::uint64_t>(first), saturating_cast<std::uint64_t>(end)};
}

inline uint8_t coverage_byte(double cov) {
  return static_cast<uint8_t>(std::min(255.0, cov * 255.0 + 0.5));
}

}  // namespace

SelectionMode selection_mode_from_byte(std::uint8_t b) {
  return b <= 3 ? static_cast<SelectionMode>(b) : SelectionMode::replace;
}

float clamp_selection_feather(float f) {
  if (!std::isfinite(f)) return 0.0f;
  return std::clamp(f, 0.0f, kMaxSelectionFeather);
}

SelectionMask create_canvas_byte_texture(uint32_t width, uint32_t height) {
  SelectionMask sel;
  sel.width = width;
  sel.height = height;
  const std::size_t n = static_cast<std::size_t>(width) * height;
  sel.mask.assign(n, 0);
  sel.coverage.assign(n, 0);
  queue_whole_upload(sel);
  return sel;
}

void recompute_selection_bounds(SelectionMask& sel) {
  sel.has_selection = false;
  sel.bounds = {};
  if (sel.width == 0) return;
  sel.height = static_cast<uint32_t>(std::min<std::uint64_t>(sel.mask.size() / sel.width, UINT32_MAX));
  RectAcc acc;
  for (std::uint64_t y = 0; y < sel.height; ++y) {
    const uint8_t* row = sel.mask.data() + y * sel.width;
    const uint8_t* end = row + sel.width;
    const uint8_t* first = std::find_if(row, end, [](uint8_t b) { return b != 0; });
    if (first == end) continue;
    const uint8_t* last = end - 1;
    while (*last == 0) --last;
    acc.add_span(static_cast<std::uint64_t>(first - row), static_cast<std::uint64_t>(last - row), y);
  }
  sel.bounds = acc.bounds();
  sel.has_selection = sel.bounds.present;
}

void refresh_selection_after_edit(SelectionMask& sel) {
  recompute_selection_bounds(sel);
  mask_changed(sel);
  queue_whole_upload(sel);
}

std::vector<uint8_t> replace_selection_mask(SelectionMask& sel, std::span<const uint8_t> bytes) {
  std::vector<uint8_t> old = sel.mask;
  if (bytes.size() == sel.mask.size())
    std::copy(bytes.begin(), bytes.end(), sel.mask.begin());
  else
    std::fill(sel.mask.begin(), sel.mask.end(), uint8_t{0});
  refresh_selection_after_edit(sel);
  return old;
}

void clear_selection_mask(SelectionMask& sel) {
  if (sel.bounds.present && sel.width && sel.bounds.y1 < sel.mask.size() / sel.width && sel.bounds.x1 < sel.width) {
    zero_rect(sel.mask, sel.width, sel.bounds);
    queue_rect_upload(sel, sel.bounds);
    mask_changed(sel);
  }
  sel.bounds = {};
  sel.has_selection = false;
}

void clear_coverage(SelectionMask& sel) {
  if (selection_planes_usable(sel) && sel.coverage_bounds.present && sel.coverage_bounds.x1 < sel.width &&
      sel.coverage_bounds.y1 < sel.height)
    zero_rect(sel.coverage, sel.width, sel.coverage_bounds);
  sel.coverage_bounds = {};
}

void set_coverage_from_plane(SelectionMask& sel, std::span<const uint8_t> plane, SelectionMode mode,
                             std::span<const uint8_t> base) {
  clear_coverage(sel);
  if (selection_planes_usable(sel)) {
    const std::uint64_t rows = std::min(plane.size(), sel.coverage.size()) / sel.width;
    RectAcc acc;
    for (std::uint64_t y = 0; y < rows; ++y) {
      const std::size_t at = static_cast<std::size_t>(y * sel.width);
      for (std::uint64_t x = 0; x < sel.width; ++x) {
        const uint8_t v = plane[at + x];
        if (!v) continue;
        sel.coverage[at + x] = v;
        acc.add(x, y);
      }
    }
    sel.coverage_bounds = acc.bounds();
  }
  compose_selection(sel, mode, base);
}

void set_coverage_rect(SelectionMask& sel, float p0x, float p0y, float p1x, float p1y, SelectionMode mode,
                       std::span<const uint8_t> base) {
  clear_coverage(sel);
  if (selection_planes_usable(sel)) {
    const double left = std::min(p0x, p1x), right = std::max(p0x, p1x);
    const double top = std::min(p0y, p1y), bottom = std::max(p0y, p1y);
    const auto [r0, r1] = covered_index_range(top, bottom, sel.height);
    const auto [c0, c1] = covered_index_range(left, right, sel.width);
    if (r0 < r1 && c0 < c1) {
      for (std::uint64_t y = r0; y < r1; ++y) {
        const double yy = static_cast<double>(y);
        const double cy = std::clamp(std::min(bottom, yy + 1) - std::max(top, yy), 0.0, 1.0);
        uint8_t* row = sel.coverage.data() + y * sel.width;
        for (std::uint64_t x = c0; x < c1; ++x) {
          const double xx = static_cast<double>(x);
          const double cov = std::clamp(std::min(right, xx + 1) - std::max(left, xx), 0.0, 1.0) * cy;
          if (cov > 0) row[x] = coverage_byte(cov);
        }
      }
      sel.coverage_bounds = {true, c0, r0, c1 - 1, r1 - 1};
    }
  }
  compose_selection(sel, mode, base);
}

void compose_selection(SelectionMask& sel, SelectionMode mode, std::span<const uint8_t> base) {
  if (!selection_planes_usable(sel)) return;
  // 1. Feather the coverage inside its rectangle grown by the blur's reach.
  if (sel.feather >= 0.5f && std::isfinite(sel.feather) && sel.coverage_bounds.present) {
    const PixelBounds& c = sel.coverage_bounds;
    const float f = clamp_selection_feather(sel.feather);
    const MaskRect r = feather_work_rect({c.x0, c.y0, c.x1, c.y1}, sel.width, sel.height, f);
    feather_mask(sel.coverage, sel.width, sel.height, f, r);
    sel.coverage_bounds = {true, r.x0, r.y0, r.x1, r.y1};
  }
  // 2. The region: everything the old or new selection or coverage can reach.
  const PixelBounds region = union_bounds(union_bounds(sel.bounds, sel.previous_coverage_bounds), sel.coverage_bounds);
  RectAcc changed, nonzero;
  if (region.present && region.x1 < sel.width && region.y1 < sel.height) {
    // 3. A base that is not the mask's size cannot be combined with.
    const SelectionMode m = base.size() == sel.mask.size() ? mode : SelectionMode::replace;
    for (std::uint64_t y = region.y0; y <= region.y1; ++y) {
      const std::size_t row = static_cast<std::size_t>(y * sel.width);
      for (std::uint64_t x = region.x0; x <= region.x1; ++x) {
        const std::size_t p = row + static_cast<std::size_t>(x);
        const unsigned c = sel.coverage[p];
        unsigned v = c;
        switch (m) {
          case SelectionMode::replace: break;
          case SelectionMode::add: v = std::min(255u, c + base[p]); break;
          case SelectionMode::subtract: v = base[p] > c ? base[p] - c : 0u; break;
          case SelectionMode::intersect: v = std::min<unsigned>(c, base[p]); break;
        }
        if (v != sel.mask[p]) {
          sel.mask[p] = static_cast<uint8_t>(v);
          changed.add(x, y);
        }
        if (v) nonzero.add(x, y);
      }
    }
  }
  // 5. Outside the region the mask is zero, so these are the whole mask's bounds.
  sel.bounds = nonzero.bounds();
  sel.has_selection = sel.bounds.present;
  sel.previous_coverage_bounds = sel.coverage_bounds;
  if (changed.any) {
    mask_changed(sel);
    queue_rect_upload(sel, changed.bounds());
  }
}

std::vector<std::uint64_t> selected_tile_indices(const SelectionMask& sel) {
  if (sel.selected_tiles_cache) return *sel.selected_tiles_cache;
  std::vector<std::uint64_t> out;
  const PixelBounds& b = sel.bounds;
  const std::uint64_t height = sel.width ? sel.mask.size() / sel.width : 0;
  if (sel.has_selection && b.present && b.x1 < sel.width && b.y1 < height) {
    const std::uint64_t side = kSelectionTileSide;
    const std::uint64_t per_row = (std::uint64_t{sel.width} + side - 1) / side;
    for (std::uint64_t ty = b.y0 / side; ty <= b.y1 / side; ++ty) {
      for (std::uint64_t tx = b.x0 / side; tx <= b.x1 / side; ++tx) {
        const std::uint64_t x0 = tx * side, x1 = std::min<std::uint64_t>(sel.width, x0 + side);
        bool hit = false;
        for (std::uint64_t y = ty * side; y < std::min(height, ty * side + side) && !hit; ++y) {
          const uint8_t* row = sel.mask.data() + y * sel.width;
          hit = std::any_of(row + x0, row + x1, [](uint8_t v) { return v != 0; });
        }
        if (hit) out.push_back(ty * per_row + tx);
      }
    }
  }
  sel.selected_tiles_cache = out;
  return out;
}

std::optional<SelectionDelta> build_selection_delta(const SelectionMask& sel, std::span<const uint8_t> old_mask) {
  const std::uint64_t width = sel.width;
  if (width == 0 || old_mask.size() != sel.mask.size() || old_mask.size() % width != 0) return std::nullopt;
  const std::uint64_t rows = old_mask.size() / width;
  RectAcc changed;
  for (std::uint64_t y = 0; y < rows; ++y) {
    const uint8_t* a = old_mask.data() + y * width;
    const uint8_t* b = sel.mask.data() + y * width;
    if (std::memcmp(a, b, static_cast<std::size_t>(width)) == 0) continue;
    std::uint64_t first = 0, last = width - 1;
    while (a[first] == b[first]) ++first;
    while (a[last] == b[last]) --last;
    changed.add_span(first, last, y);
  }
  if (!changed.any) return std::nullopt;
  const std::uint64_t w = changed.x1 - changed.x0 + 1, h = changed.y1 - changed.y0 + 1;
  const std::uint64_t area = w * h;  // at most the mask's length
  const auto region = [&]() -> std::optional<SelectionDelta> {
    if (changed.x1 > UINT32_MAX || changed.y1 > UINT32_MAX) return std::nullopt;
    SelectionPatch p{static_cast<uint32_t>(changed.x0), static_cast<uint32_t>(changed.y0),
                     static_cast<uint32_t>(changed.x1), static_cast<uint32_t>(changed.y1), {}};
    p.bytes.reserve(static_cast<std::size_t>(area));
    for (std::uint64_t y = changed.y0; y <= changed.y1; ++y) {
      const uint8_t* row = old_mask.data() + y * width + changed.x0;
      p.bytes.insert(p.bytes.end(), row, row + w);
    }
    return SelectionDelta{std::move(p)};
  };
  // The smallest a pack can be: one two-byte run per 130 equal bytes.
  const std::uint64_t best_packed = 2 * ((old_mask.size() + 129) / 130);
  if (best_packed >= area) return region();
  std::vector<uint8_t> packed = pack_bytes_rle(old_mask);
  if (packed.size() < area) return SelectionDelta{SelectionWholeMask{std::move(packed), old_mask.size()}};
  return region();
}

std::optional<SelectionDelta> whole_selection_delta(const SelectionMask& sel, std::span<const uint8_t> old_mask) {
  if (old_mask.size() != sel.mask.size() || std::equal(old_mask.begin(), old_mask.end(), sel.mask.begin()))
    return std::nullopt;
  return SelectionDelta{SelectionWholeMask{pack_bytes_rle(old_mask), old_mask.size()}};
}

bool apply_selection_delta(SelectionMask& sel, SelectionDelta& delta) {
  if (auto* patch = std::get_if<SelectionPatch>(&delta)) {
    if (sel.width == 0 || sel.mask.size() % sel.width != 0) return false;
    const std::uint64_t height = sel.mask.size() / sel.width;
    if (!(patch->x0 <= patch->x1 && patch->x1 < sel.width && patch->y0 <= patch->y1 && patch->y1 < height))
      return false;
    const std::uint64_t w = std::uint64_t{patch->x1} - patch->x0 + 1, h = std::uint64_t{patch->y1} - patch->y0 + 1;
    if (patch->bytes.size() != w * h) return false;
    for (std::uint64_t y = 0; y < h; ++y) {
      uint8_t* row = sel.mask.data() + (patch->y0 + y) * sel.width + patch->x0;
      std::swap_ranges(row, row + w, patch->bytes.data() + y * w);
    }
    recompute_selection_bounds(sel);
    mask_changed(sel);
    queue_rect_upload(sel, {true, patch->x0, patch->y0, patch->x1, patch->y1});
    return true;
  }
  auto& whole = std::get<SelectionWholeMask>(delta);
  if (whole.unpacked_length != sel.mask.size()) return false;
  auto unpacked = unpack_bytes_rle(whole.packed, whole.unpacked_length);
  if (!unpacked || unpacked->size() != sel.mask.size()) return false;
  whole.packed = pack_bytes_rle(sel.mask);
  sel.mask = std::move(*unpacked);
  recompute_selection_bounds(sel);
  mask_changed(sel);
  queue_whole_upload(sel);
  return true;
}

std::optional<CanvasAnchor> selection_toolbar_anchor_of(const SelectionMask& sel) {
  if (!sel.has_selection || !sel.bounds.present) return std::nullopt;
  return CanvasAnchor{static_cast<float>(static_cast<double>(sel.bounds.x0 + sel.bounds.x1) * 0.5),
                      static_cast<float>(sel.bounds.y1)};
}

}  // namespace tamsel::document
