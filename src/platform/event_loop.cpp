#include "platform/event_loop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tamsel::platform {

namespace {

// On layouts with AltGr the right Alt key types characters; it is not Alt.
bool right_alt_is_alt_gr() { return SDL_GetKeyFromScancode(SDL_SCANCODE_RALT) == SDLK_MODE; }

std::uint32_t modifier_bits(std::uint16_t mod) {
  std::uint32_t bits = 0;
  if (mod & KMOD_SHIFT) bits |= kModShift;
  if (mod & KMOD_CTRL) bits |= kModControl;
  if ((mod & KMOD_LALT) || ((mod & KMOD_RALT) && !right_alt_is_alt_gr())) bits |= kModAlt;
  if (mod & KMOD_GUI) bits |= kModSuper;
  return bits;
}

// Mouse positions arrive in logical units; the handler works in physical pixels.
double pixel_ratio(std::uint32_t window_id) {
  SDL_Window* w = SDL_GetWindowFromID(window_id);
  if (!w) return 1.0;
  int physical = 0, logical = 0;
  SDL_GetWindowSizeInPixels(w, &physical, nullptr);
  SDL_GetWindowSize(w, &logical, nullptr);
  return physical > 0 && logical > 0 ? static_cast<double>(physical) / logical : 1.0;
}

MouseButton mouse_button(std::uint8_t button, std::uint16_t& extra) {
  extra = 0;
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::left;
    case SDL_BUTTON_RIGHT: return MouseButton::right;
    case SDL_BUTTON_MIDDLE: return MouseButton::middle;
    default: extra = button; return MouseButton::other;
  }
}

// The window events the handler sees; false for events it does not take.
bool translate_window_event(const SDL_Event* raw, WindowEvent& we) {
  const SDL_Event& e = *raw;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      we.window = e.key.windowID;
      we.kind = WindowEventKind::key_input;
      we.key.code = static_cast<KeyCode>(e.key.keysym.scancode);
      we.key.pressed = e.key.state == SDL_PRESSED;
      we.key.repeat = e.key.repeat != 0;
      return true;
    case SDL_TEXTINPUT:
      we.window = e.text.windowID;
      we.kind = WindowEventKind::text_input;
      we.text = e.text.text;
      return true;
    case SDL_MOUSEMOTION: {
      // Touches come as touch events; the window system's mouse copy of a
      // finger would paint with it.
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      we.window = e.motion.windowID;
      we.kind = WindowEventKind::cursor_moved;
      const double r = pixel_ratio(we.window);
      we.x = e.motion.x * r;
      we.y = e.motion.y * r;
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      we.window = e.button.windowID;
      we.kind = WindowEventKind::mouse_input;
      we.button = mouse_button(e.button.button, we.button_extra);
      we.pressed = e.button.state == SDL_PRESSED;
      return true;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
      we.window = e.wheel.windowID;
      we.kind = WindowEventKind::mouse_wheel;
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      we.wheel = {true, e.wheel.preciseX * flip, e.wheel.preciseY * flip};
      return true;
    }
    case SDL_WINDOWEVENT:
      break;
    default:
      return false;
  }
  we.window = e.window.windowID;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE: we.kind = WindowEventKind::close_requested; return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      we.kind = WindowEventKind::resized;
      const double r = pixel_ratio(we.window);
      we.width = static_cast<int>(e.window.data1 * r + 0.5);
      we.height = static_cast<int>(e.window.data2 * r + 0.5);
      return true;
    }
    case SDL_WINDOWEVENT_EXPOSED: we.kind = WindowEventKind::redraw_requested; return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: we.kind = WindowEventKind::focused; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: we.kind = WindowEventKind::unfocused; return true;
    case SDL_WINDOWEVENT_MOVED: we.kind = WindowEventKind::moved; return true;
    case SDL_WINDOWEVENT_ENTER: we.kind = WindowEventKind::cursor_entered; return true;
    case SDL_WINDOWEVENT_LEAVE: we.kind = WindowEventKind::cursor_left; return true;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      we.kind = WindowEventKind::occluded;
      we.occluded = true;
      return true;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      we.kind = WindowEventKind::occluded;
      we.occluded = false;
      return true;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      we.kind = WindowEventKind::scale_factor_changed;
      we.scale = pixel_ratio(we.window);
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<TouchContacts::Delivery> TouchContacts::contact(std::uint64_t device, std::uint64_t finger,
                                                              TouchPhase phase, std::uint32_t window) {
  auto it = std::find_if(open_.begin(), open_.end(),
                         [&](const Open& o) { return o.device == device && o.finger == finger; });
  if (phase == TouchPhase::started) {
    // A down for a finger still held means its lift was lost: a new contact.
    if (it != open_.end()) open_.erase(it);
    open_.push_back({device, finger, next_id_++, window});
    return Delivery{{open_.back().id, device, phase}, window};
  }
  if (it == open_.end()) return std::nullopt;
  const Delivery d{{it->id, device, phase}, it->window};
  if (phase == TouchPhase::ended || phase == TouchPhase::cancelled) open_.erase(it);
  return d;
}

std::array<double, 2> touch_position_in_pixels(float fx, float fy, int width, int height) {
  const auto in_unit = [](float f) { return std::isfinite(f) ? std::clamp(static_cast<double>(f), 0.0, 1.0) : 0.0; };
  return {in_unit(fx) * std::max(width, 0), in_unit(fy) * std::max(height, 0)};
}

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

bool Window::has_focus() const { return w_ && (SDL_GetWindowFlags(w_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

bool Window::minimised() const { return w_ && (SDL_GetWindowFlags(w_) & SDL_WINDOW_MINIMIZED) != 0; }

bool Window::fullscreen() const {
  return w_ && (SDL_GetWindowFlags(w_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::set_fullscreen(bool on) {
  if (w_) SDL_SetWindowFullscreen(w_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::request_attention() {
  if (w_) SDL_FlashWindow(w_, SDL_FLASH_UNTIL_FOCUSED);
}

void Window::inner_size(std::uint32_t& width, std::uint32_t& height) const {
  int w = 0, h = 0;
  if (w_) SDL_GetWindowSizeInPixels(w_, &w, &h);
  width = static_cast<std::uint32_t>(w > 0 ? w : 0);
  height = static_cast<std::uint32_t>(h > 0 ? h : 0);
}

double Window::scale_factor() const {
  if (!w_) return 1.0;
  int physical = 0, logical = 0;
  SDL_GetWindowSizeInPixels(w_, &physical, nullptr);
  SDL_GetWindowSize(w_, &logical, nullptr);
  return physical > 0 && logical > 0 ? static_cast<double>(physical) / logical : 1.0;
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
  // A finger is a touch, never also a mouse (mouse copies are dropped anyway).
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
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
      return;
    case SDL_APP_LOWMEMORY:
      handler.memory_warning(*this);
      return;
    case SDL_APP_DIDENTERBACKGROUND:
      handler.suspended(*this);
      return;
    case SDL_APP_DIDENTERFOREGROUND:
      handler.resumed(*this);
      return;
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
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::started
                               : e.type == SDL_FINGERUP   ? TouchPhase::ended
                                                          : TouchPhase::moved;
      const auto d = touches_.contact(static_cast<std::uint64_t>(e.tfinger.touchId),
                                      static_cast<std::uint64_t>(e.tfinger.fingerId), phase, e.tfinger.windowID);
      // A finger that landed outside every window belongs to none.
      if (!d || d->window == 0) return;
      int width = 0, height = 0;
      if (SDL_Window* w = SDL_GetWindowFromID(d->window)) SDL_GetWindowSizeInPixels(w, &width, &height);
      WindowEvent we(d->window, WindowEventKind::touch);
      we.touch = d->contact;
      const auto at = touch_position_in_pixels(e.tfinger.x, e.tfinger.y, width, height);
      we.x = at[0];
      we.y = at[1];
      handler.window_event(*this, we);
      return;
    }
    case SDL_DROPTEXT:
      SDL_free(e.drop.file);  // dragged text is not taken
      return;
    default:
      break;
  }
  WindowEvent we;
  if (!translate_window_event(&e, we)) return;
  const bool modifier_key = we.kind == WindowEventKind::key_input;
  const std::uint32_t modifiers = modifier_key ? modifier_bits(e.key.keysym.mod) : modifiers_;
  handler.window_event(*this, we);
  // The modifier state follows the key that changed it, as one more event.
  if (modifier_key && modifiers != modifiers_ && !exiting_) {
    modifiers_ = modifiers;
    WindowEvent m;
    m.window = we.window;
    m.kind = WindowEventKind::modifiers_changed;
    m.modifiers = modifiers;
    handler.window_event(*this, m);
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
