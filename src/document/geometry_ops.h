#pragma once
// Small geometry, view and document operations shared by tools and commands.
// Pure functions unless noted; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layer_payloads.h"

namespace tamsel::document {

// Node transform T becomes M applied after T. Nodes without a transform stay.
void append_affine_to_node_transform(VectorNode& node, const Affine2D& m);
Affine2D compose_affine(const Affine2D& m, const Affine2D& t);  // m after t

// Animated channels 0..24.
std::vector<uint8_t> adjustment_key_channels(uint16_t adjustment_kind);
float sanitize_key_channel_value(uint8_t channel, float value);

struct FontMetrics {
  int16_t ascender = 0;
  int16_t descender = 0;
  uint16_t units_per_em = 0;
};
float font_line_height_at_24(const FontMetrics& face);

struct CanvasView {
  float pan_x = 0, pan_y = 0;
  float scale_x = 1, scale_y = 1;  // half of the canvas extent in view units
  float rotation = 0;              // radians
  bool mirror_x = false, mirror_y = false;
};
struct CanvasPixel {
  uint32_t x = 0, y = 0;
  friend bool operator==(const CanvasPixel&, const CanvasPixel&) = default;
};
// A view point (viewport pixels) in canvas pixels, not clamped: through the
// view's pan, rotation, extent and mirror flags onto the canvas of cw x ch.
std::array<double, 2> view_point_to_canvas(const CanvasView& view, uint32_t viewport_w, uint32_t viewport_h,
                                           uint32_t canvas_w, uint32_t canvas_h, double x, double y);
// The inverse: a canvas point (canvas pixels) in view coordinates (viewport
// pixels), so overlays land on the pixels that pointer input reads there.
std::array<double, 2> canvas_point_to_view(const CanvasView& view, uint32_t viewport_w, uint32_t viewport_h,
                                           uint32_t canvas_w, uint32_t canvas_h, double x, double y);
// The same point as the pixel under it, clamped to the canvas.
CanvasPixel view_point_to_canvas_pixel(const CanvasView& view, uint32_t viewport_w, uint32_t viewport_h,
                                       uint32_t canvas_w, uint32_t canvas_h, double x, double y);

// True when mask painting is on and the active layer has an enabled mask.
bool painting_targets_mask(const Document& doc, bool mask_painting_mode);

using Quad = std::array<std::array<float, 2>, 4>;
using Projective = std::array<float, 9>;
struct SquareToQuad {
  Projective m{};
  bool affine_x = false;  // |sum x| < 1e-6
  bool affine_y = false;  // |sum y| < 1e-6
};
SquareToQuad unit_square_to_quad(const Quad& q);
std::optional<Projective> quad_to_quad_projective(const Quad& source, const Quad& target);
bool point_in_quad_f32(std::array<float, 2> p, const Quad& q);

struct PendingTransform {
  std::optional<Quad> corners;
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // source bounds, inclusive
  float pivot_x = 0, pivot_y = 0;
  float offset_x = 0, offset_y = 0;
  float scale_x = 1, scale_y = 1;
  float rotation = 0;
};
Quad pending_transform_quad(const PendingTransform& t);

std::optional<std::array<uint8_t, 4>> scale_pixel_by_opacity(std::array<uint8_t, 4> pixel, uint8_t opacity);
std::vector<std::size_t> indices_of_flagged_bytes(std::span<const uint8_t> bytes);

// Caller checks the target size against its own cap first.
std::vector<uint8_t> resample_rgba(std::span<const uint8_t> src, uint32_t src_w, uint32_t src_h, uint32_t dst_w,
                                   uint32_t dst_h, bool nearest);

struct Dimensions {
  uint32_t width = 0, height = 0;
  friend bool operator==(const Dimensions&, const Dimensions&) = default;
};
Dimensions fit_export_dimensions(uint32_t width, uint32_t height, uint8_t format_code);

// Same regular file (device, inode, size and modification time; symbolic links
// and directories never match).
bool same_file_identity(const std::string& a, const std::string& b);

}  // namespace tamsel::document
