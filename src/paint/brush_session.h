#pragma once
// The brushes of the running application: the built-in presets with the
// selected one, the tools' own brushes, the main colour and the brush worker.
//
// UI thread only; the worker is reached through its handle's channels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "paint/brush_data.h"
#include "paint/brush_worker.h"

namespace tamsel::paint {

struct MainColor {
  std::uint8_t r = 93, g = 102, b = 167;
  friend bool operator==(const MainColor&, const MainColor&) = default;
};

struct BrushSession {
  // The built-in presets first, then the user's library.
  std::vector<BrushData> presets;
  std::size_t selected_preset = 0;
  // How many of `presets` are the built-in ones (they come first).
  std::size_t builtin_count = 0;
  // Names of built-in presets the user edited (saved with the library).
  std::set<std::string> overridden_builtins;
  // A brush the tools paint with instead of the selected preset.
  std::optional<BrushData> override_brush;
  // Folders the user made, shown even while empty.
  std::vector<std::string> user_folders;
  // The preset each painting tool last used: tool name to preset name.
  std::unordered_map<std::string, std::string> tool_presets;
  // The Smudge and Blur tools' preset (one of the "Blend" folder).
  std::optional<std::size_t> smudge_preset;
  // The painting tools' preset while Smudge or Blur is the active tool.
  std::optional<std::size_t> painting_preset;
  // Marks for the next frame: the preset list changed (its views are rebuilt),
  // the selection changed (the selected preset is applied to the tools).
  bool presets_changed = false;
  bool selection_changed = false;
  // The brush being edited changed (its previews are drawn again).
  bool brush_changed = false;
  std::optional<BrushData> eraser_brush;
  std::optional<BrushData> smudge_brush;
  std::optional<BrushData> blur_brush;
  MainColor main_color;
  BrushWorkerHandle worker;
};

// The brush the brush editor changes, taken for writing: the eraser brush
// while the Eraser is the active tool, else the override brush, else the
// selected preset (the index clamped to the last one); none when there is no
// preset. Taking it marks the brush changed; a preset also marks the preset
// list changed, and a built-in preset joins `overridden_builtins`.
BrushData* edited_brush(BrushSession& session, bool eraser_active);

// The first preset named "Blend", else the first preset (0 for an empty list).
std::size_t select_default_preset(const std::vector<BrushData>& presets);

// The Smudge and Blur tools' brushes: the default brush under that name, size
// 40, opacity 0.5, and the mixing values 0.6, 0.4 and 1.0.
BrushData default_mixing_tool_brush(const char* name);

// The Eraser tool's brush: the default brush named "Eraser", size 40, opacity 0.85.
BrushData default_eraser_brush();

}  // namespace tamsel::paint
