#pragma once
// The window-level view commands: the interface scale that the View menu's
// "Interface Scale" submenu steps or resets (kept in the settings), and the
// switch between a normal window and borderless full screen.
//
// UI thread only.

#include <cstdint>

namespace tamsel::platform {
class Window;
}

namespace tamsel::app {

struct AppState;

inline constexpr float kMinInterfaceScale = 0.6f;
inline constexpr float kMaxInterfaceScale = 2.0f;

// Mode 1 steps the stored scale (a stored value outside 0.6..2.0 is first
// clamped, one that is not a number counts as 1.0) by `step` within
// 0.6..2.0; any other mode resets it to 1.0. The new scale is applied at
// once and the settings are saved (a failed save shows its notice and the
// scale stays applied).
void adjust_ui_scale(AppState& app, std::uint32_t mode, float step);

// Full screen to a normal window and back; run on the window's thread.
void toggle_fullscreen(platform::Window& window);

}  // namespace tamsel::app
