#pragma once
// What the frame derives from the application state for one UI pass: lists,
// texts, readouts and overlay geometry already mapped to the window, so the
// UI only draws them. Built by the frame after the synchronisation hub,
// rebuilt every frame and dropped after the pass.
//
// Owned lists and texts belong to the record; the `const` pointers and spans
// borrow from the application state and the settings and are valid only
// while the UI pass runs.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/command_catalog.h"
#include "commands/tool_strips.h"
#include "commands/tool_state.h"
#include "document/geometry_ops.h"
#include "settings/settings.h"
#include "ui/frame_snapshot.h"
#include "ui/shell_state.h"

namespace tamsel::ui {

// A point in window pixels (physical pixels from the window's top left).
using ScreenPoint = std::array<float, 2>;

// ---- Books ----

struct RecentBookRow {
  std::string name;  // the file name without its last extension
  std::filesystem::path path;
  friend bool operator==(const RecentBookRow&, const RecentBookRow&) = default;
};

// The Book bar's part. The Book model (page strip, panel overlay, guides,
// export progress) fills the rest of this group when Books land; until then
// no Book is ever open and the group only carries the recent Book rows.
struct BookBarInputs {
  bool book_open = false;
  std::vector<RecentBookRow> recent_book_rows;  // empty while a Book is open
};

// ---- Canvas overlays, in window pixels ----

struct RulerBadge {
  std::uint64_t layer_id = 0;
  bool shown = false;
  bool active = false;
  friend bool operator==(const RulerBadge&, const RulerBadge&) = default;
};

struct RulerOverlay {
  std::array<float, 4> geometry{};  // its two points in canvas pixels (x0, y0, x1, y1)
  std::uint8_t kind = 0;            // 0 none; else linear, parallel, radial, concentric as the ruler tool numbers them
  bool shown = false;
  bool active = false;
  std::array<ScreenPoint, 2> screen{};
  float screen_distance = 0.0f;
};

struct SymmetryGuideOverlay {
  ScreenPoint centre{};
  ScreenPoint near_point{};  // 64 canvas pixels along the axis
  ScreenPoint far_point{};   // 100 canvas pixels along the axis
};

struct GuideOverlay {
  ScreenPoint start{};
  ScreenPoint end{};
  std::uint8_t flags = 0;
};

inline constexpr std::size_t kMaxDrawnGuides = 16;

struct VanishingPointOverlay {
  bool present = false;
  ScreenPoint point{};
};

struct ColorizeStrokeOverlay {
  std::vector<ScreenPoint> points;
  std::array<std::uint8_t, 4> color{};  // RGBA; all 0 for an erasing stroke
  float width = 0.0f;                   // window pixels
  bool pending = false;                 // the hint being drawn now
};

// A shape drawn but not applied yet: its control handles, the frame around
// it (top-left, top-right, bottom-right, bottom-left in the shape's own
// frame) and the rotation knob beyond the frame's top edge.
struct PendingShapeHandles {
  std::vector<ScreenPoint> handles;
  std::array<ScreenPoint, 4> frame{};
  ScreenPoint knob{};
};

// The open Mesh Warp's grid: its points in window pixels, row by row.
struct MeshGridOverlay {
  std::vector<ScreenPoint> points;
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
};

struct CanvasOverlayInputs {
  std::vector<RulerBadge> ruler_badges;
  RulerOverlay ruler;
  SymmetryGuideOverlay symmetry;
  // The first `guide_count` slots hold the document's first guides.
  std::array<GuideOverlay, kMaxDrawnGuides> guides{};
  std::size_t guide_count = 0;
  std::array<VanishingPointOverlay, 3> vanishing_points{};
  std::vector<ColorizeStrokeOverlay> colorize_strokes;
  std::optional<PendingShapeHandles> pending_shape;
  std::optional<MeshGridOverlay> mesh_grid;
};

// ---- Readouts ----

struct TransformReadout {
  float rotation_degrees = 0.0f;  // -180 < r <= 180
  std::array<float, 2> scale_percent{};
  std::array<float, 2> offset{};
};

struct TextStyleReadout {
  bool selection = false;
  float size = 0.0f;
  std::uint32_t color = 0;  // 0xRRGGBB
  bool bold = false;
  bool italic = false;
  bool overlaps_styled_run = false;
};

// The Colorize layer the Colorize tool works on, or the tool's defaults.
struct ColorizeReadout {
  bool found = false;
  std::uint64_t hint_count = 0;
  std::optional<float> leak;
  bool walls = false;
  std::uint8_t levels = 0;
};

struct TimelapseReadout {
  std::uint32_t frames = 0;
  std::optional<std::array<std::uint32_t, 2>> resolution;
  bool recording = false;
  float seconds = 0.0f;
  bool paused = false;
  std::uint64_t bytes_on_disk = 0;
};

struct Readouts {
  bool undo_available = false;
  bool redo_available = false;
  bool pending_canvas_edit = false;
  std::optional<TransformReadout> transform;
  TextStyleReadout text_style;
  ColorizeReadout colorize;
  TimelapseReadout timelapse;
};

// ---- Home screen ----

// One recent work as the home screen shows it, built from its settings entry
// when the recent list is refreshed.
struct HomeRecentView {
  std::filesystem::path path;
  std::string name;
  std::string time_text;             // how long ago it was opened; empty when never recorded
  std::optional<std::string> thumb;  // its thumbnail's file name in the thumbnail folder, as stored
  std::optional<std::string> mode;   // "illustration", "vector" or "animation" when recorded
  std::uint64_t thumbnail_key = 0;   // its key in the home thumbnails and of its widget ids
  bool is_book = false;
  bool missing = false;  // the file's metadata could not be read when the list was built
  friend bool operator==(const HomeRecentView&, const HomeRecentView&) = default;
};

struct HomeInputs {
  std::vector<HomeRecentView> rows;  // empty unless the home screen is shown
  bool rows_built = false;
  bool document_or_book_open = false;
  bool show_home_on_startup = true;  // absent in the settings counts as on
  std::optional<std::filesystem::path> last_open_dir;
  bool not_animation_document = true;  // no document shown, or it is not in the Animation workspace
  bool show_intro = false;             // not dismissed and no recent entries yet
  std::optional<settings::LastCanvas> last_canvas;  // the size of the last document created
};

// ---- Settings, canvas and tool state passed on ----

struct SettingsFlags {
  bool finger_painting = false;
  bool input_trace = false;
  std::optional<bool> palm_rejection;
  bool svg_include_page = false;
  bool svg_outline_uneven_strokes = false;
  bool burn_panels_into_export = true;  // absent counts as on
  std::optional<bool> hold_fork_copies;
  settings::LayersDensity layers_density = settings::LayersDensity::Comfortable;
};

struct CanvasViewInputs {
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  document::CanvasView view;
  // The canvas viewport in the window (x, y, width, height; pixels).
  std::array<float, 4> viewport{};
  float display_scale = 1.0f;
};

struct ToolViewInputs {
  commands::ToolId tool = commands::kToolBrush;
  WorkspaceMode mode = WorkspaceMode::illustration;
  bool document_shown = false;
  bool selection_present = false;
};

struct UiPassInputs {
  std::uint32_t surface_width = 1;  // physical pixels
  std::uint32_t surface_height = 1;
  float pixels_per_point = 1.0f;
  // Where the canvas sits when the UI does not say otherwise (x, y, width, height).
  std::array<float, 4> default_canvas_rect{};
  bool document_shown = false;

  FrameSnapshot snapshot;
  BookBarInputs book;
  CanvasOverlayInputs overlays;
  // Absent while the palette is closed.
  std::optional<std::vector<commands::CommandPaletteRow>> palette_rows;
  std::vector<commands::QuickAccessEntry> quick_access;
  std::vector<std::string> workspace_names;
  HomeInputs home;
  // The two one-shot requests raised by commands 539 and 541; each is seen by
  // exactly one UI pass.
  bool ui_request_539 = false;
  bool ui_request_541 = false;
  // The one-shot requests to open Image Size and Canvas Size (seen by exactly
  // one pass), and the resolution the Image Size dialog starts from.
  bool image_size_request = false;
  bool canvas_size_request = false;
  float canvas_dpi = 72.0f;
  // The shortcut binding list (defaults, then the user's overrides) that each
  // pass rebuilds the effective table from.
  std::span<const ShortcutBinding> shortcut_bindings;
  // While a quit or close waits for background work: what it waits for.
  std::optional<std::string> pending_work_text;
  Readouts readouts;
  std::optional<std::string> crash_recovery_warning;
  std::optional<std::string_view> status_text;
  std::span<const settings::SwatchPalette> swatch_palettes;
  std::uint64_t active_swatch_palette = 0;
  SettingsFlags settings_flags;
  CanvasViewInputs canvas;
  ToolViewInputs tool_view;
  // The pen pressure calibration window is open: the rest of the window is
  // drawn disabled and takes no keys.
  bool pen_calibration_open = false;
  // The shell's state that the UI pass reads and changes directly (dock
  // states, panel sizes, the areas it lays out, prompts); null in passes
  // that run without the application (tests of single panels).
  ShellState* shell = nullptr;
  // Borrowed views of what panels draw directly.
  const document::Document* document = nullptr;
  std::span<const std::filesystem::path> recent_files;
  std::span<const std::filesystem::path> recent_books;
  // The raster and vector tool strips, and the home screen's thumbnails by key.
  const commands::ToolStrips* tool_strips = nullptr;
  const std::unordered_map<std::uint64_t, TextureHandle>* home_thumbnails = nullptr;
};

}  // namespace tamsel::ui
