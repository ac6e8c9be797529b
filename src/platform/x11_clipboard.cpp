// Compiled on its own (never in a unity batch): the X headers define macros
// such as Status, None and Bool for the rest of the translation unit.
#include "platform/x11_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/clipboard_png.h"

// Last: the X headers' macros must not reach our own headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// Our result type, not Xlib's int.
#undef Status

namespace tamsel::platform {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// Xlib has one error handler for the whole process. Errors on our own
// connections (a requestor window that went away mid-transfer) are expected
// and dropped; every other error goes to the handler that was there before.
std::mutex g_x11_clipboard_error_mutex;
std::vector<Display*> g_x11_clipboard_displays;
XErrorHandler g_x11_clipboard_previous_handler = nullptr;
bool g_x11_clipboard_handler_installed = false;

int x11_clipboard_error_handler(Display* display, XErrorEvent* event) {
  XErrorHandler previous = nullptr;
  {
    std::lock_guard lock(g_x11_clipboard_error_mutex);
    if (std::find(g_x11_clipboard_displays.begin(), g_x11_clipboard_displays.end(), display) !=
        g_x11_clipboard_displays.end()) {
      return 0;
    }
    previous = g_x11_clipboard_previous_handler;
  }
  return previous ? previous(display, event) : 0;
}

void register_x11_clipboard_display(Display* display) {
  std::lock_guard lock(g_x11_clipboard_error_mutex);
  g_x11_clipboard_displays.push_back(display);
  if (!g_x11_clipboard_handler_installed) {
    g_x11_clipboard_previous_handler = XSetErrorHandler(x11_clipboard_error_handler);
    g_x11_clipboard_handler_installed = true;
  }
}

void unregister_x11_clipboard_display(Display* display) {
  std::lock_guard lock(g_x11_clipboard_error_mutex);
  std::erase(g_x11_clipboard_displays, display);
}

// An image/png transfer to another program in pieces (the INCR protocol).
struct OutgoingTransfer {
  Window requestor = 0;
  Atom property = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> data;
  std::size_t offset = 0;
  bool finished_data = false;  // the last piece was written; a zero-length one ends it
  SteadyTime last_activity;
};

// What a fetch hands back: our own image while we still own the clipboard,
// else the PNG data another program offered.
struct FetchedClipboard {
  std::optional<ClipboardImage> own;
  std::vector<std::uint8_t> png;
};

enum class FetchStage { targets, png, incremental };

struct PendingFetch {
  FetchStage stage = FetchStage::targets;
  Atom property = 0;
  SteadyTime deadline;
  std::vector<std::uint8_t> data;
  std::promise<Result<FetchedClipboard>> done;
};

// The image we offer: its pixels (handed back unchanged while we own the
// clipboard) and its PNG data, encoded once ownership was taken.
struct Offer {
  ClipboardImage image;
  std::shared_ptr<const std::vector<std::uint8_t>> png;
  Time time = CurrentTime;
};

constexpr auto kStaleTransfer = std::chrono::seconds(5);
constexpr std::size_t kIncrementalPiece = std::size_t{256} << 10;
// Properties a fetch reads into, taken in turn, so that a program still busy
// with an abandoned transfer does not write into the next fetch's property.
constexpr int kFetchProperties = 8;

class X11Clipboard final : public SystemClipboard {
 public:
  X11Clipboard(Display* display, X11ClipboardOptions options) : display_(display), options_(options) {
    register_x11_clipboard_display(display_);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, window_, PropertyChangeMask);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    timestamp_ = XInternAtom(display_, "TIMESTAMP", False);
    png_ = XInternAtom(display_, "image/png", False);
    incr_ = XInternAtom(display_, "INCR", False);
    time_probe_ = XInternAtom(display_, "TAMSEL_TIME", False);
    for (int i = 0; i < kFetchProperties; ++i) {
      fetch_properties_.push_back(XInternAtom(display_, ("TAMSEL_CLIPBOARD_" + std::to_string(i)).c_str(), False));
    }
    const long extended = XExtendedMaxRequestSize(display_);
    const long request_units = extended > 0 ? extended : XMaxRequestSize(display_);
    whole_limit_ = std::min<std::size_t>(static_cast<std::size_t>(request_units) * 4 - 1024, std::size_t{1} << 20);
    XFlush(display_);
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { serve(); });
  }

  ~X11Clipboard() override {
    post([this] { stop_ = true; });
    if (thread_.joinable()) thread_.join();
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    unregister_x11_clipboard_display(display_);
    if (wake_[0] >= 0) ::close(wake_[0]);
    if (wake_[1] >= 0) ::close(wake_[1]);
  }

  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  Status clear() override {
    return call<Status>([this] {
      offer_.reset();
      XSetSelectionOwner(display_, clipboard_, None, server_time());
      return ok_status();
    });
  }

  Status set_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) override {
    if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) {
      return make_error(ErrorCode::invalid, "the clipboard image does not match its size");
    }
    auto offer = std::make_shared<Offer>();
    offer->image.width = width;
    offer->image.height = height;
    offer->image.rgba.assign(rgba.begin(), rgba.end());
    return call<Status>([this, offer]() -> Status {
      offer->time = server_time();
      XSetSelectionOwner(display_, clipboard_, window_, offer->time);
      if (XGetSelectionOwner(display_, clipboard_) != window_) {
        offer_.reset();
        return make_error(ErrorCode::busy, "another program kept the clipboard");
      }
      offer_ = offer;
      encode_after_reply_ = true;
      return ok_status();
    });
  }

  Result<ClipboardImage> get_image() override {
    auto promise = std::make_shared<std::promise<Result<FetchedClipboard>>>();
    std::future<Result<FetchedClipboard>> answer = promise->get_future();
    post([this, promise] { start_fetch(std::move(*promise)); });
    // The clipboard thread ends the fetch at its deadline; the margin covers
    // an image it is still encoding.
    if (answer.wait_for(options_.fetch_timeout + std::chrono::milliseconds(1500)) != std::future_status::ready) {
      return make_error(ErrorCode::timeout, "the clipboard did not answer in time");
    }
    Result<FetchedClipboard> fetched = answer.get();
    if (!fetched) return std::move(fetched).error();
    if (fetched->own) return std::move(*fetched->own);
    return decode_clipboard_png(fetched->png);
  }

 private:
  // Runs `job` on the clipboard thread.
  void post(std::function<void()> job) {
    {
      std::lock_guard lock(jobs_mutex_);
      jobs_.push_back(std::move(job));
    }
    if (wake_[1] >= 0) {
      const char byte = 1;
      (void)!::write(wake_[1], &byte, 1);
    }
  }

  // Runs `job` on the clipboard thread and waits for its result.
  template <class R, class F>
  R call(F job) {
    auto promise = std::make_shared<std::promise<R>>();
    std::future<R> answer = promise->get_future();
    post([promise, job = std::move(job)]() mutable { promise->set_value(job()); });
    return answer.get();
  }

  void serve() {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (!stop_) {
      run_jobs();
      if (stop_) break;
      if (encode_after_reply_) encode_offer();
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle_event(event);
      }
      expire(std::chrono::steady_clock::now());
      XFlush(display_);
      fds[0].revents = fds[1].revents = 0;
      if (::poll(fds, wake_[0] >= 0 ? 2 : 1, poll_timeout_ms()) > 0 && (fds[1].revents & POLLIN)) {
        char drain[64];
        while (::read(wake_[0], drain, sizeof drain) > 0) {
        }
      }
    }
    if (fetch_) finish_fetch(make_error(ErrorCode::cancelled, "the clipboard was closed"));
  }

  void run_jobs() {
    std::deque<std::function<void()>> jobs;
    {
      std::lock_guard lock(jobs_mutex_);
      jobs.swap(jobs_);
    }
    for (auto& job : jobs) job();
  }

  // Encoded on this thread after `set_image` returned: requests that arrive
  // meanwhile wait in the connection's queue.
  void encode_offer() {
    encode_after_reply_ = false;
    if (!offer_ || offer_->png) return;
    Result<std::vector<std::uint8_t>> png =
        encode_clipboard_png(offer_->image.width, offer_->image.height, offer_->image.rgba);
    if (!png) {
      offer_.reset();
      XSetSelectionOwner(display_, clipboard_, None, server_time());
      return;
    }
    offer_->png = std::make_shared<const std::vector<std::uint8_t>>(std::move(png).value());
  }

  // The server's time now, from the notice of a property change (ICCCM: a
  // selection is taken with a real timestamp, not CurrentTime).
  Time server_time() {
    XChangeProperty(display_, window_, time_probe_, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    struct Match {
      Window window;
      Atom atom;
    } match{window_, time_probe_};
    XIfEvent(
        display_, &event,
        [](Display*, XEvent* e, XPointer arg) -> Bool {
          const auto* m = reinterpret_cast<const Match*>(arg);
          return e->type == PropertyNotify && e->xproperty.window == m->window && e->xproperty.atom == m->atom;
        },
        reinterpret_cast<XPointer>(&match));
    return event.xproperty.time;
  }

  int poll_timeout_ms() const {
    const SteadyTime now = std::chrono::steady_clock::now();
    std::optional<SteadyTime> next;
    if (fetch_) next = fetch_->deadline;
    for (const OutgoingTransfer& t : outgoing_) {
      const SteadyTime end = t.last_activity + kStaleTransfer;
      if (!next || end < *next) next = end;
    }
    if (!next) return -1;
    if (*next <= now) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*next - now).count());
  }

  void expire(SteadyTime now) {
    if (fetch_ && now >= fetch_->deadline) {
      finish_fetch(make_error(ErrorCode::timeout, "the program that holds the clipboard did not answer in time"));
    }
    std::erase_if(outgoing_, [&](const OutgoingTransfer& t) {
      if (now < t.last_activity + kStaleTransfer) return false;
      XSelectInput(display_, t.requestor, NoEventMask);
      return true;
    });
  }

  void handle_event(const XEvent& event) {
    switch (event.type) {
      case SelectionRequest:
        answer_request(event.xselectionrequest);
        break;
      case SelectionClear:
        if (event.xselectionclear.selection == clipboard_) offer_.reset();
        break;
      case SelectionNotify:
        if (event.xselection.requestor == window_) fetch_notified(event.xselection);
        break;
      case PropertyNotify:
        if (event.xproperty.window == window_) {
          if (event.xproperty.state == PropertyNewValue) fetch_piece(event.xproperty.atom);
        } else if (event.xproperty.state == PropertyDelete) {
          send_next_piece(event.xproperty.window, event.xproperty.atom);
        }
        break;
      default:
        break;
    }
  }

  // ---- owner

  void answer_request(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display_;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // Obsolete clients name no property: the target's name serves.
    const Atom property = request.property != None ? request.property : request.target;
    reply.xselection.property = write_answer(request, property) ? property : None;
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
  }

  bool write_answer(const XSelectionRequestEvent& request, Atom property) {
    if (request.selection != clipboard_ || !offer_ || !offer_->png) return false;
    if (request.time != CurrentTime && request.time < offer_->time) return false;
    if (request.target == targets_) {
      const long atoms[] = {static_cast<long>(targets_), static_cast<long>(timestamp_), static_cast<long>(png_)};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(atoms), 3);
      return true;
    }
    if (request.target == timestamp_) {
      const long time = static_cast<long>(offer_->time);
      XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&time), 1);
      return true;
    }
    if (request.target != png_) return false;
    const std::vector<std::uint8_t>& png = *offer_->png;
    if (png.size() <= whole_limit_) {
      XChangeProperty(display_, request.requestor, property, png_, 8, PropModeReplace, png.data(),
                      static_cast<int>(png.size()));
      return true;
    }
    // In pieces: announce the size; each deletion of the property by the
    // requestor asks for the next piece.
    std::erase_if(outgoing_, [&](const OutgoingTransfer& t) {
      return t.requestor == request.requestor && t.property == property;
    });
    XSelectInput(display_, request.requestor, PropertyChangeMask);
    const long size = static_cast<long>(png.size());
    XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    outgoing_.push_back({request.requestor, property, offer_->png, 0, false, std::chrono::steady_clock::now()});
    return true;
  }

  void send_next_piece(Window requestor, Atom property) {
    auto it = std::find_if(outgoing_.begin(), outgoing_.end(), [&](const OutgoingTransfer& t) {
      return t.requestor == requestor && t.property == property;
    });
    if (it == outgoing_.end()) return;
    it->last_activity = std::chrono::steady_clock::now();
    if (it->finished_data) {
      XChangeProperty(display_, requestor, property, png_, 8, PropModeReplace, nullptr, 0);
      XSelectInput(display_, requestor, NoEventMask);
      outgoing_.erase(it);
      return;
    }
    const std::size_t count = std::min({kIncrementalPiece, whole_limit_, it->data->size() - it->offset});
    XChangeProperty(display_, requestor, property, png_, 8, PropModeReplace, it->data->data() + it->offset,
                    static_cast<int>(count));
    it->offset += count;
    if (it->offset == it->data->size()) it->finished_data = true;
  }

  // ---- requestor

  void start_fetch(std::promise<Result<FetchedClipboard>> done) {
    if (offer_) {
      FetchedClipboard own;
      own.own = offer_->image;
      done.set_value(std::move(own));
      return;
    }
    if (fetch_) finish_fetch(make_error(ErrorCode::cancelled, "a newer clipboard request replaced this one"));
    fetch_.emplace();
    fetch_->done = std::move(done);
    fetch_->property = fetch_properties_[next_property_++ % kFetchProperties];
    fetch_->deadline = std::chrono::steady_clock::now() + options_.fetch_timeout;
    XDeleteProperty(display_, window_, fetch_->property);
    XConvertSelection(display_, clipboard_, targets_, fetch_->property, window_, CurrentTime);
  }

  void finish_fetch(Result<FetchedClipboard> result) {
    fetch_->done.set_value(std::move(result));
    fetch_.reset();
  }

  Error no_image() { return make_error(ErrorCode::not_found, "the clipboard holds no image"); }
  Error too_much() {
    return make_error(ErrorCode::limit, "the clipboard image is more than " +
                                            std::to_string(options_.max_transfer_bytes) + " bytes of PNG data");
  }

  // The property's type and size without reading it.
  struct PropertyShape {
    Atom type = None;
    int format = 0;
    unsigned long bytes = 0;
  };
  PropertyShape shape_of(Atom property) {
    PropertyShape shape;
    unsigned long items = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window_, property, 0, 0, False, AnyPropertyType, &shape.type, &shape.format,
                           &items, &shape.bytes, &data) != Success) {
      shape.type = None;
    }
    if (data) XFree(data);
    return shape;
  }

  // Reads and deletes the property; its bytes as stored (format 8) or as
  // the C longs Xlib hands out (format 32).
  bool take_property(Atom property, std::size_t bytes, std::vector<std::uint8_t>& out, int& format,
                     unsigned long& items) {
    Atom type = None;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const long units = static_cast<long>((bytes + 3) / 4);
    if (XGetWindowProperty(display_, window_, property, 0, units, True, AnyPropertyType, &type, &format, &items,
                           &after, &data) != Success) {
      return false;
    }
    std::size_t size = 0;
    if (format == 8) size = items;
    if (format == 16) size = items * sizeof(short);
    if (format == 32) size = items * sizeof(long);
    if (data) out.insert(out.end(), data, data + size);
    if (data) XFree(data);
    return true;
  }

  void fetch_notified(const XSelectionEvent& event) {
    if (!fetch_ || event.selection != clipboard_ || event.property != fetch_->property) {
      if (fetch_ && event.selection == clipboard_ && event.property == None) finish_fetch(no_image());
      return;
    }
    const PropertyShape shape = shape_of(fetch_->property);
    if (fetch_->stage == FetchStage::targets) {
      std::vector<std::uint8_t> bytes;
      int format = 0;
      unsigned long items = 0;
      if (shape.type != XA_ATOM || shape.format != 32 || shape.bytes > 64 * 1024 ||
          !take_property(fetch_->property, shape.bytes, bytes, format, items)) {
        finish_fetch(no_image());
        return;
      }
      const auto* atoms = reinterpret_cast<const long*>(bytes.data());
      const bool has_png = std::find(atoms, atoms + items, static_cast<long>(png_)) != atoms + items;
      if (!has_png) {
        finish_fetch(no_image());
        return;
      }
      fetch_->stage = FetchStage::png;
      XConvertSelection(display_, clipboard_, png_, fetch_->property, window_, CurrentTime);
      return;
    }
    if (fetch_->stage != FetchStage::png) return;
    if (shape.type == incr_) {
      // The announced size is only a lower bound; the pieces are counted too.
      std::vector<std::uint8_t> bytes;
      int format = 0;
      unsigned long items = 0;
      if (!take_property(fetch_->property, shape.bytes, bytes, format, items)) {
        finish_fetch(no_image());
        return;
      }
      if (format == 32 && items == 1 &&
          static_cast<unsigned long>(*reinterpret_cast<const long*>(bytes.data())) > options_.max_transfer_bytes) {
        finish_fetch(too_much());
        return;
      }
      // Deleting the property (done by the read) asks for the first piece.
      fetch_->stage = FetchStage::incremental;
      return;
    }
    if (shape.type != png_ || shape.format != 8) {
      finish_fetch(no_image());
      return;
    }
    if (shape.bytes > options_.max_transfer_bytes) {
      XDeleteProperty(display_, window_, fetch_->property);
      finish_fetch(too_much());
      return;
    }
    int format = 0;
    unsigned long items = 0;
    if (!take_property(fetch_->property, shape.bytes, fetch_->data, format, items)) {
      finish_fetch(no_image());
      return;
    }
    FetchedClipboard fetched;
    fetched.png = std::move(fetch_->data);
    finish_fetch(std::move(fetched));
  }

  void fetch_piece(Atom property) {
    if (!fetch_ || fetch_->stage != FetchStage::incremental || property != fetch_->property) return;
    const PropertyShape shape = shape_of(property);
    if (shape.format != 8 && shape.bytes != 0) {
      finish_fetch(make_error(ErrorCode::parse, "the clipboard sent image data in an unknown form"));
      return;
    }
    if (fetch_->data.size() + shape.bytes > options_.max_transfer_bytes) {
      // Left in place: the owner stops waiting for us after its own timeout.
      finish_fetch(too_much());
      return;
    }
    int format = 0;
    unsigned long items = 0;
    const std::size_t before = fetch_->data.size();
    if (!take_property(property, shape.bytes, fetch_->data, format, items)) {
      finish_fetch(no_image());
      return;
    }
    if (fetch_->data.size() == before) {
      FetchedClipboard fetched;
      fetched.png = std::move(fetch_->data);
      finish_fetch(std::move(fetched));
    }
  }

  Display* display_;
  X11ClipboardOptions options_;
  Window window_ = 0;
  Atom clipboard_ = 0, targets_ = 0, timestamp_ = 0, png_ = 0, incr_ = 0, time_probe_ = 0;
  std::vector<Atom> fetch_properties_;
  std::size_t next_property_ = 0;
  std::size_t whole_limit_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex jobs_mutex_;
  std::deque<std::function<void()>> jobs_;

  // Clipboard thread only.
  bool stop_ = false;
  bool encode_after_reply_ = false;
  std::shared_ptr<Offer> offer_;
  std::vector<OutgoingTransfer> outgoing_;
  std::optional<PendingFetch> fetch_;
};

}  // namespace

std::unique_ptr<SystemClipboard> open_x11_clipboard(const std::string& display_name, X11ClipboardOptions options) {
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) return nullptr;
  return std::make_unique<X11Clipboard>(display, options);
}

}  // namespace tamsel::platform
