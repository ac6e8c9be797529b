#include "document/format/adjustment_records.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "document/adjustment_compile.h"
#include "document/color_lookup.h"

namespace tamsel::format {

namespace dm = tamsel::document;

namespace {

uint8_t flag_byte(bool b) { return b ? 1 : 0; }
uint8_t two_way(uint8_t v) { return v != 0 ? 1 : 0; }

CurveChannel curve_record(const dm::CurveChannel& c) {
  CurveChannel out;
  for (size_t i = 0; i < dm::kCurvePointSlots; ++i) out.points[i] = {c.points[i].x, c.points[i].y};
  out.count = c.count;
  return out;
}

dm::CurveChannel curve_params(const CurveChannel& c) {
  dm::CurveChannel out;
  for (size_t i = 0; i < dm::kCurvePointSlots; ++i) {
    out.points[i] = {c.points[i][0], c.points[i][1]};
  }
  out.count = c.count;
  return out;
}

// Every layer, live or kept by a layer-removed entry of undo then redo.
template <class Fn>
void for_each_layer(std::vector<dm::Layer>& layers, dm::EditHistory& history, Fn&& fn) {
  for (auto& l : layers) fn(l);
  for (auto* stack : {&history.undo, &history.redo}) {
    for (auto& e : *stack) {
      if (auto* r = e.template as<dm::entry::LayerRemoved>()) fn(r->layer);
    }
  }
}

// find_layer_by_id through one map: an id borne by exactly one layer finds it.
class LayerLookup {
 public:
  LayerLookup(std::vector<dm::Layer>& layers, dm::EditHistory& history, const LayerIdIndex& index)
      : index_(index) {
    for_each_layer(layers, history, [&](dm::Layer& l) { at_.try_emplace(l.id, &l); });
  }
  dm::Layer* find(uint64_t id) const {
    auto it = index_.find(id);
    if (it == index_.end() || it->second != 1) return nullptr;
    auto at = at_.find(id);
    return at == at_.end() ? nullptr : at->second;
  }

 private:
  const LayerIdIndex& index_;
  std::unordered_map<uint64_t, dm::Layer*> at_;
};

}  // namespace

AdjustmentParams adjustment_record_from_params(const dm::AdjustmentParams& params) {
  AdjustmentParams w;
  const auto& v = params.payload;
  switch (params.kind()) {
    case dm::AdjustmentKind::Levels: {
      const auto& p = std::get<0>(v);
      w.emplace<0>(AdjLevels{{p.input_black, p.input_white, p.gamma, p.output_black,
                              p.output_white}});
      break;
    }
    case dm::AdjustmentKind::Curves: {
      AdjCurves c;
      for (size_t i = 0; i < 4; ++i) c.channels[i] = curve_record(std::get<1>(v).channels[i]);
      w.emplace<1>(c);
      break;
    }
    case dm::AdjustmentKind::BrightnessContrast: {
      const auto& p = std::get<2>(v);
      w.emplace<2>(AdjTwoF32{p.brightness, p.contrast});
      break;
    }
    case dm::AdjustmentKind::ColorBalance: {
      const auto& p = std::get<3>(v);
      w.emplace<3>(AdjColorBalance{{p.shadows, p.midtones, p.highlights},
                                   p.preserve_luminosity != 0});
      break;
    }
    case dm::AdjustmentKind::Posterize: w.emplace<4>(AdjOneU32{std::get<4>(v).levels}); break;
    case dm::AdjustmentKind::GradientMap: {
      const auto& p = std::get<5>(v);
      AdjGradientMap g;
      for (size_t i = 0; i < dm::kGradientMapSlots; ++i) {
        const auto& s = p.slots[i];
        g.stops[i] = GradientMapStop{s.position, {s.color.r, s.color.g, s.color.b}};
      }
      g.stop_count = p.count;
      g.reverse = p.reverse != 0;
      g.extra = p.selected;
      w.emplace<5>(g);
      break;
    }
    case dm::AdjustmentKind::Invert: w.emplace<6>(); break;
    case dm::AdjustmentKind::Threshold: w.emplace<7>(AdjOneF32{std::get<7>(v).level}); break;
    case dm::AdjustmentKind::HueSaturation: {
      const auto& p = std::get<8>(v);
      w.emplace<8>(AdjThreeF32{{p.hue, p.saturation, p.lightness}});
      break;
    }
    case dm::AdjustmentKind::Exposure: {
      const auto& p = std::get<9>(v);
      w.emplace<9>(AdjThreeF32{{p.exposure, p.offset, p.gamma}});
      break;
    }
    case dm::AdjustmentKind::BlackWhite: {
      const auto& p = std::get<10>(v);
      w.emplace<10>(AdjBlackWhite{{p.reds, p.yellows, p.greens, p.cyans, p.blues, p.magentas},
                                  p.use_tint != 0,
                                  p.tint});
      break;
    }
    case dm::AdjustmentKind::Vibrance: {
      const auto& p = std::get<11>(v);
      w.emplace<11>(AdjTwoI32{p.vibrance, p.saturation});
      break;
    }
    case dm::AdjustmentKind::ColorLookup: {
      const auto& p = std::get<12>(v);
      ColorLookupWire c;
      c.name.value = p.name;
      c.file_name.value = p.file_name;
      c.cube.value = p.cube;
      if (p.profile) c.profile = Capped<ColorLookupData>{*p.profile};
      c.dither = p.dither != 0;
      c.data_order.value = two_way(p.data_order_bgr);
      c.table_order.value = two_way(p.table_order_bgr);
      w.emplace<12>(std::move(c));
      break;
    }
    case dm::AdjustmentKind::ModernBrightnessContrast: {
      const auto& p = std::get<13>(v);
      w.emplace<13>(AdjBrightnessContrast{p.brightness, p.contrast, false});
      break;
    }
    case dm::AdjustmentKind::PhotoFilter: {
      const auto& p = std::get<14>(v);
      // L*a*b* hundredths are signed; the record carries their 16-bit patterns.
      w.emplace<14>(AdjPhotoFilter{{static_cast<uint16_t>(p.lab_l), static_cast<uint16_t>(p.lab_a),
                                    static_cast<uint16_t>(p.lab_b)},
                                   p.density,
                                   p.preserve_luminosity != 0});
      break;
    }
    case dm::AdjustmentKind::SelectiveColor: {
      const auto& p = std::get<15>(v);
      AdjSelectiveColor s;
      s.method.value = two_way(p.method);
      for (size_t i = 0; i < 9; ++i) {
        const auto& r = p.ranges[i];
        s.entries[i] = {r.cyan, r.magenta, r.yellow, r.black};
      }
      w.emplace<15>(s);
      break;
    }
    case dm::AdjustmentKind::ChannelMixer: {
      const auto& p = std::get<16>(v);
      AdjChannelMixer m;
      m.monochrome = p.monochrome != 0;
      for (size_t i = 0; i < 4; ++i) {
        const auto& r = p.rows[i];
        m.rows[i] = {r.red, r.green, r.blue, r.black, r.constant};
      }
      w.emplace<16>(m);
      break;
    }
    case dm::AdjustmentKind::GaussianBlur: w.emplace<17>(AdjOneF32{std::get<17>(v).radius}); break;
    case dm::AdjustmentKind::MotionBlur: {
      const auto& p = std::get<18>(v);
      w.emplace<18>(AdjF32I32{p.angle, static_cast<int32_t>(p.distance)});
      break;
    }
    case dm::AdjustmentKind::Sharpen: {
      const auto& p = std::get<19>(v);
      w.emplace<19>(AdjKind19{p.amount, p.radius, p.luminance_only != 0, p.threshold});
      break;
    }
    case dm::AdjustmentKind::Median: w.emplace<20>(AdjOneU32{std::get<20>(v).radius}); break;
  }
  return w;
}

Result<dm::AdjustmentParams> adjustment_params_from_record(AdjustmentParams&& record) {
  dm::AdjustmentParams out;
  auto& v = record;
  auto& m = out.payload;
  switch (record.index()) {
    case 0: {
      const auto& a = std::get<0>(v).v;
      m.emplace<0>(dm::LevelsParams{a[0], a[1], a[2], a[3], a[4]});
      break;
    }
    case 1: {
      dm::CurvesParams c;
      for (size_t i = 0; i < 4; ++i) c.channels[i] = curve_params(std::get<1>(v).channels[i]);
      m.emplace<1>(c);
      break;
    }
    case 2: m.emplace<2>(dm::BrightnessContrastParams{std::get<2>(v).a, std::get<2>(v).b}); break;
    case 3: {
      const auto& a = std::get<3>(v);
      m.emplace<3>(dm::ColorBalanceParams{a.ranges[0], a.ranges[1], a.ranges[2],
                                          flag_byte(a.preserve_luminosity)});
      break;
    }
    case 4: m.emplace<4>(dm::PosterizeParams{std::get<4>(v).v}); break;
    case 5: {
      const auto& a = std::get<5>(v);
      dm::GradientMapStops g;
      for (size_t i = 0; i < dm::kGradientMapSlots; ++i) {
        const auto& s = a.stops[i];
        g.slots[i] = dm::GradientMapSlot{s.pos, {s.color[0], s.color[1], s.color[2]}};
      }
      g.count = a.stop_count;
      g.selected = a.extra;
      g.reverse = flag_byte(a.reverse);
      m.emplace<5>(g);
      break;
    }
    case 6: m.emplace<6>(); break;
    case 7: m.emplace<7>(dm::ThresholdParams{std::get<7>(v).v}); break;
    case 8: {
      const auto& a = std::get<8>(v).v;
      m.emplace<8>(dm::HueSaturationParams{a[0], a[1], a[2]});
      break;
    }
    case 9: {
      const auto& a = std::get<9>(v).v;
      m.emplace<9>(dm::ExposureParams{a[0], a[1], a[2]});
      break;
    }
    case 10: {
      const auto& a = std::get<10>(v);
      dm::BlackWhiteParams b;
      b.tint = a.tint_color;
      b.reds = a.weights[0];
      b.yellows = a.weights[1];
      b.greens = a.weights[2];
      b.cyans = a.weights[3];
      b.blues = a.weights[4];
      b.magentas = a.weights[5];
      b.use_tint = flag_byte(a.use_tint);
      m.emplace<10>(b);
      break;
    }
    case 11: m.emplace<11>(dm::VibranceParams{std::get<11>(v).a, std::get<11>(v).b}); break;
    case 12: {
      auto& a = std::get<12>(v);
      std::optional<std::vector<uint8_t>> profile;
      if (a.profile) profile = std::move(a.profile->value);
      auto lut = dm::build_color_lookup_adjustment(
          std::move(a.name.value), std::move(a.file_name.value), std::move(a.cube.value),
          std::move(profile), flag_byte(a.dither), static_cast<uint8_t>(a.data_order.value),
          static_cast<uint8_t>(a.table_order.value));
      if (!lut) return lut.error();
      m.emplace<12>(std::move(*lut));
      break;
    }
    case 13: {
      const auto& a = std::get<13>(v);
      m.emplace<13>(dm::ModernBrightnessContrastParams{a.brightness, a.contrast});
      break;
    }
    case 14: {
      const auto& a = std::get<14>(v);
      dm::PhotoFilterParams p;
      p.density = a.density;
      p.lab_l = static_cast<int16_t>(a.color[0]);
      p.lab_a = static_cast<int16_t>(a.color[1]);
      p.lab_b = static_cast<int16_t>(a.color[2]);
      p.preserve_luminosity = flag_byte(a.preserve_luminosity);
      m.emplace<14>(p);
      break;
    }
    case 15: {
      const auto& a = std::get<15>(v);
      dm::SelectiveColorParams s;
      for (size_t i = 0; i < 9; ++i) {
        const auto& e = a.entries[i];
        s.ranges[i] = dm::SelectiveColorRange{e[0], e[1], e[2], e[3]};
      }
      s.method = static_cast<uint8_t>(a.method.value);
      m.emplace<15>(s);
      break;
    }
    case 16: {
      const auto& a = std::get<16>(v);
      dm::ChannelMixerParams c;
      for (size_t i = 0; i < 4; ++i) {
        const auto& r = a.rows[i];
        c.rows[i] = dm::ChannelMixerRow{r[0], r[1], r[2], r[3], r[4]};
      }
      c.monochrome = flag_byte(a.monochrome);
      m.emplace<16>(c);
      break;
    }
    case 17: m.emplace<17>(dm::GaussianBlurParams{std::get<17>(v).v}); break;
    case 18: {
      const auto& a = std::get<18>(v);
      m.emplace<18>(dm::MotionBlurParams{a.a, static_cast<uint32_t>(a.b)});
      break;
    }
    case 19: {
      const auto& a = std::get<19>(v);
      m.emplace<19>(dm::SharpenParams{a.a, a.b, a.mode, flag_byte(a.flag)});
      break;
    }
    default: m.emplace<20>(dm::MedianParams{std::get<20>(v).v}); break;
  }
  return out;
}

Status check_adjustment_readable(const dm::AdjustmentParams& params) {
  const auto* p = std::get_if<dm::ColorLookupParams>(&params.payload);
  if (!p) return ok_status();
  // The reader's own check, on a copy so the document keeps its value.
  auto built = dm::build_color_lookup_adjustment(p->name, p->file_name, p->cube, p->profile,
                                                 p->dither, two_way(p->data_order_bgr),
                                                 two_way(p->table_order_bgr));
  if (!built) return built.error();
  return ok_status();
}

Status restore_adjustment_layers(std::vector<dm::Layer>& layers, dm::EditHistory& history,
                                 const LayerIdIndex& index,
                                 std::vector<AdjustmentLayerEntry>&& records) {
  if (records.empty()) return ok_status();
  std::vector<std::pair<uint64_t, dm::AdjustmentParams>> converted;
  converted.reserve(records.size());
  for (auto& r : records) {
    auto params = adjustment_params_from_record(std::move(r.params));
    if (!params) return params.error();
    converted.emplace_back(r.layer_id, std::move(*params));
  }
  records.clear();

  // The last record of a layer wins, so only that one is compiled.
  const LayerLookup lookup(layers, history, index);
  std::unordered_set<uint64_t> done;
  for (auto it = converted.rbegin(); it != converted.rend(); ++it) {
    if (!done.insert(it->first).second) continue;
    dm::Layer* layer = lookup.find(it->first);
    if (!layer) continue;
    dm::sanitize_adjustment_params(it->second);
    auto state = std::make_unique<dm::AdjustmentState>();
    state->compiled = dm::compile_adjustment(it->second);
    state->params = std::move(it->second);
    layer->adjustment = std::move(state);
  }
  return ok_status();
}

CloneLayerLinkData clone_link_record(uint64_t layer_id, const dm::CloneSource& link) {
  return CloneLayerLinkData{layer_id, link.source_id, static_cast<uint32_t>(link.dx),
                            static_cast<uint32_t>(link.dy)};
}

void validate_clone_links(std::vector<dm::Layer>& layers, dm::EditHistory& history,
                          const LayerIdIndex& index, std::vector<CloneLayerLinkData>&& links) {
  if (links.empty()) return;
  const std::vector<CloneLayerLinkData> list = std::move(links);
  links.clear();

  std::unordered_map<uint64_t, uint64_t> clone_count;
  std::unordered_set<uint64_t> sources;
  for (const auto& l : list) {
    ++clone_count[l.layer_id];
    sources.insert(l.source_id);
  }
  std::unordered_set<uint64_t> generated;
  for_each_layer(layers, history, [&](const dm::Layer& l) {
    if (l.effects) generated.insert(l.effects->outputs.begin(),
                                    l.effects->outputs.end());
  });
  const LayerLookup lookup(layers, history, index);
  auto borne_once = [&](uint64_t id) {
    auto it = index.find(id);
    return it != index.end() && it->second == 1;
  };

  // Links are set only after every one is checked, so a link accepted early
  // cannot make a later clone or source look non-plain.
  std::vector<std::pair<dm::Layer*, dm::CloneSource>> accepted;
  for (const auto& l : list) {
    const auto dx = static_cast<int32_t>(l.extra_0);
    const auto dy = static_cast<int32_t>(l.extra_1);
    if (clone_count.at(l.layer_id) != 1 || l.layer_id == l.source_id) continue;
    if (sources.contains(l.layer_id) || clone_count.contains(l.source_id)) continue;
    if (!borne_once(l.layer_id) || !borne_once(l.source_id)) continue;
    if (dx < -kMaxCloneOffset || dx > kMaxCloneOffset || dy < -kMaxCloneOffset ||
        dy > kMaxCloneOffset) {
      continue;
    }
    if (generated.contains(l.layer_id)) continue;
    dm::Layer* clone = lookup.find(l.layer_id);
    if (!clone || !dm::is_plain_pixel_layer(*clone) || clone->effects) continue;
    const dm::Layer* source = lookup.find(l.source_id);
    if (!source || !dm::is_plain_pixel_layer(*source)) continue;
    accepted.emplace_back(clone, dm::CloneSource{l.source_id, dx, dy});
  }
  for (auto& [clone, link] : accepted) clone->clone_link = link;
}

}  // namespace tamsel::format
