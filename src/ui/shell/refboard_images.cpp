#include "ui/shell/refboard_images.h"

#include <algorithm>
#include <cmath>

#include "ui/shell/thumb_textures.h"

namespace tamsel::ui {

float sanitized_reference_zoom(float zoom) {
  if (!std::isfinite(zoom) || zoom <= 0.0f) return 1.0f;
  return std::clamp(zoom, kMinReferenceZoom, kMaxReferenceZoom);
}

bool add_reference_image(ReferenceBoardState& board, Context& gui, std::vector<std::uint8_t> rgba,
                         std::uint32_t width, std::uint32_t height) {
  const std::size_t n = board.images.size();
  if (n >= kMaxReferenceImages) return false;
  if (!rgba_buffer_matches(rgba.size(), width, height)) return false;

  std::uint64_t id = board.next_image_id;
  auto taken = [&board](std::uint64_t candidate) {
    return std::any_of(board.images.begin(), board.images.end(),
                       [candidate](const ReferenceImage& i) { return i.id == candidate; });
  };
  while (taken(id)) ++id;
  board.next_image_id = id + 1;

  ReferenceImage image;
  image.id = id;
  image.options = TextureOptions{TextureFilter::linear, TextureFilter::linear};
  image.texture = load_preview_texture(gui.textures(), "reference", rgba, width, height);
  image.image = std::make_shared<const ColorImage>(ColorImage{width, height, std::move(rgba)});

  const float zoom = sanitized_reference_zoom(board.zoom);
  std::array<float, 2> view = board.view_size;
  if (view[0] == 0.0f && view[1] == 0.0f) view = {320.0f, 320.0f};
  const float longer = static_cast<float>(std::max({width, height, 1u}));
  // The longer side takes at most 60 % of the view's shorter side, and an
  // image is never shown larger than its pixels at zoom 1.
  image.scale = std::min(0.6f * std::min(view[0], view[1]) / (longer * zoom), 1.0f);
  const float shift = static_cast<float>(n) * 24.0f / zoom;
  image.position = {
      board.pan[0] + view[0] * 0.5f / zoom - static_cast<float>(width) * (0.5f * image.scale) + shift,
      board.pan[1] + view[1] * 0.5f / zoom - static_cast<float>(height) * (0.5f * image.scale) + shift,
  };

  board.images.push_back(std::move(image));
  board.selected_image = id;
  board.changed = true;
  board.unsaved = true;
  if (n == 0) gui.memory().insert(kReferenceFitRequestId, true);
  return true;
}

void install_reference_board(ReferenceBoardState& board, ReferenceBoardState incoming) {
  incoming.view_size = board.view_size;
  incoming.drop_rect.reset();
  incoming.changed = true;
  incoming.panel_hovered = false;
  incoming.drop_highlight = false;
  // A board read from a document may carry any zoom; the placement divides by it.
  incoming.zoom = sanitized_reference_zoom(incoming.zoom);
  // Where the board is shown belongs to the window, not to the document.
  incoming.popped_out = board.popped_out;
  incoming.popout_requested = board.popout_requested;
  incoming.pick_requested = board.pick_requested;
  board = std::move(incoming);  // the old images' textures and pixels go with it
}

void clear_reference_board(ReferenceBoardState& board) {
  install_reference_board(board, ReferenceBoardState{});
  board.unsaved = true;
}

}  // namespace tamsel::ui
