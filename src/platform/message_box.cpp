#include "platform/message_box.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace tamsel::platform {

namespace {

// True when the box went to the sink file instead of the screen.
bool message_box_to_sink(const std::string& title, std::string_view text) {
  const char* sink = std::getenv("TAMSEL_MESSAGE_SINK");
  if (!sink || !*sink) return false;
  std::string line = title + "\t";
  for (char c : text) {
    if (c == '\n') line += "\\n";
    else line += c;
  }
  line += "\n";
  UniqueFd fd(::open(sink, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return false;
  (void)!::write(fd.get(), line.data(), line.size());
  return true;
}

}  // namespace

void show_error_message_box(std::string_view title, std::string_view text, SDL_Window* parent) {
  const std::string t(title), m(text);
  if (message_box_to_sink(t, m)) return;
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), m.c_str(), parent) != 0) {
    std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
  }
}

std::optional<std::size_t> show_choice_message_box(MessageBoxLevel level, std::string_view title,
                                                   std::string_view text, std::span<const std::string_view> buttons,
                                                   SDL_Window* parent) {
  const std::string t(title), m(text);
  if (message_box_to_sink(t, m)) return std::nullopt;
  std::vector<std::string> labels(buttons.begin(), buttons.end());
  std::vector<SDL_MessageBoxButtonData> data;
  for (std::size_t i = 0; i < labels.size() && i < 3; ++i) {
    Uint32 flags = 0;
    if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    data.push_back({flags, static_cast<int>(i), labels[i].c_str()});
  }
  SDL_MessageBoxData box{};
  box.flags = level == MessageBoxLevel::error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  // Buttons in the order given, whatever the platform's habit.
  box.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.window = parent;
  box.title = t.c_str();
  box.message = m.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int chosen = -1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) {
    std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
    return std::nullopt;
  }
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= data.size()) return std::nullopt;
  return static_cast<std::size_t>(chosen);
}

}  // namespace tamsel::platform
