#pragma once
// The pieces of the per-frame UI pass that are plain rules over its inputs:
// the interface scale in force, the input the UI may see while the pen
// pressure calibration is open, the panel tabs a workspace offers, the tool
// strip's slots, the effective shortcut table, the canvas notice's time on
// screen and the size dialogs opened by one-shot requests. The pass itself (run the root UI once, hand its
// commands, canvas area and repaint wish to the frame) is the app's GuiPass.
//
// Pure functions over the values given; any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "commands/tool_names.h"
#include "settings/dock_layout.h"
#include "ui/input.h"
#include "ui/shell_state.h"

namespace tamsel::ui::shell {

// The comic Panel tool, which a Book adds to the strip.
inline constexpr commands::ToolId kToolComicPanel = 63;

// The interface scale: 1 when not finite, else clamped to 0.6 .. 2.
float clamp_interface_scale(float scale);

// Whether a pass should change the toolkit's scale from `current` to `wanted`.
bool interface_scale_changed(float current, float wanted);

// What the UI may see while the calibration window is open: pointer moves,
// pointer-gone and window focus stay, button events stay with their modifier
// keys cleared, everything else (keys, text, scroll) goes. Returns true when a
// removed key event was a press of Escape (the calibration's cancel).
bool filter_calibration_input(RawInput& input);

// The panel tabs a workspace offers, in display order.
std::vector<settings::PanelTab> panel_tabs_in_display_order(WorkspaceMode mode);

// The tool strip's slots: the workspace's layout, and while a Book is open
// one more slot holding only the comic Panel tool.
commands::ToolLayout tool_strip_slots(const commands::ToolLayout& layout, bool book_open);

// The effective shortcut table: `bindings` in order, each keeping its chord
// only when it is the chord's winner: in the vector workspace the first
// custom binding with that chord, else (or when there is none) the first
// non-custom one. `table` is replaced, reusing its storage.
void rebuild_effective_shortcuts(std::span<const ShortcutBinding> bindings, bool vector_mode,
                                 std::vector<ShortcutBinding>& table);

// How long a canvas notice stays: 4 + 5 x weight seconds.
std::chrono::seconds canvas_notice_lifetime(std::uint8_t weight);

struct CanvasNoticeTick {
  std::optional<CanvasNotice> shown;  // the notice the UI draws this pass
  // When the pass must run again for the notice to go without other input.
  std::optional<std::chrono::steady_clock::duration> repaint_after;
};

// Drops the notice in `slot` once its time on screen has run out (counted in
// whole seconds from the pass that first showed it); else starts its time
// when it is first shown and returns a copy with the repaint that ends it.
// A clock that reads earlier than `shown_since` keeps the notice.
CanvasNoticeTick tick_canvas_notice(std::optional<CanvasNotice>& slot, std::chrono::steady_clock::time_point now);

// The one-shot requests to open Image Size and Canvas Size, seeded from the
// canvas (a side of 0 counts as 1); a dialog that is open already is kept.
struct SizeDialogRequests {
  bool image_size = false;
  bool canvas_size = false;
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  float dpi = 72.0f;
};
void seed_size_dialogs(HostedDialogs& dialogs, const SizeDialogRequests& requests);

// The pass's steps over the shell state before the root UI runs: the
// effective shortcut table (custom bindings win in the vector dock mode), the
// canvas notice's time on screen and the size dialogs asked for. Returns when
// the pass must run again for the notice to go without other input.
std::optional<std::chrono::steady_clock::duration> prepare_shell_pass(ShellState& shell,
                                                                      std::span<const ShortcutBinding> bindings,
                                                                      const SizeDialogRequests& requests,
                                                                      std::chrono::steady_clock::time_point now);

}  // namespace tamsel::ui::shell
