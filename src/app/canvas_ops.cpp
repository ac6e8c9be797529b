// Canvas Size, Image Size, the print resolution, the turns and flips and the
// crop commands: each describes the new canvas and where the old one lands
// on it, and hands both to `resize_canvas` (canvas_resize.h); a resolution
// change alone is one history entry, one for a whole slider drag.

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/canvas_resize.h"
#include "app/cmd_payloads.h"
#include "app/crop_tool.h"
#include "app/notice.h"
#include "app/operation_handlers.h"
#include "common/saturating_cast.h"
#include "document/edit_history.h"

namespace tamsel::app {

namespace {

float canvas_op_offset(double v) {
  // Rounded half away from zero, then whole pixels (NaN 0, saturating).
  return static_cast<float>(saturating_cast<std::int64_t>(std::round(v)));
}

// 613: width, height and the anchor (0..1 each way) the old canvas keeps.
void canvas_size_op(AppState& app, const commands::AppCommand& command) {
  const auto v = payload_values(command, 4);
  if (!v || (*v)[0] < 0 || (*v)[1] < 0) return;
  canvas_size_command(app, saturating_cast<std::uint32_t>((*v)[0]), saturating_cast<std::uint32_t>((*v)[1]),
                      static_cast<float>((*v)[2]), static_cast<float>((*v)[3]));
}

// 614: resample flag, coalesce flag, width, height, resolution.
void image_size_op(AppState& app, const commands::AppCommand& command) {
  const auto v = payload_values(command, 5);
  if (!v) return;
  if ((*v)[0] == 0.0) {
    set_document_resolution(app, static_cast<float>((*v)[4]), (*v)[1] != 0.0);
    return;
  }
  if ((*v)[2] < 0 || (*v)[3] < 0) return;
  image_size_command(app, saturating_cast<std::uint32_t>((*v)[2]), saturating_cast<std::uint32_t>((*v)[3]),
                     static_cast<float>((*v)[4]));
}

// 639: the orientation code 0..4.
void rotate_flip_op(AppState& app, const commands::AppCommand& command) {
  const auto code = payload_byte(command);
  if (code && *code <= 4) rotate_flip_canvas_command(app, *code);
}

void apply_crop_op(AppState& app, const commands::AppCommand&) { apply_crop(app); }
void cancel_crop_op(AppState& app, const commands::AppCommand&) { cancel_crop(app); }
void crop_to_selection_op(AppState& app, const commands::AppCommand&) { crop_to_selection(app); }

constexpr OperationHandler kCanvasOperations[] = {
    {CommandOperation::resize_canvas, &canvas_size_op},
    {CommandOperation::resize_image, &image_size_op},
    {CommandOperation::rotate_or_flip_canvas, &rotate_flip_op},
    {CommandOperation::apply_crop, &apply_crop_op},
    {CommandOperation::cancel_crop, &cancel_crop_op},
    {CommandOperation::crop_canvas_to_selection, &crop_to_selection_op},
};

}  // namespace

void canvas_size_command(AppState& app, std::uint32_t width, std::uint32_t height, float ax, float ay) {
  const auto anchor = [](float a) { return std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f); };
  const double dw = static_cast<double>(static_cast<std::int64_t>(width) - app.documents.canvas_width);
  const double dh = static_cast<double>(static_cast<std::int64_t>(height) - app.documents.canvas_height);
  paint::CanvasTransform t;
  t.offset_x = canvas_op_offset(static_cast<double>(anchor(ax)) * dw);
  t.offset_y = canvas_op_offset(static_cast<double>(anchor(ay)) * dh);
  resize_canvas(app, {width, height, app.documents.canvas_dpi}, t);
}

void image_size_command(AppState& app, std::uint32_t width, std::uint32_t height, float resolution) {
  const std::uint32_t ow = app.documents.canvas_width, oh = app.documents.canvas_height;
  paint::CanvasTransform t;
  t.scale_x = ow == 0 ? 1.0f : static_cast<float>(width) / static_cast<float>(ow);
  t.scale_y = oh == 0 ? 1.0f : static_cast<float>(height) / static_cast<float>(oh);
  resize_canvas(app, {width, height, resolution}, t);
}

void set_document_resolution(AppState& app, float resolution, bool coalesce) {
  document::DocumentSet& docs = app.documents;
  if (!docs.document_open || !std::isfinite(resolution) || resolution <= 0 || resolution == docs.canvas_dpi) return;
  document::EditHistory& h = docs.history;
  if (coalesce) {
    h.revision += 1;
    const bool merges = !h.open_group && h.merge_canvas_dpi && !h.undo.empty() &&
                        h.undo.back().kind() == document::HistoryKind::CanvasDpi;
    if (!merges) {
      document::push_history_entry(h, document::entry::CanvasDpi{docs.canvas_dpi});
      h.merge_canvas_dpi = true;
    }
  } else {
    document::push_history_entry(h, document::entry::CanvasDpi{docs.canvas_dpi});
    h.merge_canvas_dpi = false;
  }
  docs.canvas_dpi = resolution;
  docs.modified = true;
  app.frame.redraw_requested = true;
}

void rotate_flip_canvas_command(AppState& app, std::uint8_t code) {
  if (!app.documents.document_open || code > 4) return;
  if (code <= 1 && command_services(app).book_open(app)) {
    set_notice(app, "Book page size is fixed",
               "Every page in a Book uses the Book's shared canvas size, so a quarter turn cannot change this page "
               "alone. Rotate 180 and the flips still work, or close the Book to rotate a standalone document.");
    return;
  }
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  paint::CanvasTransform t;
  CanvasResizeRequest r{w, h, app.documents.canvas_dpi};
  switch (code) {
    case 0: t = {-1, 1, fh, 0, true}; r.width = h, r.height = w; break;
    case 1: t = {1, -1, 0, fw, true}; r.width = h, r.height = w; break;
    case 2: t = {-1, -1, fw, fh, false}; break;
    case 3: t = {-1, 1, fw, 0, false}; break;
    default: t = {1, -1, 0, fh, false}; break;
  }
  resize_canvas(app, r, t);
}

std::span<const OperationHandler> canvas_operations() { return kCanvasOperations; }

}  // namespace tamsel::app
