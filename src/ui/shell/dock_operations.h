#pragma once
// The operations on the two dock areas' states: the default arrangement of
// each workspace mode, opening, closing, moving, splitting and floating panel
// tabs, the tidy steps that keep one copy of each raster panel and move the
// left dock's floating windows to the main dock, and the saved arrangement of
// each workspace mode (as dock layout texts).
//
// Trees are arrays: the children of node i are 2i + 1 and 2i + 2. Every
// operation relies on surface 0 being the main surface; `read_dock_layout`
// refuses a text that breaks that, so stored layouts cannot break it.
//
// Pure; UI thread (the states live in the shell state).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/dock_layout.h"
#include "settings/gather.h"
#include "settings/settings.h"
#include "ui/shell_state.h"

namespace tamsel::ui {

using settings::DockRect;
using settings::DockState;
using settings::DockTree;
using settings::PanelTab;

// ---- building blocks

// The main dock's default arrangement of `mode` (an unknown mode as animation).
DockState default_dock_layout(WorkspaceMode mode);
// The vector workspace's presets; variants above 3 give variant 3.
DockState vector_dock_layout(std::uint8_t variant);
// The left dock's default: [BrushSettings, Brush], none in the vector mode.
DockState default_left_dock(WorkspaceMode mode);

// The tabs of every leaf in node order, each leaf's tabs in order.
std::vector<PanelTab> panel_tabs_of_tree(const DockTree& tree);
// Appends one record per floating window of `state` that holds a tab.
void list_floating_panel_windows(const DockState& state, std::vector<FloatingPanelWindow>& out);
// True when a leaf of any surface of `state` holds `kind`.
bool dock_holds_tab(const DockState& state, PanelTab kind);
// True when a leaf of the main surface holds a tab.
bool main_surface_has_tabs(const DockState& state);

// Open: brings the kind to the front where either dock holds it, else
// appends it to the main dock's first leaf. Close: removes every instance.
void set_panel_tab_open(DockState& main, DockState& left, PanelTab kind, bool open);
// For each raster kind (0-8) held by both docks, one instance leaves the main dock.
void remove_duplicate_panel_tabs(DockState& main, DockState& left);
// The left dock's floating windows that hold a tab and were shown move to the
// main dock (one leaf, same place and size); tab-less windows are removed.
void move_floating_windows_to_main_dock(DockState& main, DockState& left);

// Removes the tab at (surface, node, index); an emptied leaf gives its place
// to its sibling (an emptied root becomes an empty node).
void remove_tab_at(DockState& state, std::size_t surface, std::size_t node, std::size_t index);
// Adds `kind` to the main surface's first leaf (or an empty root) as its active tab.
void push_to_first_leaf(DockState& state, PanelTab kind);

// Where a tab sits.
struct TabLocation {
  std::size_t surface = 0;
  std::size_t node = 0;
  std::size_t index = 0;
};
std::optional<TabLocation> find_panel_tab(const DockState& state, PanelTab kind);

// ---- the dock areas

bool is_panel_tab_open(const DockAreas& docks, PanelTab kind);
void toggle_panel_and_tidy_docks(DockAreas& docks, PanelTab kind, bool open);
// The current mode's defaults in both docks; drag tracking cleared.
void reset_dock_layout(DockAreas& docks);
// The vector workspace's preset `variant` in the main dock and an empty left
// dock, like a reset; outside the vector dock mode nothing changes.
void apply_vector_workspace_preset(DockAreas& docks, std::uint8_t variant);
void move_panel_tabs_to_dock(DockAreas& docks, const std::vector<PanelTab>& kinds, bool to_left);
// Floats `kind` into a window of its dock whose corner lies 48 points left of
// and 14 above (x, y), sized like its leaf within 240..460 x 200..540.
void undock_panel_tab_at(DockAreas& docks, PanelTab kind, float x, float y);

enum class SplitSide : std::uint8_t { left = 0, right = 1, above = 2, below = 3 };
void split_panel_tab(DockAreas& docks, PanelTab kind, SplitSide side, bool in_left);
// Splits the leaf at (surface, node): it keeps half, a new leaf holding
// `kind` takes the other half on `side`. False (nothing changes) when the
// node is no leaf or the tree would grow too deep. Returns the old leaf's
// new node through `moved_leaf`.
bool split_leaf(DockState& state, std::size_t surface, std::size_t node, SplitSide side, PanelTab kind,
                std::size_t* moved_leaf = nullptr);

// Makes `mode` the dock mode and loads its saved arrangement (defaults where
// it has none; a stored text that does not read also gives the default).
void load_mode_dock_layouts(DockAreas& docks, WorkspaceMode mode);
// Saves the current arrangement under the dock mode, then loads `to`'s.
void switch_workspace_mode_docks(DockAreas& docks, WorkspaceMode to);

// ---- texts

// A stored layout read and checked: surface 0 is the main surface, later
// surfaces are windows or empty slots, trees are well formed (every child of
// a split present, no node below a leaf or an empty node, depth at most 16),
// active tabs and focus in range (clamped). None when it does not hold.
std::optional<DockState> read_dock_layout(std::string_view text);
// The left dock's text: none unless it holds a tab in a leaf.
std::optional<std::string> left_dock_layout_text(const DockState& left);

// The stored arrangement at start-up (the settings' keys as they are).
struct StoredDockLayouts {
  WorkspaceMode mode = WorkspaceMode::illustration;  // `last_active_mode`, the mode the window starts in
  bool current_version = false;                      // `dock_layout_version` is 17
  std::optional<std::string> main_text;              // `dock_layout`
  std::optional<std::string> left_text;              // `dock_layout_left`
  std::optional<bool> left_visible;                  // `left_dock_visible`
};
// The texts become the mode's saved arrangement when the main one reads,
// then the mode's arrangement is loaded; the left panels mode follows
// `left_visible`.
void restore_dock_layouts(DockAreas& docks, const StoredDockLayouts& stored);

// The stored form of `settings` for a window starting in `mode`.
StoredDockLayouts stored_dock_layouts(const settings::Settings& settings, WorkspaceMode mode);
// What the settings keep of the docks: the two current states (the other
// modes' arrangements live only for the run) and the left panels mode.
void gather_dock_settings(const DockAreas& docks, settings::SettingsSources& sources);

// `left_dock_visible` of a left panels mode: shown true, hidden false,
// responsive absent; and back.
std::optional<bool> left_panels_setting(LeftPanelsMode mode);
LeftPanelsMode left_panels_mode_from_setting(std::optional<bool> visible);

}  // namespace tamsel::ui
