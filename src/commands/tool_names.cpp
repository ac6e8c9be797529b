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

// "tool_" keys of the raster tools 0 to 27 (Colorize has none of its own).
constexpr std::array<std::string_view, 28> kRasterToolKeys = {
    "tool_brush",       "tool_ink_pen",     "tool_raster_pencil", "tool_airbrush",      "tool_eraser",
    "tool_smudge",      "tool_blur",        "tool_clone",         "tool_heal",          "tool_select_rect",
    "tool_select_ellipse", "tool_lasso", "tool_select_polygon", "tool_transform", "tool_crop",
    "tool_magic_wand",  "tool_fill",        "tool_other",         "tool_eyedropper",    "tool_rectangle",
    "tool_ellipse",     "tool_line",        "tool_curve",         "tool_gradient",      "tool_layer_move",
    "tool_mesh",        "tool_liquefy",     "tool_text",
};

// Icon font code points, by id.
constexpr std::array<char16_t, kToolCount> kToolGlyphs = {
    0xE6F0, 0xE3AC, 0xE3B2, 0xE776, 0xE21E, 0xE23E, 0xE566, 0xEA48, 0xE0B2, 0xE69A, 0xE602,
    0xEDC6, 0xE6D0, 0xE626, 0xE1D4, 0xE6B6, 0xE392, 0xE6C8, 0xE568, 0xE3F0, 0xE18A, 0xE6D2,
    0xEA9A, 0xEB42, 0xE0A4, 0xE296, 0xE6DE, 0xE48A, 0xE1DC, 0xEB00, 0xE6B8, 0xE21C, 0xE0AA,
    0xE47C, 0xED6A, 0xEBE6, 0xE3AC, 0xE7C8, 0xE1DC, 0xE48A, 0xE568, 0xEDC6, 0xEB06, 0xE6F0,
    0xE45E, 0xE18A, 0xE6D2, 0xEC7E, 0xE46A, 0xE9FA, 0xEAE0, 0xE2E2, 0xEB42, 0xE3AE, 0xE636,
    0xE87E, 0xEC5E, 0xE21E, 0xEB00, 0xE626, 0xE036, 0xE0A2, 0xED6A, 0xE464, 0xE298, 0xE310,
};

// The glyphs as three-byte UTF-8 texts, made once.
const std::array<std::array<char, 3>, kToolCount>& tool_glyph_texts() {
  static const auto texts = [] {
    std::array<std::array<char, 3>, kToolCount> out{};
    for (std::size_t i = 0; i < kToolCount; ++i) {
      const char16_t cp = kToolGlyphs[i];
      out[i] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                static_cast<char>(0x80 | (cp & 0x3F))};
    }
    return out;
  }();
  return texts;
}

std::string tool_key_with_suffix(ToolId tool, std::string_view suffix) {
  std::string key = "tool.";
  key += tool_name(tool);
  key += suffix;
  return key;
}

}  // namespace

std::string_view raster_tool_key(ToolId tool) {
  return tool < kRasterToolKeys.size() ? kRasterToolKeys[tool] : std::string_view("tool_other");
}

std::string tool_label_key(ToolId tool) { return tool_key_with_suffix(tool, ".label"); }
std::string tool_tooltip_key(ToolId tool) { return tool_key_with_suffix(tool, ".tip"); }
std::string tool_shortcut_key(ToolId tool) { return tool_key_with_suffix(tool, ".shortcut"); }

bool tool_has_tooltip(ToolId tool) {
  switch (tool) {
    case 4: case 5: case 6: case 16: case 18: case 19: case 20: case 23: case 63:
      return false;
    default:
      return tool < kToolCount;
  }
}

bool tool_has_shortcut_caption(ToolId tool) { return tool <= 27 && tool != kToolColorize; }

std::string_view tool_label(ToolId tool, const i18n::Translator& tr) { return tr(tool_label_key(tool)); }

std::string_view tool_tooltip(ToolId tool, const i18n::Translator& tr) {
  return tool_has_tooltip(tool) ? tr(tool_tooltip_key(tool)) : tool_label(tool, tr);
}

std::string_view tool_shortcut_label(ToolId tool, const i18n::Translator& tr) {
  return tool_has_shortcut_caption(tool) ? tr(tool_shortcut_key(tool)) : tr("tool.tool");
}

std::string_view tool_icon_glyph(ToolId tool) {
  if (tool >= kToolCount) return {};
  const auto& text = tool_glyph_texts()[tool];
  return {text.data(), text.size()};
}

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
