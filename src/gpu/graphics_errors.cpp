#include "gpu/graphics_errors.h"

#include "gpu/graphics_init_failure.h"

namespace tamsel::gpu {

const char* graphics_failure_kind_name(GraphicsFailureKind kind) {
  switch (kind) {
    case GraphicsFailureKind::device_loss: return "graphics device loss";
    case GraphicsFailureKind::memory_exhaustion: return "graphics memory exhaustion";
    case GraphicsFailureKind::backend_failure: return "graphics backend failure";
    case GraphicsFailureKind::color_contract: return "presentation color contract failure";
    case GraphicsFailureKind::validation: return "graphics validation failure";
  }
  return "graphics backend failure";
}

std::optional<GraphicsFailure> GraphicsErrorState::take_pending() {
  std::lock_guard lock(mutex);
  if (general) return std::exchange(general, std::nullopt);
  return std::exchange(validation, std::nullopt);
}

void record_graphics_error(const GraphicsErrorReporter& reporter, GraphicsFailure failure) {
  if (!reporter.state) return;
  bool stored = false;
  {
    std::lock_guard lock(reporter.state->mutex);
    auto& slot = failure.kind == GraphicsFailureKind::validation ? reporter.state->validation
                                                                  : reporter.state->general;
    if (!slot) {
      slot = std::move(failure);
      stored = true;
    }
  }
  if (stored) {
    if (auto window = reporter.window.lock()) window->request_redraw();
  }
}

std::string SurfaceReplaceError::display() const {
  switch (kind) {
    case Kind::create_surface: return "create_surface: " + text;
    case Kind::unsupported_format:
      return std::string("replacement surface does not support active format ") + format_name(format);
    case Kind::no_present_mode: return "replacement surface exposes no present mode";
    case Kind::no_alpha_mode: return "replacement surface exposes no alpha mode";
    case Kind::color_contract: return "replacement surface color contract failed: " + text;
  }
  return {};
}

bool report_graphics_error(const GraphicsErrorReporter& reporter, std::string_view label,
                           const SurfaceReplaceError& error) {
  std::string detail;
  GraphicsFailureKind kind = GraphicsFailureKind::validation;
  switch (error.kind) {
    case SurfaceReplaceError::Kind::create_surface: return false;
    case SurfaceReplaceError::Kind::unsupported_format:
    case SurfaceReplaceError::Kind::no_present_mode:
    case SurfaceReplaceError::Kind::no_alpha_mode:
      detail = std::string(label) + " surface recreation failed: " + error.display();
      break;
    case SurfaceReplaceError::Kind::color_contract:
      detail = std::string(label) + " surface color contract failed: " + error.text;
      kind = GraphicsFailureKind::color_contract;
      break;
  }
  record_graphics_error(reporter, {sanitize_backend_detail(detail), kind});
  return true;
}

void report_graphics_error_message(const GraphicsErrorReporter& reporter, std::string_view label) {
  record_graphics_error(reporter, {sanitize_backend_detail(std::string(label) + " surface acquisition returned Validation"),
                                   GraphicsFailureKind::validation});
}

DeviceLostCallback device_lost_recorder(GraphicsErrorReporter reporter) {
  return [reporter = std::move(reporter)](DeviceLostReason reason, const std::string& message) {
    const std::string detail = std::string("reason=") + device_lost_reason_name(reason) + " " + message;
    record_graphics_error(reporter, {sanitize_backend_detail(detail), GraphicsFailureKind::device_loss});
  };
}

UncapturedErrorCallback uncaptured_error_recorder(GraphicsErrorReporter reporter) {
  return [reporter = std::move(reporter)](ErrorType type, const std::string& message) {
    switch (type) {
      case ErrorType::out_of_memory:
        record_graphics_error(reporter, {sanitize_backend_detail("Out of Memory"), GraphicsFailureKind::memory_exhaustion});
        break;
      case ErrorType::validation:
        record_graphics_error(reporter, {sanitize_backend_detail(message), GraphicsFailureKind::validation});
        break;
      case ErrorType::internal:
        record_graphics_error(reporter, {sanitize_backend_detail(message), GraphicsFailureKind::backend_failure});
        break;
    }
  };
}

}  // namespace tamsel::gpu
