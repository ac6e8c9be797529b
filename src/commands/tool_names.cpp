#include "commands/tool_names.h"

#include <algorithm>

namespace tamsel::commands {

namespace {

constexpr std::array<std::string_view, kToolCount> kToolNameTable = {
    "Brush",         "ink_pen",         "raster_pencil",   "airbrush",       "Eraser",
    "Smudge",        "Blur",            "Clone",           "Heal",           "SelectRect",
    "SelectEllipse", "Lasso",           "SelectPolygon",   "Transform",      "Crop",
    "MagicWand",     "Fill",            "Colorize",        "Eyedropper",     "Rectangle",
    "Ellipse",       "Line",            "Curve",           "Gradient",       "LayerMove",
    "Mesh",          "Liquefy",         "Text",            "Operate",        "LineEdit",
    "RulerLinear",   "RulerParallel",   "RulerRadial",     "RulerConcentric", "Symmetry",
    "Perspective",   "Pen",             "DirectSelect",    "GraphicSelect",  "GraphicType",
    "GraphicStylePicker", "GraphicLasso", "GraphicWidth",  "GraphicBrush",   "GraphicRectangle",
    "GraphicEllipse", "GraphicLine",    "GraphicPolygon",  "GraphicStar",    "GraphicSpiral",
    "Scissors",      "Join",            "GraphicGradient", "Pencil",         "Knife",
    "Pathfinder",    "ShapeBuilder",    "VectorEraser",    "Curvature",      "Artboard",
    "GraphicRotate", "GraphicScale",    "GraphicReflect",  "Panel",          "Pan",
    "Zoom",
};

}  // namespace

std::string_view tool_name(ToolId tool) { return tool < kToolCount ? kToolNameTable[tool] : std::string_view(); }

ToolId parse_tool_name(std::string_view name) {
  if (name == "Blur") return kToolSmudge;
  const auto* found = std::find(kToolNameTable.begin(), kToolNameTable.end(), name);
  return found == kToolNameTable.end() ? kToolBrush : static_cast<ToolId>(found - kToolNameTable.begin());
}

std::optional<ToolId> find_tool_name(std::string_view name) {
  const auto* found = std::find(kToolNameTable.begin(), kToolNameTable.end(), name);
  if (found == kToolNameTable.end()) return std::nullopt;
  return static_cast<ToolId>(found - kToolNameTable.begin());
}

settings::ToolLayout tool_layout_to_names(const ToolLayout& layout) {
  settings::ToolLayout names;
  names.reserve(layout.size());
  for (const auto& slot : layout) {
    auto& out = names.emplace_back();
    for (ToolId tool : slot) out.emplace_back(tool_name(tool));
  }
  return names;
}

ToolLayout default_raster_tool_layout() {
  return {{0},  {1},  {2},  {3},  {4},  {5},          {7, 8},
          {9, 10, 11, 12}, {15}, {18}, {16, 17},     {23}, {19, 20, 21, 22},
          {27}, {24}, {25, 26}, {14}, {30, 31, 32, 33, 34, 35}, {28, 29}, {64}};
}

ToolLayout default_vector_tool_layout() {
  return {{38, 41}, {37}, {44, 45, 47, 48, 49}, {46}, {36, 58}, {53, 43}, {57, 50, 54, 51},
          {56, 55}, {42}, {60, 61, 62},         {39}, {59},     {64},     {65},     {52, 40}};
}

std::vector<ToolId> default_raster_tool_order() {
  std::vector<ToolId> order;
  for (const auto& slot : default_raster_tool_layout()) order.insert(order.end(), slot.begin(), slot.end());
  return order;
}

}  // namespace tamsel::commands
