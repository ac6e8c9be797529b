#pragma once
// The painting aids as the native document stores them: the layer rulers and
// the guide list of the application state turned into the stored records for
// a save, and the records of an opened document installed back.
//
// A stored ruler is a placed one: a layer without a placed ruler has no
// record, and every record reads back as placed. A guide has no stored
// visibility; guides are made visible and come back visible, unlocked.
//
// UI thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "app/ruler_state.h"
#include "document/format/doc_records.h"

namespace tamsel::app {

std::vector<format::RulerData> ruler_records_from_entries(
    const std::vector<std::pair<std::uint64_t, rulers::RulerEntry>>& entries);
std::vector<std::pair<std::uint64_t, rulers::RulerEntry>> ruler_entries_from_records(
    const std::vector<format::RulerData>& records);
std::vector<format::GuideData> guide_records_from_guides(const std::vector<rulers::Guide>& guides);
std::vector<rulers::Guide> guides_from_guide_records(const std::vector<format::GuideData>& records);

// The state's rulers and guides for the encoder's input.
void fill_ruler_records(const AppState& app, std::vector<format::RulerData>& ruler_list,
                        std::vector<format::GuideData>& guide_list);
// Installs an opened document's rulers and guides (after the document itself).
void install_ruler_records(AppState& app, const std::vector<format::RulerData>& ruler_list,
                           const std::vector<format::GuideData>& guide_list);

}  // namespace tamsel::app
