#pragma once
// Blocking error message boxes for failures that happen before (or instead
// of) the main window. When the environment variable TAMSEL_MESSAGE_SINK names
// a file, the box is not shown: its title and text are appended there as one
// line ("title<TAB>text", line breaks escaped as \n), so tests and scripted
// runs never block. Without a display the text goes to standard error.

#include <string_view>

struct SDL_Window;

namespace tamsel::platform {

// `parent`, when given, makes the box modal to that window.
void show_error_message_box(std::string_view title, std::string_view text, SDL_Window* parent = nullptr);

}  // namespace tamsel::platform
