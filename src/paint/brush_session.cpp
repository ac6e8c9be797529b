#include "paint/brush_session.h"

#include <algorithm>

namespace tamsel::paint {

BrushData* edited_brush(BrushSession& session, bool eraser_active) {
  BrushData* brush = nullptr;
  if (eraser_active) {
    if (!session.eraser_brush) session.eraser_brush = default_eraser_brush();
    brush = &*session.eraser_brush;
  } else if (session.override_brush) {
    brush = &*session.override_brush;
  } else if (!session.presets.empty()) {
    const std::size_t index = std::min(session.selected_preset, session.presets.size() - 1);
    brush = &session.presets[index];
    session.presets_changed = true;
    if (index < session.builtin_count) session.overridden_builtins.insert(brush->name);
  }
  if (brush) session.brush_changed = true;
  return brush;
}

std::size_t select_default_preset(const std::vector<BrushData>& presets) {
  for (std::size_t i = 0; i < presets.size(); ++i) {
    if (presets[i].name == "Blend") return i;
  }
  return 0;
}

BrushData default_mixing_tool_brush(const char* name) {
  BrushData b = default_brush();
  b.name = name;
  b.size = 40;
  b.opacity = 0.5f;
  b.mix_amount = 0.6f;
  b.mix_density = 0.4f;
  b.mix_stretch = 1.0f;
  return b;
}

BrushData default_eraser_brush() {
  BrushData b = default_brush();
  b.name = "Eraser";
  b.size = 40;
  b.opacity = 0.85f;
  return b;
}

}  // namespace tamsel::paint
