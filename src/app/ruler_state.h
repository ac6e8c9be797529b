#pragma once
// The painting aids of the open document: one ruler per layer (the ruler
// owner's is loaded, every other layer's waits in a map), the guides all
// layers share, the eye-level line and perspective grid, stroke snapping and
// the drag in progress. The symmetry guide and the vanishing points live with
// the pointer tools (`PointerToolState`); the aid snapshots include them.
//
// History: a snapshot is the whole aid state as `document::RulerParts` (the
// layer rulers, the guide list, the symmetry and perspective values); an edit
// pushes one ruler entry that holds, of the state before it, only the parts
// that changed. Undo and redo exchange those parts with the history's ruler
// handover, which `prepare_ruler_handover` fills from the state and
// `take_ruler_handover` reads back.
//
// UI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/layer_payloads.h"
#include "paint/dab_geometry.h"

namespace tamsel::paint {
struct CanvasTransform;
}

namespace tamsel::app {

struct AppState;

namespace rulers {

inline constexpr std::uint8_t kRulerNone = 0;
inline constexpr std::uint8_t kRulerLinear = 1;
inline constexpr std::uint8_t kRulerParallel = 2;
inline constexpr std::uint8_t kRulerRadial = 3;
inline constexpr std::uint8_t kRulerConcentric = 4;
inline constexpr std::size_t kMaxGuides = 16;

// One layer's ruler. A layer without an entry reads as the default value.
struct RulerEntry {
  std::array<float, 4> geometry{};  // A (x1, y1) and B (x2, y2), canvas pixels
  std::uint8_t kind = kRulerNone;
  bool present = false;     // the layer has a placed ruler
  bool visible = true;      // shown and used
  bool all_layers = false;  // also acts while other layers are active
  friend bool operator==(const RulerEntry&, const RulerEntry&) = default;
};

inline constexpr std::uint8_t kGuideAlongX = 0;  // horizontal: the line y = position
inline constexpr std::uint8_t kGuideAlongY = 1;  // vertical: the line x = position

struct Guide {
  float position = 0.0f;  // canvas pixels
  std::uint8_t orientation = kGuideAlongX;
  std::uint8_t visible = 1;
  friend bool operator==(const Guide&, const Guide&) = default;
};

// The line or circle a stroke is held to.
struct RulerRail {
  enum class Kind : std::uint8_t { none, line, circle };
  Kind kind = Kind::none;
  paint::Vec2 origin;     // line: a point on it; circle: the centre
  paint::Vec2 direction;  // line: unit direction
  float radius = 0.0f;    // circle
  friend bool operator==(const RulerRail&, const RulerRail&) = default;
};

enum class RulerDragTarget : std::uint8_t { none, handle_a, handle_b, guide };
enum class SymmetryDrag : std::uint8_t { none, centre, axis };
enum class PerspectiveDrag : std::uint8_t { none, vanishing_point, eye_level };

struct RulerState {
  RulerEntry loaded;                   // the owner's ruler
  std::optional<std::uint64_t> owner;  // the layer the loaded ruler belongs to
  std::unordered_map<std::uint64_t, RulerEntry> layer_rulers;  // every other layer with a ruler
  std::vector<Guide> guides;
  float eye_level_y = 0.0f;
  bool perspective_grid = false;
  std::uint32_t grid_density = 8;  // 2 to 24
  bool snapping = true;            // strokes snap to the active ruler and guides
  float magnetism = 1.0f;          // 0 to 1
  bool grid_snap = false;          // strokes rail to the nearest view grid line
  // The state before the drag in progress; recorded when the drag ends.
  std::optional<document::RulerParts> pending_edit;
  RulerDragTarget drag = RulerDragTarget::none;
  std::size_t drag_guide = 0;
  SymmetryDrag symmetry_drag = SymmetryDrag::none;
  PerspectiveDrag perspective_drag = PerspectiveDrag::none;
  std::uint8_t drag_vanishing_point = 0;
  // The stroke being snapped: its start and the rail chosen for it.
  bool stroke_active = false;
  paint::Vec2 stroke_start;
  std::optional<RulerRail> rail;
};

}  // namespace rulers

// ---- snapshots and history

// The whole aid state (every part present).
document::RulerParts snapshot_ruler_state(const AppState& app);
// Of `before`, the parts that differ from `after`; none when nothing differs.
std::optional<document::RulerParts> ruler_state_delta(const document::RulerParts& before,
                                                      const document::RulerParts& after);
// Pushes one ruler entry when the state differs from `before`.
void record_ruler_edit_history(AppState& app, document::RulerParts before);
// Records the pending drag edit, ends every drag and asks for a repaint.
void commit_ruler_edit(AppState& app);
// Makes the active layer the ruler owner, parking the old owner's ruler.
void sync_ruler_to_active_layer(AppState& app);
// The layer's ruler: the loaded one for the active layer, else its map entry.
std::optional<rulers::RulerEntry> layer_ruler_entry(const AppState& app, std::uint64_t layer_id);
// Records that the layer's ruler was `before` (see the rules in the .cpp).
void record_layer_ruler_change(AppState& app, std::uint64_t layer_id, const std::optional<rulers::RulerEntry>& before);
// Removes the layer's map entry, recording it so undo puts it back.
void delete_layer_ruler_with_history(AppState& app, std::uint64_t layer_id);
// The loaded ruler now belongs to `layer_id` (a layer just made above the
// one it was loaded for, which keeps no ruler of its own).
void hand_ruler_to_layer(AppState& app, std::uint64_t layer_id);
// The layer left the document: its ruler goes without history.
void forget_layer_ruler(AppState& app, std::uint64_t layer_id);
// Appends a visible guide while fewer than 16 exist; false when refused.
bool add_guide(AppState& app, std::uint8_t orientation, float position);
// Drops map entries of layers that no longer exist.
void prune_ruler_map(AppState& app);
// The rulers to save: every map entry, then the active layer's when placed.
std::vector<std::pair<std::uint64_t, rulers::RulerEntry>> collect_layer_rulers(const AppState& app);
// Installs a document's rulers and guides.
void reset_rulers_for_document(AppState& app, const std::vector<std::pair<std::uint64_t, rulers::RulerEntry>>& saved,
                               std::vector<rulers::Guide> guides);
// The undo step's exchange: the handover holds the state before the step and
// the state the step leaves is read back from it afterwards.
void prepare_ruler_handover(AppState& app);
void take_ruler_handover(AppState& app);
// A copy of the rulers, guides, symmetry and perspective, and putting it back
// after the layers may have changed: the active layer becomes the owner of
// its ruler in the copy, rulers of layers gone are dropped, drags end.
document::RulerParts clone_layer_ruler_map(const AppState& app);
void restore_layer_ruler_map(AppState& app, const document::RulerParts& copy);
// A ruler tool (30 to 33) was chosen: the active layer's ruler takes the
// tool's kind (recorded when the ruler was placed) and is placed at the
// canvas middle when it was not.
void apply_ruler_tool_choice(AppState& app, std::uint8_t tool);
// A canvas resize, crop, turn or flip: every ruler's anchors, the guides, the
// symmetry centre, the vanishing points and the eye level follow the canvas.
void transform_ruler_geometry(AppState& app, const paint::CanvasTransform& t);
// "Recenter the active ruler" geometry for a kind on a canvas.
std::array<float, 4> recentred_ruler_geometry(std::uint8_t kind, std::uint32_t width, std::uint32_t height);

}  // namespace tamsel::app
