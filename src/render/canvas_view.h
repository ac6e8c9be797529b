#pragma once
// The canvas view transform: how the document's canvas is placed on the window
// surface (zoom, rotation, the two view mirrors, pan), the mappings between
// canvas pixels and surface pixels built on it, the canvas's footprint on the
// surface and the canvas pixel under a pointer. The view only changes how the
// canvas is shown; the artwork is never altered by it.
//
// Coordinate spaces: canvas pixels (origin top-left, y down); surface pixels
// (physical pixels of the window surface, y down); normalised device
// coordinates of the surface (x -1..1 left to right, y -1..1 bottom to top);
// UI points (surface pixels divided by the GUI's pixels-per-point factor).
//
// Every mapping reads the two derived fields (`centre_ndc`, `half_extent_ndc`)
// that `derive_canvas_view_fields` computes when the view uniform is written,
// so positions computed here agree with where the canvas quad is drawn. No
// mapping snaps to whole pixels or changes any state.
//
// Threads: pure functions; the application calls them on the UI thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

#include "document/geometry_ops.h"
#include "document/layer_payloads.h"

namespace tamsel::render {

struct CanvasView {
  // Magnification relative to the fitted size: at 1 the canvas is the largest
  // rectangle of its aspect ratio inside 96 % of the viewport rectangle.
  float zoom = 1.0f;
  // Radians about the canvas centre; positive turns the canvas counter-clockwise on screen.
  float rotation = 0.0f;
  bool mirror_horizontal = false;
  bool mirror_vertical = false;
  // The user's pan in NDC units, added to the viewport centre.
  std::array<float, 2> pan_offset{};
  // Surface pixels: left, top, width, height of the area the canvas is shown in.
  std::array<float, 4> viewport_rect{0.0f, 0.0f, 1.0f, 1.0f};
  // Derived: the NDC position of the canvas centre.
  std::array<float, 2> centre_ndc{};
  // Derived: half the canvas width and height on screen before rotation, in NDC units.
  std::array<float, 2> half_extent_ndc{0.5f, 0.5f};
};

// What the mappings read of the application state.
struct CanvasViewState {
  CanvasView view;
  // Physical pixels of the window surface; a resize to zero is ignored, so both are at least 1.
  std::array<std::uint32_t, 2> surface_size{1, 1};
  std::array<std::uint32_t, 2> canvas_size{1, 1};
};

// Four points (x, y) in a fixed order that every mapping keeps.
using ViewQuad = document::Quad;

// Recomputes the derived fields from the zoom, pan, viewport, surface and
// canvas sizes: the fitted rectangle has the canvas's aspect ratio (a zero side
// counted as 1) inside 96 % of the viewport (each side at least 1);
// `half_extent_ndc` = zoom x fit / surface size (a zero side counted as 1);
// `centre_ndc` = the NDC position of the viewport's centre plus the pan.
void derive_canvas_view_fields(CanvasViewState& state);

// The view as the shared canvas/viewport mappings of the document area take it.
document::CanvasView view_placement(const CanvasView& view);

// One canvas point in surface pixels.
std::array<float, 2> canvas_point_to_screen(const CanvasViewState& state, std::array<float, 2> point);
// One surface point on the canvas's normalised square (0..1 both ways, the
// mirrors undone); values outside 0..1 lie off the canvas.
std::array<float, 2> screen_point_to_canvas_unit(const CanvasViewState& state, double x, double y);

ViewQuad map_canvas_quad_to_screen(const ViewQuad& quad, const CanvasViewState& state);
ViewQuad map_screen_quad_to_canvas(const ViewQuad& quad, const CanvasViewState& state);

// The canvas position under a pointer position (surface pixels), not clamped
// to the canvas.
std::array<float, 2> screen_to_canvas_point(const CanvasViewState& state, double x, double y);

// Surface pixels per canvas pixel, as the frame records it beside the visible region.
float displayed_canvas_scale(const CanvasViewState& state);

// Where the canvas lies on the surface: its centre and half the on-screen
// lengths of its horizontal and vertical edges (independent of the rotation).
struct CanvasFootprint {
  float centre_x = 0.0f;
  float centre_y = 0.0f;
  float half_width = 0.0f;
  float half_height = 0.0f;
  friend bool operator==(const CanvasFootprint&, const CanvasFootprint&) = default;
};
// A degenerate view (non-finite or non-positive half-lengths) gives the
// viewport's centre and half its diagonal for both half-lengths.
CanvasFootprint canvas_screen_footprint(const CanvasViewState& state);

// The canvas pixel under a surface position, or none off the canvas (both
// edges count as on it; the far edge picks the last pixel).
std::optional<document::CanvasPixel> screen_point_to_canvas_pixel(const CanvasViewState& state, double x, double y);

// The floating selection toolbar's rectangle in UI points (min x, min y, max x,
// max y); absent in a frame whose UI pass did not show the toolbar.
using ToolbarRect = std::array<float, 4>;
// Whether a pointer position (surface pixels) lies over the toolbar; all four
// edges count as inside and a NaN coordinate is outside. `pixels_per_point` is
// the GUI's factor, read once by the caller.
bool is_over_selection_toolbar(const std::optional<ToolbarRect>& toolbar_rect, float pixels_per_point, double x,
                               double y);

// The screen positions of a vector path's anchors, computed one at a time as
// the sequence is walked: each anchor's `pos` (two floats) goes through the
// path's transform and then the canvas-to-screen mapping. The view is copied;
// the anchors must outlive the sequence.
template <class Anchor>
class AnchorScreenPoints {
 public:
  struct Sentinel {};
  class Iterator {
   public:
    using value_type = std::array<float, 2>;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const AnchorScreenPoints* owner, std::size_t index) : owner_(owner), index_(index) {}
    value_type operator*() const {
      const auto& pos = owner_->anchors_[index_].pos;
      const document::Affine2D& t = owner_->transform_;
      const float x = pos[0], y = pos[1];
      return canvas_point_to_screen(owner_->state_, {t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f});
    }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    void operator++(int) { ++index_; }
    bool operator==(Sentinel) const { return index_ >= owner_->anchors_.size(); }

   private:
    const AnchorScreenPoints* owner_ = nullptr;
    std::size_t index_ = 0;
  };

  AnchorScreenPoints(std::span<const Anchor> anchors, const document::Affine2D& transform, const CanvasViewState& state)
      : anchors_(anchors), transform_(transform), state_(state) {}
  Iterator begin() const { return Iterator(this, 0); }
  Sentinel end() const { return {}; }

 private:
  std::span<const Anchor> anchors_;
  document::Affine2D transform_;
  CanvasViewState state_;
};

template <class Anchor>
AnchorScreenPoints<Anchor> anchor_screen_points(std::span<const Anchor> anchors, const document::Affine2D& transform,
                                                const CanvasViewState& state) {
  return AnchorScreenPoints<Anchor>(anchors, transform, state);
}

}  // namespace tamsel::render
