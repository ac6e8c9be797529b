// Compiled on its own (never in a unity batch): the X headers define macros
// such as Status, None and Bool for the rest of the translation unit.
#include "platform/xinput_pen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "common/clock.h"
#include "platform/event_loop.h"

// Last: the X headers' macros must not reach our own headers.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace tamsel::platform {

float pen_pressure_from_valuator(double value, double min, double max) {
  if (!std::isfinite(value) || !std::isfinite(min) || !std::isfinite(max) || !(max > min)) return 1.0f;
  return static_cast<float>(std::clamp((value - min) / (max - min), 0.0, 1.0));
}

float pen_tilt_from_valuator(double value, double min, double max) {
  if (!std::isfinite(value)) return 0.0f;
  if (std::isfinite(min) && std::isfinite(max) && max > min && (min < -90.0 || max > 90.0)) {
    value = (value - min) / (max - min) * 180.0 - 90.0;
  }
  return static_cast<float>(std::clamp(value, -90.0, 90.0));
}

double pen_event_time_seconds(std::uint32_t event_ms, std::uint64_t now_ms, double now_seconds) {
  const auto age = static_cast<std::int32_t>(static_cast<std::uint32_t>(now_ms) - event_ms);
  if (age < 0 || age > 2000) return now_seconds;
  return now_seconds - age / 1000.0;
}

namespace {

struct XPenValuator {
  int index = -1;
  double min = 0, max = 0, value = 0;
  bool known = false;
};

struct XPointerDevice {
  std::string name;
  bool pen = false;
  XPenValuator pressure, tilt_x, tilt_y;
};

// SDL_SetEventFilter empties the queue; keep what was queued.
void set_event_filter_keeping_queue(SDL_EventFilter filter, void* data) {
  std::vector<SDL_Event> kept;
  SDL_Event batch[64];
  int n = 0;
  while ((n = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    kept.insert(kept.end(), batch, batch + n);
  }
  SDL_SetEventFilter(filter, data);
  if (!kept.empty()) SDL_PeepEvents(kept.data(), static_cast<int>(kept.size()), SDL_ADDEVENT, 0, 0);
}

std::uint64_t monotonic_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(MonotonicClock::now().time_since_epoch()).count());
}

}  // namespace

struct XInputPenSource::Impl {
  std::vector<std::string> also_pens;
  PenSampleQueue queue;
  DeviceNumberCache numbers;
  Display* display = nullptr;
  ::Window window = 0;
  std::uint32_t sdl_window = 0;
  int opcode = -1;
  std::unordered_map<int, XPointerDevice> devices;
  // The latest pointer movement over the window came from a pen: the mouse
  // events the server makes of it are not the mouse's.
  bool last_from_pen = false;
  double last_time = 0;
  bool filter_installed = false;
  Uint8 previous_syswm_state = SDL_IGNORE;
  SDL_EventFilter previous_filter = nullptr;
  void* previous_data = nullptr;

  static int SDLCALL filter_thunk(void* data, SDL_Event* e) { return static_cast<Impl*>(data)->filter(e); }

  int pass_on(SDL_Event* e, int otherwise) const {
    return previous_filter ? previous_filter(previous_data, e) : otherwise;
  }

  int filter(SDL_Event* e) {
    switch (e->type) {
      case SDL_SYSWMEVENT: {
        const SDL_SysWMmsg* m = e->syswm.msg;
        if (m && m->subsystem == SDL_SYSWM_X11) {
          const XEvent& xe = m->msg.x11.event;
          if (xe.type == GenericEvent && xe.xcookie.extension == opcode && xe.xcookie.data) handle_xi(xe.xcookie);
        }
        // Only this reader asked for window-system messages.
        return previous_syswm_state == SDL_ENABLE ? pass_on(e, 1) : 0;
      }
      case SDL_MOUSEMOTION:
        if (e->motion.windowID == sdl_window && last_from_pen) return 0;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e->button.windowID == sdl_window && last_from_pen) return 0;
        break;
      default:
        break;
    }
    return pass_on(e, 1);
  }

  void handle_xi(const XGenericEventCookie& cookie) {
    switch (cookie.evtype) {
      case XI_HierarchyChanged:
        numbers.clear();
        scan_devices();
        break;
      case XI_Motion:
      case XI_ButtonPress:
      case XI_ButtonRelease:
        handle_device_event(cookie.evtype, *static_cast<const XIDeviceEvent*>(cookie.data));
        break;
      default:
        break;
    }
  }

  void handle_device_event(int type, const XIDeviceEvent& de) {
    if (de.event != window) return;
    auto it = devices.find(de.sourceid);
    if (it == devices.end()) return;
    XPointerDevice& d = it->second;
    last_from_pen = d.pen;
    if (!d.pen) return;
    // Valuator values come in the order of the mask's set bits.
    int value_at = 0;
    for (int bit = 0; bit < de.valuators.mask_len * 8; ++bit) {
      if (!XIMaskIsSet(de.valuators.mask, bit)) continue;
      const double v = de.valuators.values[value_at++];
      for (XPenValuator* val : {&d.pressure, &d.tilt_x, &d.tilt_y}) {
        if (val->index == bit) {
          val->value = v;
          val->known = true;
        }
      }
    }
    PenSample s;
    if (type == XI_Motion) {
      const bool touching = de.buttons.mask_len > 0 && XIMaskIsSet(de.buttons.mask, 1);
      s.phase = PointerPhase::move;
      s.hover = !touching;
    } else {
      if (de.detail != 1) return;  // barrel buttons are not contacts
      s.phase = type == XI_ButtonPress ? PointerPhase::press : PointerPhase::release;
    }
    s.x = de.event_x;
    s.y = de.event_y;
    // Whole-millisecond event times read at different moments may step back
    // by a fraction; samples never go back in time.
    s.time = std::max(last_time,
                      pen_event_time_seconds(static_cast<std::uint32_t>(de.time), monotonic_ms(), seconds_since_start()));
    last_time = s.time;
    s.pointer_id = static_cast<std::uint32_t>(de.sourceid);
    if (s.phase == PointerPhase::release) {
      s.pressure = 0.0f;
    } else if (d.pressure.known) {
      s.pressure = pen_pressure_from_valuator(d.pressure.value, d.pressure.min, d.pressure.max);
    } else {
      s.pressure = 1.0f;
    }
    if (d.tilt_x.known) s.tilt_x = pen_tilt_from_valuator(d.tilt_x.value, d.tilt_x.min, d.tilt_x.max);
    if (d.tilt_y.known) s.tilt_y = pen_tilt_from_valuator(d.tilt_y.value, d.tilt_y.min, d.tilt_y.max);
    s.device = numbers.number_for(static_cast<std::uint32_t>(de.sourceid), [&](std::uint32_t) { return d.name; });
    queue.push(s);
  }

  void read_valuator(const XIValuatorClassInfo& v, XPointerDevice& d) {
    if (v.label == 0) return;
    char* label = XGetAtomName(display, v.label);
    if (!label) return;
    XPenValuator* target = nullptr;
    if (std::strcmp(label, "Abs Pressure") == 0) target = &d.pressure;
    if (std::strcmp(label, "Abs Tilt X") == 0) target = &d.tilt_x;
    if (std::strcmp(label, "Abs Tilt Y") == 0) target = &d.tilt_y;
    XFree(label);
    if (!target) return;
    target->index = v.number;
    target->min = v.min;
    target->max = v.max;
    target->value = v.value;
  }

  // Finds the slave pointers, tells pens from the rest, and asks for their
  // events over the window and for changes of the device list.
  void scan_devices() {
    std::unordered_map<int, XPointerDevice> found;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; info && i < count; ++i) {
      if (info[i].use != XISlavePointer) continue;
      XPointerDevice d;
      d.name = info[i].name ? info[i].name : "";
      for (int c = 0; c < info[i].num_classes; ++c) {
        if (info[i].classes[c]->type == XIValuatorClass) {
          read_valuator(*reinterpret_cast<const XIValuatorClassInfo*>(info[i].classes[c]), d);
        }
      }
      d.pen = d.pressure.index >= 0 || std::find(also_pens.begin(), also_pens.end(), d.name) != also_pens.end();
      found.emplace(info[i].deviceid, std::move(d));
    }
    if (info) XIFreeDeviceInfo(info);
    devices = std::move(found);

    unsigned char pointer_mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(pointer_mask, XI_Motion);
    XISetMask(pointer_mask, XI_ButtonPress);
    XISetMask(pointer_mask, XI_ButtonRelease);
    std::vector<XIEventMask> masks;
    for (const auto& [id, d] : devices) masks.push_back({id, static_cast<int>(sizeof pointer_mask), pointer_mask});
    if (!masks.empty()) XISelectEvents(display, window, masks.data(), static_cast<int>(masks.size()));

    // Device changes are reported on the root window; keep what else this
    // connection already asked for there.
    const ::Window root = DefaultRootWindow(display);
    unsigned char root_mask[XIMaskLen(XI_LASTEVENT)] = {};
    int selected = 0;
    if (XIEventMask* current = XIGetSelectedEvents(display, root, &selected)) {
      for (int i = 0; i < selected; ++i) {
        if (current[i].deviceid != XIAllDevices) continue;
        const int n = std::min(current[i].mask_len, static_cast<int>(sizeof root_mask));
        for (int b = 0; b < n; ++b) root_mask[b] |= current[i].mask[b];
      }
      XFree(current);
    }
    XISetMask(root_mask, XI_HierarchyChanged);
    XIEventMask hierarchy{XIAllDevices, static_cast<int>(sizeof root_mask), root_mask};
    XISelectEvents(display, root, &hierarchy, 1);
    XFlush(display);
  }
};

XInputPenSource::XInputPenSource(std::vector<std::string> also_pens) : impl_(std::make_unique<Impl>()) {
  impl_->also_pens = std::move(also_pens);
}

XInputPenSource::~XInputPenSource() {
  if (!impl_->filter_installed || SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_EventFilter current = nullptr;
  void* data = nullptr;
  if (SDL_GetEventFilter(&current, &data) == SDL_TRUE && current == &Impl::filter_thunk && data == impl_.get()) {
    set_event_filter_keeping_queue(impl_->previous_filter, impl_->previous_data);
  }
  SDL_EventState(SDL_SYSWMEVENT, impl_->previous_syswm_state);
}

void XInputPenSource::attach_pen_input(const Window& window) {
  Impl& m = *impl_;
  if (m.display || !window.native()) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window.native(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  int opcode = 0, first_event = 0, first_error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &first_event, &first_error)) return;
  int major = 2, minor = 2;
  if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) return;
  m.display = display;
  m.window = info.info.x11.window;
  m.sdl_window = SDL_GetWindowID(window.native());
  m.opcode = opcode;
  m.scan_devices();
  m.previous_syswm_state = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  if (SDL_GetEventFilter(&m.previous_filter, &m.previous_data) != SDL_TRUE) {
    m.previous_filter = nullptr;
    m.previous_data = nullptr;
  }
  set_event_filter_keeping_queue(&Impl::filter_thunk, &m);
  m.filter_installed = true;
}

std::vector<PenSample> XInputPenSource::take_pen_samples() { return impl_->queue.take(); }

bool XInputPenSource::attached() const { return impl_->filter_installed; }

std::size_t XInputPenSource::pen_device_count() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->devices.begin(), impl_->devices.end(), [](const auto& e) { return e.second.pen; }));
}

}  // namespace tamsel::platform
