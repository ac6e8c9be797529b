#pragma once
// What the canvas overlays of one UI pass read: the per-frame records that the
// frame fills from the tools' state (guides, crop box, editing gestures,
// pointer feedback, scrollbar and toolbar facts) and that the overlays only
// draw. Every point is in window physical pixels unless a field says
// otherwise; the overlays divide by the pixels-per-point factor.
//
// Rebuilt every frame; UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/geometry.h"
#include "ui/shell_state.h"

namespace tamsel::ui::shell {

// A point in window physical pixels (or canvas pixels where a field says so).
struct OverlayPoint {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(OverlayPoint, OverlayPoint) = default;
};

inline constexpr std::uint8_t kGuideSegmentPresent = 1;
inline constexpr std::uint8_t kGuideSegmentAbsent = 2;

struct GuideSegment {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  std::uint8_t tag = kGuideSegmentAbsent;
};

enum class SymmetryKind : std::uint8_t { none = 0, vertical = 1, horizontal = 2, both = 3, radial = 4 };
enum class RulerKind : std::uint8_t { none = 0, linear = 1, parallel = 2, radial = 3, concentric = 4 };

struct FrameTiming {
  float frame_ms = 0.0f;
  float worst_ms = 0.0f;
};

// Canvas-view facts and guide geometry, in the order the frame fills them.
struct CanvasFrameInputs {
  std::array<GuideSegment, 16> guide_segments{};
  // Canvas top-left, top-right, bottom-right, bottom-left on the screen.
  std::array<OverlayPoint, 4> canvas_corners{};
  std::array<float, 2> view_pan{};
  OverlayPoint symmetry_centre;
  OverlayPoint symmetry_handle;
  std::array<float, 2> symmetry_axis{1.0f, 0.0f};  // unit direction
  OverlayPoint horizon_start;
  OverlayPoint horizon_end;
  OverlayPoint ruler_start;
  OverlayPoint ruler_end;
  bool vanishing_point_1_present = false;
  OverlayPoint vanishing_point_1;
  std::uint32_t vanishing_point_2_tag = 0;  // 1 when set
  OverlayPoint vanishing_point_2;
  std::uint32_t vanishing_point_3_tag = 0;
  OverlayPoint vanishing_point_3;
  std::uint32_t grid_spacing = 64;  // canvas pixels
  float view_zoom = 1.0f;
  float view_rotation = 0.0f;
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  std::uint32_t symmetry_segments = 0;
  std::uint32_t perspective_line_count = 0;
  float screen_pixels_per_canvas_pixel = 1.0f;
  bool grid_visible = false;
  bool view_flip_horizontal = false;
  bool view_flip_vertical = false;
  bool guides_plain = false;
  bool symmetry_editing = false;
  bool perspective_custom_count = false;
  bool perspective_editing = false;
  bool ruler_on_layer = false;
  bool ruler_handles_wanted = false;
  bool ruler_visible = false;
  bool perspective_visible = false;
  bool symmetry_visible = false;
  bool ruler_tool_active = false;
  std::uint8_t perspective_points = 0;  // 0 off, 1 to 3 vanishing points
  SymmetryKind symmetry_kind = SymmetryKind::none;
  RulerKind ruler_kind = RulerKind::none;
  std::optional<FrameTiming> frame_timing;
};

// ---- Graphic Outlines view (the vector workspace's outline mode)

struct OutlineViewPath {
  std::vector<OverlayPoint> points;
  bool highlighted = false;
};

// The outline view's part of the vector overlay frame; the vector tools'
// named frames, numbered markers and marked paths join it with the vector model.
struct VectorOverlayFrame {
  // Present exactly while the outline view is on.
  std::optional<std::vector<OutlineViewPath>> outline_view_paths;
  std::array<OverlayPoint, 4> outline_view_paper{};
  bool outline_view_limit_reached = false;
};

// ---- Crop

struct CropOverlay {
  bool present = false;
  // Around the box; for an unrotated box top-left, top-right, bottom-right, bottom-left.
  std::array<OverlayPoint, 4> corners{};
};

// ---- Editing gestures

struct PathPreview {
  std::vector<OverlayPoint> points;
  std::array<std::uint8_t, 3> rgb{};
  bool has_colour = false;
  float width = 1.0f;  // physical pixels
  bool faint = false;
};

struct TransformBoxOverlay {
  std::vector<OverlayPoint> handles;
  std::array<OverlayPoint, 4> corners{};
  OverlayPoint knob;
};

struct LinePreview {
  OverlayPoint start;
  OverlayPoint end;
  float width = 1.0f;  // physical pixels
  std::array<std::uint8_t, 3> rgb{};
};

struct FrameBox {
  std::array<OverlayPoint, 4> corners{};
  OverlayPoint knob;
};

struct DirectedFrameBox {
  std::array<OverlayPoint, 4> corners{};
  OverlayPoint knob;
  OverlayPoint marker;
  float angle = 0.0f;  // radians
};

struct MarqueeRect {
  OverlayPoint a;
  OverlayPoint b;
};

struct MeshGrid {
  std::vector<OverlayPoint> points;  // row by row
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
};

struct CanvasEditOverlays {
  std::vector<OverlayPoint> vertex_points;
  std::vector<OverlayPoint> lasso_path;
  std::vector<PathPreview> path_previews;
  std::optional<TransformBoxOverlay> transform_box;
  std::optional<LinePreview> line_preview;
  // Present while a transform of the selection content waits for Confirm or Cancel.
  std::optional<FrameBox> frame_box;
  std::optional<DirectedFrameBox> directed_frame_box;
  std::optional<MarqueeRect> marquee_rect;
  std::optional<MeshGrid> mesh_grid;
};

// ---- Pointer feedback

enum class CanvasCursorKind : std::uint8_t { outline = 0, icon = 1, none = 2 };

struct CanvasCursor {
  CanvasCursorKind kind = CanvasCursorKind::none;
  // Outline: 1 draws a small cross at the centre. Icon: the pointer icon (ui::CursorIcon).
  std::uint8_t detail = 0;
  OverlayPoint centre;
  float radius = 0.0f;  // physical pixels
};

inline constexpr std::size_t kLoupeSide = 9;
inline constexpr std::size_t kLoupeSampleBytes = kLoupeSide * kLoupeSide * 4;

struct ColorLoupe {
  std::vector<std::uint8_t> samples;  // 9 x 9 unmultiplied RGBA, row by row; any other length shows nothing
  OverlayPoint position;
};

struct PointerFeedback {
  CanvasCursor cursor;
  std::optional<OverlayPoint> clone_source_marker;
  std::optional<ColorLoupe> color_loupe;
};

// ---- Selection toolbar

struct SelectionToolbarInputs {
  std::uint32_t transform_pending = 0;  // the frame box's present tag
  bool confirm_reset_pending = false;
  bool confirm_pending = false;
  bool selection_present = false;
  std::optional<OverlayPoint> selection_anchor;
  std::uint64_t cut_count = 0;  // the contents allow Cut when non-zero
  bool paste_available = false;
  bool layout_flag = false;
  // Bound shortcuts of copy, cut, paste and paste-as-new-layer, as shown in hover texts.
  std::array<std::string, 4> shortcut_texts;
};

// Everything the canvas overlays read in one frame.
struct CanvasOverlayFrame {
  Rect canvas_area;               // points, after the scrollbar strips were taken off
  Pos2 outer_bottom_right;        // the canvas area's corner before the strips were taken off
  bool document_open = false;
  // The home screen, a New Document dialog or a recovery or welcome-back prompt holds the middle.
  bool placeholder_blocked = false;
  bool scrollbars_shown = false;
  bool canvas_focus = false;
  WorkspaceMode workspace_mode = WorkspaceMode::illustration;
  CanvasFrameInputs canvas;
  VectorOverlayFrame vector;
  CropOverlay crop;
  CanvasEditOverlays edit;
  PointerFeedback pointer;
  SelectionToolbarInputs selection;
  // The visible canvas area's corners in canvas pixels.
  std::optional<std::array<OverlayPoint, 4>> visible_canvas_quad;
  std::optional<std::string> busy_message;
};

}  // namespace tamsel::ui::shell
