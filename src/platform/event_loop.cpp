#include "platform/event_loop.h"

#include <SDL.h>

#include <chrono>

namespace tamsel::platform {

bool EventProxy::send(std::any event) const {
  if (!core_) return false;
  std::uint32_t type = 0;
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->loop_alive) return false;
    core_->queue.push_back(std::move(event));
    type = core_->wake_type;
  }
  SDL_Event wake{};
  wake.type = type;
  SDL_PushEvent(&wake);  // thread-safe; only wakes the loop, the payload is in the queue
  return true;
}

bool EventProxy::loop_alive() const {
  if (!core_) return false;
  std::lock_guard lock(core_->mutex);
  return core_->loop_alive;
}

Window& Window::operator=(Window&& o) noexcept {
  if (this != &o) {
    if (w_) SDL_DestroyWindow(w_);
    w_ = o.w_;
    o.w_ = nullptr;
  }
  return *this;
}

Window::~Window() {
  if (w_) SDL_DestroyWindow(w_);
}

std::uint32_t Window::id() const { return w_ ? SDL_GetWindowID(w_) : 0; }

void Window::raise() {
  if (!w_) return;
  SDL_RestoreWindow(w_);
  SDL_RaiseWindow(w_);
}

void Window::request_redraw() {
  if (!w_) return;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(w_);
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
}

Result<std::unique_ptr<EventLoop>> EventLoop::create() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return make_error(ErrorCode::unsupported, SDL_GetError());
  }
  std::uint32_t type = SDL_RegisterEvents(1);
  if (type == static_cast<std::uint32_t>(-1)) {
    SDL_Quit();
    return make_error(ErrorCode::limit, "no user event type left");
  }
  std::unique_ptr<EventLoop> loop(new EventLoop());
  loop->core_ = std::make_shared<detail::ProxyCore>();
  loop->core_->wake_type = type;
  return loop;
}

EventLoop::~EventLoop() {
  if (core_) {
    std::lock_guard lock(core_->mutex);
    core_->loop_alive = false;
    core_->queue.clear();
  }
  SDL_Quit();
}

Result<Window> EventLoop::create_window(const std::string& title, int width, int height, bool resizable,
                                       bool vulkan) {
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (resizable ? SDL_WINDOW_RESIZABLE : 0) | (vulkan ? SDL_WINDOW_VULKAN : 0);
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!w) return make_error(ErrorCode::unsupported, SDL_GetError());
  return Window(w);
}

void EventLoop::dispatch(ApplicationHandler& handler, const void* raw) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  if (e.type == core_->wake_type) {
    for (;;) {
      std::any ev;
      {
        std::lock_guard lock(core_->mutex);
        if (core_->queue.empty()) break;
        ev = std::move(core_->queue.front());
        core_->queue.pop_front();
      }
      handler.user_event(*this, std::move(ev));
      if (exiting_) return;
    }
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      handler.window_event(*this, WindowEvent{0, WindowEventKind::close_requested});
      break;
    case SDL_WINDOWEVENT: {
      WindowEvent we;
      we.window = e.window.windowID;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: we.kind = WindowEventKind::close_requested; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          we.kind = WindowEventKind::resized;
          we.width = e.window.data1;
          we.height = e.window.data2;
          break;
        case SDL_WINDOWEVENT_EXPOSED: we.kind = WindowEventKind::redraw_requested; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: we.kind = WindowEventKind::focused; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: we.kind = WindowEventKind::unfocused; break;
        default: return;
      }
      handler.window_event(*this, we);
      break;
    }
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPCOMPLETE: {
      WindowEvent we;
      we.window = e.drop.windowID;
      we.kind = e.type == SDL_DROPBEGIN  ? WindowEventKind::drop_begin
                : e.type == SDL_DROPFILE ? WindowEventKind::file_dropped
                                         : WindowEventKind::drop_complete;
      if (e.drop.file) {
        we.path = e.drop.file;
        SDL_free(e.drop.file);  // the event's owner frees the path
      }
      handler.window_event(*this, we);
      break;
    }
    case SDL_DROPTEXT:
      SDL_free(e.drop.file);  // dragged text is not taken
      break;
    default:
      break;
  }
}

int EventLoop::run(ApplicationHandler& handler) {
  handler.resumed(*this);
  SDL_Event e;
  bool woken_by_event = false;
  while (!exiting_) {
    handler.new_events(*this);
    if (exiting_) break;
    if (woken_by_event) dispatch(handler, &e);
    while (!exiting_ && SDL_PollEvent(&e)) dispatch(handler, &e);
    if (exiting_) break;
    handler.about_to_wait(*this);
    if (exiting_) break;
    if (deadline_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - MonotonicClock::now()).count();
      woken_by_event =
          SDL_WaitEventTimeout(&e, left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30))) != 0;
    } else {
      woken_by_event = SDL_WaitEvent(&e) != 0;
    }
  }
  {
    std::lock_guard lock(core_->mutex);
    core_->loop_alive = false;
    core_->queue.clear();
  }
  return exit_code_;
}

}  // namespace tamsel::platform
