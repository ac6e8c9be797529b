#pragma once
// Recording of graphics failures for the event loop to act on. Code that meets
// a graphics error does not handle it where it happens: it records a
// GraphicsFailure in the shared GraphicsErrorState and asks the main window for
// a redraw, so the next turn of the loop finds it (the failure check takes it
// from there). The state has two slots, validation failures in one and every
// other kind in the other; the first failure of each slot wins until the slot
// is taken.
//
// Thread use: recorders and the device callbacks made here may run on any
// thread; the redraw request is made after the state's lock is released.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "gpu/device.h"
#include "gpu/types.h"

namespace tamsel::gpu {

enum class GraphicsFailureKind : std::uint8_t {
  device_loss = 0,
  memory_exhaustion = 1,
  backend_failure = 2,
  color_contract = 3,
  validation = 4,
};

// "graphics device loss", "graphics memory exhaustion", "graphics backend
// failure", "presentation color contract failure", "graphics validation failure".
const char* graphics_failure_kind_name(GraphicsFailureKind kind);

struct GraphicsFailure {
  std::string detail;  // already sanitised by whoever made it
  GraphicsFailureKind kind = GraphicsFailureKind::backend_failure;

  friend bool operator==(const GraphicsFailure&, const GraphicsFailure&) = default;
};

struct GraphicsErrorState {
  std::mutex mutex;
  std::optional<GraphicsFailure> general;
  std::optional<GraphicsFailure> validation;

  // Takes the general failure, or when there is none the validation failure
  // (the other slot stays as it is).
  std::optional<GraphicsFailure> take_pending();
};

// A window that can be asked for a redraw; the reporter holds it weakly, so a
// closed window simply gets no request.
class RedrawTarget {
 public:
  virtual ~RedrawTarget() = default;
  virtual void request_redraw() = 0;
};

struct GraphicsErrorReporter {
  std::shared_ptr<GraphicsErrorState> state;
  std::weak_ptr<RedrawTarget> window;
};

// Stores the failure in its slot when that slot is empty (the first wins) and
// then, only when it was stored, asks the window for a redraw.
void record_graphics_error(const GraphicsErrorReporter& reporter, GraphicsFailure failure);

// Why replacing a window surface failed.
struct SurfaceReplaceError {
  enum class Kind : std::uint8_t {
    create_surface,       // the surface could not be created (text: the platform error)
    unsupported_format,   // the new surface lacks the active format
    no_present_mode,
    no_alpha_mode,
    color_contract,       // text: the contract message
  };
  Kind kind = Kind::create_surface;
  std::string text;
  TextureFormat format = TextureFormat::undefined;

  std::string display() const;
};

// Records a failed replacement of the surface labelled "main" or "reference";
// false (nothing recorded) when the surface could not be created at all.
bool report_graphics_error(const GraphicsErrorReporter& reporter, std::string_view label,
                           const SurfaceReplaceError& error);
// Records the validation failure of a surface acquisition.
void report_graphics_error_message(const GraphicsErrorReporter& reporter, std::string_view label);

// The two device callbacks the application installs when it creates the device:
// a loss becomes "reason=<reason> <message>" (device loss); an uncaptured
// error becomes "Out of Memory" (memory exhaustion), or its description as a
// validation or backend failure. Every detail is sanitised.
DeviceLostCallback device_lost_recorder(GraphicsErrorReporter reporter);
UncapturedErrorCallback uncaptured_error_recorder(GraphicsErrorReporter reporter);

}  // namespace tamsel::gpu
