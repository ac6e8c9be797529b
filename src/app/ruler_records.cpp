#include "app/ruler_records.h"

#include "app/app_state.h"

namespace tamsel::app {

std::vector<format::RulerData> ruler_records_from_entries(
    const std::vector<std::pair<std::uint64_t, rulers::RulerEntry>>& entries) {
  std::vector<format::RulerData> out;
  out.reserve(entries.size());
  for (const auto& [id, e] : entries) {
    if (!e.present || e.kind == rulers::kRulerNone) continue;
    format::RulerData r;
    r.layer_id = id;
    r.kind = e.kind;
    r.point_a = {e.geometry[0], e.geometry[1]};
    r.point_b = {e.geometry[2], e.geometry[3]};
    r.enabled = e.all_layers;  // the record's second flag is the all-layers one
    r.visible = e.visible;
    out.push_back(r);
  }
  return out;
}

std::vector<std::pair<std::uint64_t, rulers::RulerEntry>> ruler_entries_from_records(
    const std::vector<format::RulerData>& records) {
  std::vector<std::pair<std::uint64_t, rulers::RulerEntry>> out;
  out.reserve(records.size());
  for (const format::RulerData& r : records) {
    if (r.kind == rulers::kRulerNone || r.kind > rulers::kRulerConcentric) continue;  // nothing to place
    rulers::RulerEntry e;
    e.geometry = {r.point_a[0], r.point_a[1], r.point_b[0], r.point_b[1]};
    e.kind = r.kind;
    e.present = true;
    e.visible = r.visible;
    e.all_layers = r.enabled;
    out.emplace_back(r.layer_id, e);
  }
  return out;
}

std::vector<format::GuideData> guide_records_from_guides(const std::vector<rulers::Guide>& guides) {
  std::vector<format::GuideData> out;
  out.reserve(guides.size());
  for (const rulers::Guide& g : guides) {
    out.push_back(format::GuideData{g.orientation == rulers::kGuideAlongY, g.position, false});
  }
  return out;
}

std::vector<rulers::Guide> guides_from_guide_records(const std::vector<format::GuideData>& records) {
  std::vector<rulers::Guide> out;
  for (const format::GuideData& g : records) {
    if (out.size() == rulers::kMaxGuides) break;  // the state never holds more
    out.push_back(rulers::Guide{g.position, g.vertical ? rulers::kGuideAlongY : rulers::kGuideAlongX, 1});
  }
  return out;
}

void fill_ruler_records(const AppState& app, std::vector<format::RulerData>& ruler_list,
                        std::vector<format::GuideData>& guide_list) {
  ruler_list = ruler_records_from_entries(collect_layer_rulers(app));
  guide_list = guide_records_from_guides(app.rulers.guides);
}

void install_ruler_records(AppState& app, const std::vector<format::RulerData>& ruler_list,
                           const std::vector<format::GuideData>& guide_list) {
  reset_rulers_for_document(app, ruler_entries_from_records(ruler_list), guides_from_guide_records(guide_list));
}

}  // namespace tamsel::app
