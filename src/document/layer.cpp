#include "document/layer.h"

#include <array>

namespace tamsel::document {

namespace {
constexpr std::array<std::string_view, kBlendModeCount> kBlendNames = {
    "Normal",       "Multiply",      "Screen",       "Overlay",       "Darken",
    "Lighten",      "Color Dodge",   "Color Burn",   "Linear Dodge (Add)", "Linear Burn",
    "Hard Light",   "Soft Light",    "Difference",   "Exclusion",     "Hue",
    "Saturation",   "Color",         "Luminosity",   "Subtract",      "Divide",
    "Vivid Light",  "Linear Light",  "Pin Light",    "Hard Mix",      "Darker Color",
    "Lighter Color", "Pass Through", "Dissolve",     "Grain Merge",   "Grain Extract",
    "Hard Mix (Soft)",
};

template <class T>
std::unique_ptr<T> clone_box(const std::unique_ptr<T>& p) {
  return p ? std::make_unique<T>(*p) : nullptr;
}
}  // namespace

std::string_view blend_mode_name(BlendMode mode) {
  const auto code = uint8_t(mode);
  return code < kBlendModeCount ? kBlendNames[code] : kBlendNames[0];
}

uint32_t blend_mode_shader_index(BlendMode mode) {
  const auto code = static_cast<uint32_t>(mode);
  if (mode == BlendMode::pass_through) return 0;
  return code > static_cast<uint32_t>(BlendMode::pass_through) ? code - 1 : code;
}

std::optional<BlendMode> blend_mode_from_code(uint8_t code) {
  if (code >= kBlendModeCount) return std::nullopt;
  return BlendMode(code);
}

Layer Layer::clone() const {
  Layer l;
  l.id = id;
  l.name = name;
  l.folder = folder;
  l.pixels = pixels;
  l.mask = mask;
  l.painted_mask = painted_mask;
  l.vector_mask = vector_mask;
  l.text = text;
  l.vector_content = vector_content;
  l.vector_strokes = vector_strokes;
  l.clone_link = clone_link;
  l.effects = clone_box(effects);
  l.fill = clone_box(fill);
  if (adjustment)
    l.adjustment = std::make_unique<AdjustmentState>(
        AdjustmentState{adjustment->compiled, clone_adjustment_params(adjustment->params)});
  l.embedded_file = clone_box(embedded_file);
  l.retained_transform = retained_transform;
  l.colorize = clone_box(colorize);
  l.opacity = opacity;
  l.color_label = color_label;
  l.visible = visible;
  l.alpha_locked = alpha_locked;
  l.clipped = clipped;
  l.locked = locked;
  l.reference = reference;
  l.blend_mode = blend_mode;
  return l;
}

bool is_plain_pixel_layer(const Layer& l) {
  return !l.text && !l.vector_strokes && !l.vector_content && !l.fill && !l.adjustment && !l.clone_link &&
         !l.colorize;
}

Layer new_raster_layer(uint64_t id, std::string name, uint64_t slot_count, uint64_t columns) {
  Layer l;
  l.id = id;
  l.name = std::move(name);
  l.pixels.slots.assign(slot_count, nullptr);
  l.pixels.occupancy = new_tile_occupancy(slot_count, columns);
  return l;
}

Layer new_paper_layer(TileDevice& tiles, const LinearRgba& paper, uint64_t id, std::string name,
                      uint64_t slot_count, uint64_t columns) {
  Layer l = new_raster_layer(id, std::move(name), slot_count, columns);
  if (slot_count == 0) return l;
  // One tile shared by every slot: writes unshare it first.
  const TileRef tile = tiles.solid_color_tile(paper);
  for (auto& s : l.pixels.slots) s = tile;
  l.pixels.occupancy = summarize_tile_occupancy(l.pixels.slots, columns);
  return l;
}

}  // namespace tamsel::document
