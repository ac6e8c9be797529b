#pragma once
// The mouse cursor over the canvas, chosen once per frame from the active
// tool, the frame's temporary navigation states and, for the tools that move
// or resize things, what lies under the pointer: the brush outline, one of
// the GUI toolkit's standard shapes, or no preference.
//
// The hit tests of the tools are asked through `CanvasCursorProbe`, whose
// defaults know of nothing under the pointer. Allocates nothing.

#include <array>
#include <cstdint>
#include <optional>

#include "commands/tool_state.h"

namespace tamsel::app {

// The GUI toolkit's cursor shape numbering.
enum class CursorShape : std::uint8_t {
  crosshair = 8,
  text_beam = 9,
  move = 13,
  open_hand = 16,
  closed_hand = 17,
  resize_horizontal = 19,
  resize_diagonal_rising = 20,   // lower left to upper right
  resize_diagonal_falling = 21,  // upper left to lower right
  resize_vertical = 22,
  zoom_in = 33,
  zoom_out = 34,
};

struct CanvasCursor {
  enum class Kind : std::uint8_t { brush_outline = 0, shape = 1, no_preference = 2 };
  Kind kind = Kind::no_preference;
  bool outline_flag = true;          // brush outline: the state's outline flag
  std::array<float, 2> position{};   // brush outline: screen position
  float size = 0.0f;                 // brush outline: screen size
  CursorShape shape = CursorShape::crosshair;
  friend bool operator==(const CanvasCursor&, const CanvasCursor&) = default;
};

// What a handle test found under the pointer.
enum class HandleHit : std::uint8_t { none, corner, edge, inside, other };

struct HandleHitResult {
  HandleHit kind = HandleHit::none;
  std::uint8_t index = 0;
};

// A transform handle under the pointer; for a scale handle with a transform
// session open, its on-screen direction from the box centre (after the
// pending transform and the view's rotation and mirroring).
struct TransformHandleHit {
  bool found = false;
  bool scale = false;
  std::optional<std::array<float, 2>> screen_direction;
};

class CanvasCursorProbe {
 public:
  virtual ~CanvasCursorProbe() = default;
  // The brush outline's screen position and size, when the tool has one.
  virtual std::optional<std::array<float, 3>> brush_outline() const { return std::nullopt; }
  // None: the pointer's canvas position is not known.
  virtual std::optional<TransformHandleHit> transform_handle() const { return std::nullopt; }
  virtual std::optional<bool> over_mesh_point() const { return std::nullopt; }
  virtual std::optional<HandleHitResult> operate_object() const { return std::nullopt; }
  // None also when nothing is selected.
  virtual std::optional<HandleHitResult> selection_handle() const { return std::nullopt; }
};

struct CanvasCursorQuery {
  bool document_open = false;
  // The frame's temporary navigation states: first open hand, second closed
  // hand, third zoom in; the later wins.
  std::array<bool, 3> navigation{};
  commands::ToolId tool = 0;
  bool crosshair = false;     // the painting tools show a crosshair
  bool outline_flag = true;
  bool pan_dragging = false;  // the Pan tool's drag in progress
  bool alt_held = false;      // queried from the system for the Zoom tool
};

CanvasCursor choose_canvas_cursor(const CanvasCursorQuery& query, const CanvasCursorProbe& probe);

// The resize shape for a scale handle's on-screen direction (y downwards).
CursorShape resize_shape_for_direction(std::array<float, 2> direction);

}  // namespace tamsel::app
