#pragma once
// The window event loop: one loop on the main thread delivers window events,
// user events posted from other threads, and an "about to wait" call to one
// application handler. The loop never polls: it waits for the next event, or
// until the handler's deadline.
//
// Only the main thread may create and run the loop and touch windows. An
// EventProxy may be copied to, and used from, any thread.

#include <any>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/clock.h"
#include "common/result.h"

struct SDL_Window;

namespace tamsel::platform {

class EventLoop;

enum class WindowEventKind {
  close_requested,
  resized,
  redraw_requested,
  focused,
  unfocused,
  // A drag of files was dropped on the window: drop_begin, one file_dropped
  // per path (in the drop's order), then drop_complete.
  drop_begin,
  file_dropped,
  drop_complete,
};

struct WindowEvent {
  std::uint32_t window = 0;  // 0: the whole application (a quit request from the system)
  WindowEventKind kind = WindowEventKind::redraw_requested;
  int width = 0;
  int height = 0;
  std::string path{};  // file_dropped: the file's path
};

class ApplicationHandler {
 public:
  virtual ~ApplicationHandler() = default;
  // Once, when the loop starts running: the place to create windows.
  virtual void resumed(EventLoop& loop) = 0;
  virtual void window_event(EventLoop& loop, const WindowEvent& event) = 0;
  virtual void user_event(EventLoop& loop, std::any event) = 0;
  // Whenever the loop wakes (after start-up and after every wait, whether an
  // event or the deadline ended it), before the waking event is delivered.
  virtual void new_events(EventLoop&) {}
  // Before every wait, after the events that were ready have been delivered.
  virtual void about_to_wait(EventLoop&) {}
};

namespace detail {
struct ProxyCore {
  std::mutex mutex;
  std::deque<std::any> queue;
  bool loop_alive = true;
  std::uint32_t wake_type = 0;
};
}  // namespace detail

// Posts user events into the loop and wakes it. `send` is false once the loop
// has ended (the event is dropped).
class EventProxy {
 public:
  EventProxy() = default;
  explicit EventProxy(std::shared_ptr<detail::ProxyCore> core) : core_(std::move(core)) {}
  bool send(std::any event) const;
  bool loop_alive() const;

 private:
  std::shared_ptr<detail::ProxyCore> core_;
};

class Window {
 public:
  Window() = default;
  explicit Window(SDL_Window* w) : w_(w) {}
  Window(Window&& o) noexcept : w_(o.w_) { o.w_ = nullptr; }
  Window& operator=(Window&& o) noexcept;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  std::uint32_t id() const;
  void raise();
  void request_redraw();
  SDL_Window* native() const { return w_; }
  explicit operator bool() const { return w_ != nullptr; }

 private:
  SDL_Window* w_ = nullptr;
};

class EventLoop {
 public:
  // Initialises the window system. Fails when there is no display.
  static Result<std::unique_ptr<EventLoop>> create();
  ~EventLoop();

  EventProxy create_proxy() const { return EventProxy(core_); }

  // Control flow: wait for the next event, or wait at most until `deadline`.
  void set_wait() { deadline_.reset(); }
  void set_wait_until(Instant deadline) { deadline_ = deadline; }
  // Ends the loop after the current event; `run` returns `code`.
  void exit(int code = 0) {
    exit_code_ = code;
    exiting_ = true;
  }

  // A window of `width` x `height` logical pixels; `vulkan` makes it able to
  // carry a Vulkan surface.
  Result<Window> create_window(const std::string& title, int width, int height, bool resizable = true,
                               bool vulkan = false);

  // Runs until the handler calls `exit`; gives the exit code.
  int run(ApplicationHandler& handler);

 private:
  EventLoop() = default;
  void dispatch(ApplicationHandler& handler, const void* sdl_event);

  std::shared_ptr<detail::ProxyCore> core_;
  std::optional<Instant> deadline_;
  bool exiting_ = false;
  int exit_code_ = 0;
};

}  // namespace tamsel::platform
