#include "render/selection_texture.h"

namespace tamsel::render {

bool upload_selection_texture_writes(gpu::Queue& queue, const gpu::Texture& canvas_mask,
                                     document::SelectionMask& sel) {
  if (sel.texture_writes.empty() || !canvas_mask.is_valid()) return false;
  const gpu::Extent3d size = canvas_mask.size();
  if (size.width != sel.width || size.height != sel.height ||
      sel.mask.size() != std::size_t{sel.width} * sel.height)
    return false;
  for (const document::SelectionTextureWrite& w : sel.texture_writes) {
    const bool inside = w.x <= sel.width && w.width <= sel.width - w.x && w.y <= sel.height &&
                        w.height <= sel.height - w.y;
    if (w.whole || !inside) {
      queue.write_texture({canvas_mask, 0, {0, 0, 0}}, sel.mask, {0, sel.width, sel.height},
                          {sel.width, sel.height, 1});
      continue;
    }
    const std::uint64_t offset = std::uint64_t{w.y} * sel.width + w.x;
    queue.write_texture({canvas_mask, 0, {w.x, w.y, 0}}, sel.mask, {offset, sel.width, w.height},
                        {w.width, w.height, 1});
  }
  sel.texture_writes.clear();
  return true;
}

}  // namespace tamsel::render
