#pragma once
// The window event loop: one loop on the main thread delivers window events,
// user events posted from other threads, and an "about to wait" call to one
// application handler. The loop never polls: it waits for the next event, or
// until the handler's deadline.
//
// Only the main thread may create and run the loop and touch windows. An
// EventProxy may be copied to, and used from, any thread.

#include <any>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "platform/mouse_pointer.h"

struct SDL_Window;

namespace tamsel::platform {

class EventLoop;

enum class WindowEventKind {
  close_requested,
  resized,           // width, height: the new inner size in physical pixels
  redraw_requested,
  focused,
  unfocused,
  moved,
  occluded,          // occluded: hidden or minimised (true), visible again (false)
  scale_factor_changed,  // scale
  key_input,         // key
  modifiers_changed, // modifiers
  text_input,        // text (UTF-8)
  cursor_moved,      // x, y
  cursor_entered,
  cursor_left,
  mouse_input,       // button, pressed
  mouse_wheel,       // wheel
  // A drag of files was dropped on the window: drop_begin, one file_dropped
  // per path (in the drop's order), then drop_complete.
  drop_begin,
  file_dropped,
  drop_complete,
  // A finger on a touch screen: touch, x, y.
  touch,
};

enum class TouchPhase : std::uint8_t { started, moved, ended, cancelled };

// One finger's contact. `id` is unique among the contacts of the whole run:
// the window system's finger numbers repeat across devices and contacts.
struct TouchContact {
  std::uint64_t id = 0;
  std::uint64_t device = 0;
  TouchPhase phase = TouchPhase::started;
};

// Modifier bits of `WindowEvent::modifiers`.
inline constexpr std::uint32_t kModShift = 0x4;
inline constexpr std::uint32_t kModControl = 0x20;
inline constexpr std::uint32_t kModAlt = 0x100;
inline constexpr std::uint32_t kModSuper = 0x800;

// Physical key codes (the key's place on the keyboard, not its meaning):
// the window system's scan codes. 0 is an unknown key.
using KeyCode = std::uint32_t;
namespace key {
inline constexpr KeyCode unknown = 0;
inline constexpr KeyCode z = 29;
inline constexpr KeyCode enter = 40;
inline constexpr KeyCode escape = 41;
inline constexpr KeyCode space = 44;
inline constexpr KeyCode caps_lock = 57;
inline constexpr KeyCode w = 26;
inline constexpr KeyCode numpad_enter = 88;
inline constexpr KeyCode control_left = 224;
inline constexpr KeyCode shift_left = 225;
inline constexpr KeyCode alt_left = 226;
inline constexpr KeyCode control_right = 228;
inline constexpr KeyCode shift_right = 229;
inline constexpr KeyCode alt_right = 230;
}  // namespace key

struct KeyInput {
  KeyCode code = key::unknown;
  bool pressed = false;
  bool repeat = false;
};

struct MouseWheel {
  bool lines = true;  // line steps (a notch is 1), else pixels
  float dx = 0.0f;
  float dy = 0.0f;    // positive: away from the user
};

// One event of one window. Only the fields named beside its kind are set.
struct WindowEvent {
  WindowEvent() = default;
  WindowEvent(std::uint32_t window_id, WindowEventKind event_kind) : window(window_id), kind(event_kind) {}

  std::uint32_t window = 0;  // 0: the whole application (a quit request from the system)
  WindowEventKind kind = WindowEventKind::redraw_requested;
  int width = 0;
  int height = 0;
  bool occluded = false;
  double scale = 1.0;
  KeyInput key;
  std::uint32_t modifiers = 0;
  std::string text;
  double x = 0.0;  // physical pixels from the inner area's top-left corner
  double y = 0.0;
  MouseButton button = MouseButton::left;
  std::uint16_t button_extra = 0;  // the window system's number of an `other` button
  bool pressed = false;
  MouseWheel wheel;
  std::string path{};  // file_dropped: the file's path
  TouchContact touch;
};

// Gives each finger contact its own id, from the first touch down to its lift.
// A finger's position arrives as a fraction of the window; it is turned into
// physical pixels of the inner area.
class TouchContacts {
 public:
  // The contact of (device, finger) and the window it began on, which gets
  // all of its events; a down starts a new contact, an up ends it. None for a
  // move or up of a finger that was never seen down.
  struct Delivery {
    TouchContact contact;
    std::uint32_t window = 0;
  };
  std::optional<Delivery> contact(std::uint64_t device, std::uint64_t finger, TouchPhase phase,
                                  std::uint32_t window);
  std::size_t open_count() const { return open_.size(); }

 private:
  struct Open {
    std::uint64_t device, finger, id;
    std::uint32_t window;
  };
  std::vector<Open> open_;
  std::uint64_t next_id_ = 1;
};

// A normalised window position (0..1 across and down) in physical pixels of a
// window `width` x `height`; out-of-range and non-finite fractions are clamped.
std::array<double, 2> touch_position_in_pixels(float fx, float fy, int width, int height);

// What the handler may ask of the running loop between events.
class LoopControl {
 public:
  virtual ~LoopControl() = default;
  // Wait for the next event, or at most until `deadline`.
  virtual void set_wait() = 0;
  virtual void set_wait_until(Instant deadline) = 0;
  // Ends the loop after the current event; `run` returns `code`.
  virtual void exit(int code = 0) = 0;
};

class ApplicationHandler {
 public:
  virtual ~ApplicationHandler() = default;
  // Once, when the loop starts running (and again after a suspension): the
  // place to create windows.
  virtual void resumed(EventLoop& loop) = 0;
  // The application was sent to the background; surfaces may go away.
  virtual void suspended(EventLoop&) {}
  // The system is short of memory.
  virtual void memory_warning(EventLoop&) {}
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
  // Un-minimises the window and gives it the focus.
  void raise();
  void request_redraw();
  bool has_focus() const;
  bool minimised() const;
  // Borderless full screen on the monitor that holds the window, or back to
  // a normal window.
  bool fullscreen() const;
  void set_fullscreen(bool on);
  // Asks for the user's attention (the taskbar entry flashes) until focused.
  void request_attention();
  // The inner size in physical pixels and the physical pixels per logical one.
  void inner_size(std::uint32_t& width, std::uint32_t& height) const;
  double scale_factor() const;
  SDL_Window* native() const { return w_; }
  explicit operator bool() const { return w_ != nullptr; }

 private:
  SDL_Window* w_ = nullptr;
};

class EventLoop final : public LoopControl {
 public:
  // Initialises the window system. Fails when there is no display.
  static Result<std::unique_ptr<EventLoop>> create();
  ~EventLoop();

  EventProxy create_proxy() const { return EventProxy(core_); }

  // Control flow: wait for the next event, or wait at most until `deadline`.
  void set_wait() override { deadline_.reset(); }
  void set_wait_until(Instant deadline) override { deadline_ = deadline; }
  void exit(int code = 0) override {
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
  std::uint32_t modifiers_ = 0;
  TouchContacts touches_;
  bool exiting_ = false;
  int exit_code_ = 0;
};

}  // namespace tamsel::platform
