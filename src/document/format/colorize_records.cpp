#include "document/format/colorize_records.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

#include "document/colorize_hints.h"

namespace tamsel::format {

namespace dm = tamsel::document;

namespace {

bool stored_colorize_hint_unreadable(const ColorizeHint& h) {
  if (h.points.empty() || h.points.size() > dm::kMaxColorizeHintPoints) return true;
  if (!(h.width >= dm::kMinColorizeHintWidth && h.width <= dm::kMaxColorizeHintWidth)) return true;
  return std::any_of(h.points.begin(), h.points.end(),
                     [](const F2& p) { return !std::isfinite(p[0]) || !std::isfinite(p[1]); });
}

std::string colorize_rejected_text(uint64_t layer_id, const char* reason) {
  return "layer " + std::to_string(layer_id) + ": its Colorize hints could not be restored (" + reason +
         "); the layer keeps its pixels";
}

}  // namespace

ColorizeLayerData colorize_record_from_settings(uint64_t layer_id, const dm::ColorizeSettings& settings) {
  ColorizeLayerData rec;
  rec.output_layer_id = layer_id;
  rec.source_layer_id = settings.source_layer_id;
  rec.hints.reserve(settings.hints.size());
  for (const dm::ColorizeHint& h : settings.hints) rec.hints.push_back(ColorizeHint{h.color, h.width, h.points});
  rec.setting = settings.walls;
  rec.leak = settings.drop_leaks;
  rec.optional_setting = settings.open_level;
  return rec;
}

void validate_colorize_layers(std::vector<dm::Layer>& layers, dm::EditHistory& history, const LayerIdIndex& index,
                              std::vector<ColorizeLayerData>&& records, uint32_t canvas_width,
                              uint32_t canvas_height, std::vector<std::string>& warnings) {
  if (records.empty()) return;
  std::unordered_map<uint64_t, uint64_t> outputs;
  for (const ColorizeLayerData& r : records) ++outputs[r.output_layer_id];

  for (ColorizeLayerData& r : records) {
    const auto reject = [&](const char* reason) { warnings.push_back(colorize_rejected_text(r.output_layer_id, reason)); };
    if (outputs[r.output_layer_id] > 1) {
      reject("duplicate row");
      continue;
    }
    if (r.output_layer_id == r.source_layer_id) {
      reject("an output cannot solve over itself");
      continue;
    }
    if (const auto it = index.find(r.source_layer_id); it == index.end() || it->second != 1) continue;
    if (r.hints.size() > dm::kMaxColorizeHints ||
        (r.leak && !(std::isfinite(*r.leak) && *r.leak >= 0.0f && *r.leak <= 1.0f))) {
      reject("too many hints, or an unusable leak setting");
      continue;
    }
    const auto unreadable =
        static_cast<uint64_t>(std::count_if(r.hints.begin(), r.hints.end(), stored_colorize_hint_unreadable));
    std::vector<dm::ColorizeHint> hints;
    hints.reserve(r.hints.size());
    for (ColorizeHint& h : r.hints) hints.push_back(dm::ColorizeHint{std::move(h.points), h.color, h.width});
    r.hints = {};
    hints = dm::clip_colorize_hints_to_canvas(std::move(hints), canvas_width, canvas_height);

    dm::Layer* output = find_layer_by_id(layers, history, index, r.output_layer_id);
    if (!output) {
      reject("output layer id is missing or ambiguous");
      continue;
    }
    if (!dm::is_plain_pixel_layer(*output)) {
      reject("not a plain raster layer");
      continue;
    }
    auto settings = std::make_unique<dm::ColorizeSettings>();
    settings->hints = std::move(hints);
    settings->source_layer_id = r.source_layer_id;
    settings->drop_leaks = r.leak;
    settings->walls = r.setting;
    settings->wall_level = kStoredColorizeWallLevel;
    settings->open_level = r.optional_setting.value_or(kDefaultColorizeOpenLevel);
    output->colorize = std::move(settings);
    if (unreadable > 0) {
      warnings.push_back("layer " + std::to_string(r.output_layer_id) + ": " + std::to_string(unreadable) +
                         " of its Colorize hints could not be read and were dropped");
    }
  }
  records = {};
}

}  // namespace tamsel::format
