#include "document/selection_modify.h"

#include <algorithm>
#include <cmath>

#include "common/saturating_cast.h"
#include "document/selection_mask_kernels.h"

namespace tamsel::document {

void modify_selection_mask(SelectionMask& sel, ModifyKind kind, float amount) {
  if (!sel.has_selection || !sel.bounds.present || sel.width == 0 || sel.height == 0 ||
      sel.mask.size() != std::size_t{sel.width} * sel.height)
    return;
  const std::uint32_t w = sel.width, h = sel.height;
  const MaskRect bounds{sel.bounds.x0, sel.bounds.y0, sel.bounds.x1, sel.bounds.y1};
  // Rounded half away from zero; negative and NaN amounts give 0.
  const std::uint64_t n = std::isnan(amount) ? 0 : saturating_cast<std::uint64_t>(std::round(amount));
  switch (kind) {
    case ModifyKind::expand:
    case ModifyKind::contract:
      if (n == 0) return;
      expand_or_contract_mask(sel.mask, w, h, n, kind == ModifyKind::expand, grow_rect(bounds, w, h, n));
      break;
    case ModifyKind::border: {
      if (n == 0) return;
      const std::uint64_t outward = n / 2, inward = n - outward;
      const MaskRect r = grow_rect(bounds, w, h, std::max(outward, inward));
      std::vector<std::uint8_t> grown = sel.mask;
      std::vector<std::uint8_t> shrunk = sel.mask;
      expand_or_contract_mask(grown, w, h, outward, true, r);
      expand_or_contract_mask(shrunk, w, h, inward, false, r);
      for (std::uint64_t y = r.y0; y <= r.y1; ++y)
        for (std::uint64_t x = r.x0; x <= r.x1; ++x) {
          const std::size_t i = static_cast<std::size_t>(y * w + x);
          sel.mask[i] = shrunk[i] >= 128 ? 0 : grown[i];
        }
      break;
    }
    case ModifyKind::feather:
      if (!(amount >= 0.5f)) return;
      feather_mask(sel.mask, w, h, amount, feather_work_rect(bounds, w, h, amount));
      break;
    default:
      return;
  }
  refresh_selection_after_edit(sel);
}

}  // namespace tamsel::document
