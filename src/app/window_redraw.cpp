#include "app/window_redraw.h"

#include <SDL.h>

namespace tamsel::app {

void WindowRedrawTarget::request_redraw() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window_id_;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
}

}  // namespace tamsel::app
