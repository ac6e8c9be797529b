#include "platform/message_box.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/unique_fd.h"

namespace tamsel::platform {

void show_error_message_box(std::string_view title, std::string_view text, SDL_Window* parent) {
  const std::string t(title), m(text);
  if (const char* sink = std::getenv("TAMSEL_MESSAGE_SINK"); sink && *sink) {
    std::string line = t + "\t";
    for (char c : m) {
      if (c == '\n') line += "\\n";
      else line += c;
    }
    line += "\n";
    UniqueFd fd(::open(sink, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.valid()) {
      (void)!::write(fd.get(), line.data(), line.size());
      return;
    }
  }
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), m.c_str(), parent) != 0) {
    std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
  }
}

}  // namespace tamsel::platform
