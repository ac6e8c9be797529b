#pragma once
// The icon-font characters the shell draws (panel tabs, dock and strip
// buttons, status pills, the home screen, the options bar's undo and redo).
// The GUI context loads them into its font atlas before the first frame, so
// a screen that shows an icon for the first time never draws the replacement
// character in its place. A glyph the shell starts to use belongs here.
//
// Pure; any thread.

#include <span>

namespace tamsel::ui::shell {

std::span<const char32_t> shell_icon_codepoints();

}  // namespace tamsel::ui::shell
