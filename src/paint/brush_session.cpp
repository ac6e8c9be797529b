#include "paint/brush_session.h"

namespace tamsel::paint {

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
