#pragma once
// Blocking message boxes for failures that happen before (or instead
// of) the main window. When the environment variable TAMSEL_MESSAGE_SINK names
// a file, the box is not shown: its title and text are appended there as one
// line ("title<TAB>text", line breaks escaped as \n), so tests and scripted
// runs never block. Without a display the text goes to standard error.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

struct SDL_Window;

namespace tamsel::platform {

// `parent`, when given, makes the box modal to that window.
void show_error_message_box(std::string_view title, std::string_view text, SDL_Window* parent = nullptr);

enum class MessageBoxLevel { error, information };

// A blocking box with up to three buttons of the program's own labels, left
// to right; the index of the chosen button, or none when the box was closed
// without a choice (or could not be shown). With TAMSEL_MESSAGE_SINK set it
// is written as above and answers none.
std::optional<std::size_t> show_choice_message_box(MessageBoxLevel level, std::string_view title,
                                                   std::string_view text, std::span<const std::string_view> buttons,
                                                   SDL_Window* parent = nullptr);

}  // namespace tamsel::platform
