#pragma once
// The canvas overlays of the main window, run by the root UI pass once per
// frame after the hosted dialogs: the placeholder and the outline view, the
// guides, the crop box and its toolbar, the editing overlays with the brush
// cursor and the colour loupe, the canvas scrollbars, the selection toolbar,
// the busy message and the frame time readout. The painted overlays take no
// input; the toolbars and scrollbars report only through queued commands and
// the returned selection toolbar rectangle.
//
// UI thread only, inside a pass.

#include <functional>
#include <optional>
#include <vector>

#include "commands/app_command.h"
#include "ui/context.h"
#include "ui/shell/overlay_frame.h"
#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui::shell {

// The one paint layer of every canvas overlay, directly above the background.
inline constexpr Id kCanvasOverlayLayerId = Id::from_name("canvas_overlay_painter");
inline constexpr Id kCropToolbarId = Id::from_name("crop_toolbar");
inline constexpr Id kSelectionToolbarId = Id::from_name("selection_toolbar");
inline constexpr Id kHorizontalScrollThumbId = Id::from_name("canvas_scrollbar_horizontal");
inline constexpr Id kVerticalScrollThumbId = Id::from_name("canvas_scrollbar_vertical");
inline constexpr Id kBusyDimId = Id::from_name("busy_message_dim");
inline constexpr Id kBusyBoxId = Id::from_name("busy_message_box");
inline constexpr Id kFrameTimeReadoutId = Id::from_name("frame_time_readout");

inline constexpr std::uint16_t kCodeCropApply = 372;
inline constexpr std::uint16_t kCodeCropCancel = 373;

// What the selection toolbar hands its button row.
struct SelectionToolbarArgs {
  bool confirm_pending = false;
  bool transform_pending = false;
  bool offer_reset = false;
  bool selection_present = false;
  const std::array<std::string, 4>* shortcut_texts = nullptr;  // copy, cut, paste, paste as new layer
  bool cut_allowed = false;
  bool paste_available = false;
  bool layout_flag = false;
};
// The selection toolbar's button row; it appends the clicked button's command.
using SelectionToolbarContents =
    std::function<void(Ui& ui, const SelectionToolbarArgs& args, std::vector<commands::AppCommand>& commands)>;

struct CanvasOverlayResult {
  // The selection toolbar's rectangle (points), in the frames that show it.
  std::optional<Rect> selection_toolbar_rect;
};

// Runs every canvas overlay of the frame. `root` is the root UI of the pass
// (the scrollbar thumbs are interactive rectangles of it).
CanvasOverlayResult show_canvas_overlays(Ui& root, const CanvasOverlayFrame& frame,
                                         std::vector<commands::AppCommand>& commands,
                                         const SelectionToolbarContents& selection_contents = {});

// ---- the rules behind the floating pieces, for their callers and tests

struct ScrollThumb {
  float start = 0.0f;   // along the track, points
  float length = 0.0f;  // points
  float total = 1.0f;   // the scrollable range in canvas pixels
};
// The thumb over a track from `track_min` to `track_max` (points) for the
// visible canvas span [visible_min, visible_max] of a canvas `extent` pixels long.
ScrollThumb canvas_scroll_thumb(float track_min, float track_max, float visible_min, float visible_max,
                                float extent);

// Whether the selection toolbar shows, and then whether it offers Reset.
std::optional<bool> selection_toolbar_offer_reset(WorkspaceMode mode, const SelectionToolbarInputs& in);
// The toolbar's top-centre: the anchor (or the window's top-centre), 12 points lower.
Pos2 selection_toolbar_position(const SelectionToolbarInputs& in, Rect screen, float ppp);

}  // namespace tamsel::ui::shell
