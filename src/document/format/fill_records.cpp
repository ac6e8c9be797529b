#include "document/format/fill_records.h"

#include <memory>

#include <algorithm>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>

#include "document/fill_layer_settings.h"

namespace tamsel::format {

namespace dm = tamsel::document;

namespace {

ToolGradient fill_record_ramp(const dm::GradientRamp& ramp) {
  ToolGradient out;
  out.stops.reserve(ramp.stops.size());
  for (const dm::GradientStop& s : ramp.stops) {
    out.stops.push_back(ToolGradientStop{s.offset, {s.color.r, s.color.g, s.color.b}, s.color.a, s.use_main != 0});
  }
  out.shape.value = std::min<uint32_t>(ramp.shape, 4);
  out.reverse = ramp.reverse != 0;
  out.dither = ramp.dither != 0;
  return out;
}

dm::GradientRamp fill_model_ramp(const ToolGradient& in) {
  dm::GradientRamp ramp;
  ramp.stops.reserve(in.stops.size());
  for (const ToolGradientStop& s : in.stops) {
    ramp.stops.push_back(dm::GradientStop{s.pos, {s.color[0], s.color[1], s.color[2], s.alpha}, s.use_main ? uint8_t(1) : uint8_t(0)});
  }
  ramp.shape = static_cast<uint8_t>(std::min<uint32_t>(in.shape.value, 4));
  ramp.reverse = in.reverse ? 1 : 0;
  ramp.dither = in.dither ? 1 : 0;
  dm::normalize_gradient_stops(ramp);
  return ramp;
}

}  // namespace

FillLayerEntry fill_record_from_settings(uint64_t layer_id, const dm::FillLayerSettings& settings) {
  FillLayerEntry out;
  out.layer_id = layer_id;
  std::visit(
      [&](const auto& fill) {
        using T = std::decay_t<decltype(fill)>;
        if constexpr (std::is_same_v<T, dm::SolidFillSettings>) {
          out.fill = SolidFill{{fill.color.r, fill.color.g, fill.color.b, fill.color.a}};
        } else if constexpr (std::is_same_v<T, dm::GradientFillSettings>) {
          GradientFill g;
          g.start = {fill.start_x, fill.start_y};
          g.end = {fill.end_x, fill.end_y};
          g.ramp = fill_record_ramp(fill.stops);
          g.shape.value = std::min<uint32_t>(fill.shape, 4);
          g.dither = fill.dither != 0;
          out.fill = std::move(g);
        } else {
          PatternFillData p;
          p.id_1 = fill.name;
          p.id_2 = fill.id;
          p.width = fill.width;
          p.height = fill.height;
          p.pixels = fill.pixels;
          p.scale = fill.scale;
          p.offset_x = fill.offset_x;
          p.offset_y = fill.offset_y;
          out.fill = std::move(p);
        }
      },
      settings.kind);
  return out;
}

dm::FillLayerSettings fill_settings_from_record(FillKind&& record) {
  dm::FillLayerSettings out;
  std::visit(
      [&](auto& fill) {
        using T = std::decay_t<decltype(fill)>;
        if constexpr (std::is_same_v<T, SolidFill>) {
          out.kind = dm::SolidFillSettings{{fill.rgba[0], fill.rgba[1], fill.rgba[2], fill.rgba[3]}};
        } else if constexpr (std::is_same_v<T, GradientFill>) {
          dm::GradientFillSettings g;
          g.stops = fill_model_ramp(fill.ramp);
          g.start_x = fill.start[0], g.start_y = fill.start[1];
          g.end_x = fill.end[0], g.end_y = fill.end[1];
          g.shape = static_cast<uint8_t>(std::min<uint32_t>(fill.shape.value, 4));
          g.dither = fill.dither ? 1 : 0;
          out.kind = std::move(g);
        } else {
          dm::PatternFillSettings p;
          p.name = std::move(fill.id_1);
          p.id = std::move(fill.id_2);
          p.width = fill.width;
          p.height = fill.height;
          p.pixels = std::move(fill.pixels);
          // A stored placement out of range is brought back as a live edit would.
          dm::set_pattern_fill_placement(p, fill.scale, fill.offset_x, fill.offset_y);
          out.kind = std::move(p);
        }
      },
      record);
  return out;
}

void restore_fill_layers(std::vector<dm::Layer>& layers, dm::EditHistory& history, const LayerIdIndex& index,
                         std::vector<FillLayerEntry>&& records) {
  std::vector<FillLayerEntry> list = std::move(records);
  records.clear();
  std::unordered_set<uint64_t> done;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (!done.insert(it->layer_id).second) continue;
    dm::Layer* layer = find_layer_by_id(layers, history, index, it->layer_id);
    if (!layer) continue;
    layer->fill = std::make_unique<dm::FillLayerSettings>(fill_settings_from_record(std::move(it->fill)));
  }
}

}  // namespace tamsel::format
