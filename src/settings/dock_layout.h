#pragma once
// The dock layout text: one dock area's dock state as compact JSON, stored in
// the settings and in workspace snapshots beside the layout version 17. The
// dock widget converts its own state to and from `DockState`. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tamsel::settings {

inline constexpr std::uint32_t kDockLayoutVersion = 17;
inline constexpr std::uint32_t kToolLayoutVersion = 4;

enum class PanelTab : std::uint8_t {
  Layers, Brush, BrushSettings, BrushCreate, Color, Timelapse, Reference, Navigator, Stats,
  GProperties, GStroke, GAppearance, GAlign, GTypography, GSymbols, GPathfinder, GTools,
  GArtboards, GAdvanced, GSwatches, GGradient, GLayers,
};
inline constexpr int kPanelTabCount = 22;

std::string_view panel_tab_name(PanelTab tab);
// Exact, case-sensitive match of one of the 22 names.
std::optional<PanelTab> parse_panel_tab_name(std::string_view name);
// The panel id written into a workspace snapshot's `panels_open` ("panel_layers"...).
std::string_view panel_id(PanelTab tab);

struct DockPoint {
  float x = 0, y = 0;
  friend bool operator==(const DockPoint&, const DockPoint&) = default;
};

struct DockRect {
  DockPoint min, max;
  // Never laid out: min (+inf, +inf), max (-inf, -inf); written as nulls.
  static DockRect empty();
  bool is_empty() const;
  // Equal numbers, or both empty (infinities compare equal anyway).
  friend bool operator==(const DockRect&, const DockRect&) = default;
};

struct DockLeaf {
  DockRect rect = DockRect::empty();
  DockRect viewport = DockRect::empty();
  std::vector<PanelTab> tabs;
  std::uint64_t active = 0;
  float scroll = 0;
  bool collapsed = false;
  friend bool operator==(const DockLeaf&, const DockLeaf&) = default;
};

struct DockSplit {
  DockRect rect = DockRect::empty();
  float fraction = 0.5f;
  bool fully_collapsed = false;
  std::int32_t collapsed_leaf_count = 0;
  friend bool operator==(const DockSplit&, const DockSplit&) = default;
};

// One slot of a tree in array form: children of slot i at 2i+1 and 2i+2.
struct DockNode {
  enum class Kind : std::uint8_t { Empty, Leaf, Vertical, Horizontal };
  Kind kind = Kind::Empty;
  DockLeaf leaf;    // Leaf only
  DockSplit split;  // Vertical and Horizontal only
  friend bool operator==(const DockNode&, const DockNode&) = default;
};

struct DockTree {
  std::vector<DockNode> nodes;
  std::optional<std::uint64_t> focused_node;
  bool collapsed = false;
  std::int32_t collapsed_leaf_count = 0;
  friend bool operator==(const DockTree&, const DockTree&) = default;
};

struct DockWindowState {
  std::optional<DockRect> screen_rect;
  bool dragged = false;
  std::optional<DockPoint> next_position;
  std::optional<DockPoint> next_size;
  std::optional<float> expanded_height;
  bool is_new = true;  // "new"
  bool minimized = false;
  friend bool operator==(const DockWindowState&, const DockWindowState&) = default;
};

struct DockSurface {
  enum class Kind : std::uint8_t { Empty, Main, Window };
  Kind kind = Kind::Main;
  DockTree tree;           // Main and Window
  DockWindowState window;  // Window only
  friend bool operator==(const DockSurface&, const DockSurface&) = default;
};

struct DockTranslations {
  std::string close_button = "Close";
  std::string eject_button = "Eject";
  std::string close_button_disabled_tooltip = "This leaf contains non-closable tabs.";
  std::string close_all_button = "Close window";
  std::string close_all_button_menu_hint = "Right click to close this window.";
  std::string close_all_button_modifier_hint = "Press modifier keys (Shift by default) to close this window.";
  std::string close_all_button_modifier_menu_hint =
      "Press modifier keys (Shift by default) or right click to close this window.";
  std::string close_all_button_disabled_tooltip = "This window contains non-closable tabs.";
  std::string minimize_button = "Minimize window";
  std::string minimize_button_menu_hint = "Right click to minimize this window.";
  std::string minimize_button_modifier_hint = "Press modifier keys (Shift by default) to minimize this window.";
  std::string minimize_button_modifier_menu_hint =
      "Press modifier keys (Shift by default) or right click to minimize this window.";
  friend bool operator==(const DockTranslations&, const DockTranslations&) = default;
};

struct DockState {
  std::vector<DockSurface> surfaces;
  std::optional<std::uint64_t> focused_surface;
  DockTranslations translations;

  // One Main surface whose tree is one leaf holding `tabs` (possibly none).
  static DockState from_tabs(std::vector<PanelTab> tabs);
  friend bool operator==(const DockState&, const DockState&) = default;
};

// True when at least one surface holds a leaf with at least one tab (the rule
// for storing a left dock area's text).
bool has_leaf_with_tab(const DockState& state);

// The compact JSON text. Never fails; non-finite numbers are written as null.
std::string write_dock_layout_text(const DockState& state);

// Reads a text strictly (see the layout rules): any key order, unknown keys
// skipped with whatever they hold, repeated keys in the layout's objects,
// missing required keys, wrong types and unknown variant or tab names fail; a
// skipped value may nest up to 1024 levels. A null rectangle number reads
// as the empty rectangle's value, so a layout that was never laid out reopens.
Result<DockState> read_dock_layout_text(std::string_view text);

}  // namespace tamsel::settings
