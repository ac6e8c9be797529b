#pragma once
// The two frames every hosted dialog is drawn in, and the dimmed backdrops
// that block what lies under them.
//
// - Modal dialog: a full-window backdrop (black, alpha 40) that takes every
//   click and drag, and above it a centred box in the toolkit's window frame
//   holding the body. A click on the backdrop, a close request from inside
//   the dialog, or Escape (no modifiers) while the dialog is the topmost modal
//   and no popup is open is a dismiss request; only that last case consumes
//   the Escape press.
// - Tool window: a titled window that leaves the rest of the window usable,
//   placed at the top centre (movable), anchored at the top centre or anchored
//   at the centre, with an optional close button.
//
// Modal dialogs are built from the toolkit's areas rather than its own popup
// modals, so that several can be open at once, stacked in drawing order.
//
// UI thread only, inside a UI pass.

#include <functional>
#include <optional>
#include <string_view>

#include "ui/context.h"
#include "ui/ui.h"

namespace tamsel::ui::shell {

// Alpha (of 255) of a modal dialog's backdrop and of the export prompts' backdrop.
inline constexpr std::uint8_t kModalBackdropAlpha = 40;
inline constexpr std::uint8_t kPromptBackdropAlpha = 160;

// A dialog's minimum width: its nominal width W, but no wider than the window
// less 32 points, and never below 0.
float dialog_min_width(float nominal_width, float screen_width);

// A full-window area on the foreground layer, filled black at `alpha`, that
// senses clicks and drags so nothing behind it receives them. Returns whether
// it was clicked this frame.
bool show_backdrop(Context& ctx, Id id, std::uint8_t alpha);

// A window centred on the screen, fitted to its contents, fixed in place and
// in front of what was drawn before it.
WindowOptions fixed_centred_window_options();

struct ModalFrame {
  Id id;                      // fixed per dialog
  float nominal_width = 0.0f;  // see dialog_min_width
  bool topmost = false;       // the last modal dialog open this frame: Escape dismisses it
};

// Draws one modal dialog with `body` inside and returns whether a dismiss was
// requested this frame.
bool show_modal_frame(Context& ctx, const ModalFrame& frame, const std::function<void(Ui&)>& body);

// Called by a dialog's body: asks the enclosing modal dialog to close, as a
// backdrop click would.
void request_dialog_close(Ui& ui);

enum class ToolWindowPlacement : std::uint8_t {
  top_centre_default,   // at first 48 points below the top centre; the user may move it
  anchored_top_centre,  // 80 points below the top centre; not movable
  anchored_centre,      // the screen centre; not movable
};

struct ToolWindowSettings {
  std::string_view title;       // literal
  std::optional<Id> own_id;     // a fixed id, so the remembered place does not follow the title
  ToolWindowPlacement placement = ToolWindowPlacement::top_centre_default;
  bool foreground = false;
  bool resizable = false;
  std::optional<float> default_width;
  std::optional<float> max_width;
};

// The id a tool window goes by: its own fixed id, else one made from its title.
Id tool_window_id(const ToolWindowSettings& settings);

// Draws one tool window; with `open` it has a close button that clears the
// flag. Returns whether the body ran this frame.
bool show_tool_window(Context& ctx, const ToolWindowSettings& settings, bool* open,
                      const std::function<void(Ui&)>& body);

// Consumes one press of Escape with no modifier keys; returns whether there was one.
bool consume_escape(Context& ctx);

}  // namespace tamsel::ui::shell
