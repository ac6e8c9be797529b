#pragma once
// The reference board's images in the application state: adding an image so
// that it shows in the panel's current view, and installing the board of the
// document that becomes the open one.
//
// Thread use: UI thread only (command execution, the per-frame update, start-up).

#include <cstdint>
#include <vector>

#include "ui/context.h"
#include "ui/shell_state.h"

namespace tamsel::ui {

inline constexpr std::size_t kMaxReferenceImages = 24;
inline constexpr float kMinReferenceZoom = 0.05f;
inline constexpr float kMaxReferenceZoom = 8.0f;
// Where the add path asks the reference panel to fit every image into view (a bool).
inline constexpr Id kReferenceFitRequestId = Id::from_name("reference_fit_request");

// The zoom a board may use: a stored zoom that is not finite or not positive
// becomes 1, any other is kept within kMinReferenceZoom..kMaxReferenceZoom.
float sanitized_reference_zoom(float zoom);

// Adds the image (straight RGBA, width x height x 4 bytes) centred in the
// panel's view, shifted 24 points right and down for each image already
// there, and selects it. False, with the pixels dropped and the board
// unchanged, when the board holds 24 images or the buffer does not match its
// size.
bool add_reference_image(ReferenceBoardState& board, Context& gui, std::vector<std::uint8_t> rgba,
                         std::uint32_t width, std::uint32_t height);

// Puts `incoming` in place of `board`: the panel's view size and the board
// window's state carry over, the view rectangle and hover marks are cleared,
// and the old images (textures and pixels) are released.
void install_reference_board(ReferenceBoardState& board, ReferenceBoardState incoming);

// Empties the board (releasing every image's texture and pixels) and resets
// its view to the origin at zoom 1; the panel's view size and the board
// window's state are kept. The board counts as changed and unsaved, so the
// emptied board is saved with the document.
void clear_reference_board(ReferenceBoardState& board);

}  // namespace tamsel::ui
