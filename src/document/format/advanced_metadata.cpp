#include "document/format/advanced_metadata.h"

#include <cmath>
#include <unordered_set>

#include "common/utf.h"

namespace tamsel::format {

namespace {

Error deliverables_error(std::string_view message) { return make_error(ErrorCode::invalid, std::string(message)); }

bool is_blank_name(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    char32_t cp = 0;
    at += decode_utf8_at(name, at, cp);
    if (!is_unicode_white_space(cp)) return false;
  }
  return true;
}

// The encoded size of an export set's scope: the variant tag and its payload.
uint64_t scope_size(const ExportSetScope& scope) {
  if (const auto* ids = std::get_if<std::vector<uint64_t>>(&scope)) return 12 + 8 * uint64_t{ids->size()};
  if (std::holds_alternative<uint64_t>(scope)) return 12;
  return 4;
}

}  // namespace

void measure_advanced_parameters_size(const AdvancedParameters& parameters, uint64_t& total) {
  total += encoded_size(parameters);
}

uint64_t advanced_metadata_encoded_size(const AdvancedData& data) {
  const Deliverables& d = data.deliverables;
  uint64_t size = 8;
  for (const Artboard& a : d.artboards) size += 32 + uint64_t{a.name.size()};
  size += 8;
  for (const ExportSet& s : d.sets) size += 16 + uint64_t{s.name.size()} + scope_size(s.scope) + 8;
  size += d.active ? 9 : 1;
  size += 8 + 1;  // next id, outline flag
  size += 8;
  for (const auto& [id, parameters] : data.objects) {
    size += 8;
    measure_advanced_parameters_size(parameters, size);
  }
  return size;
}

Status check_advanced_metadata_size(const AdvancedData& data) {
  if (data.objects.size() > kMaxAdvancedObjects ||
      advanced_metadata_encoded_size(data) > kMaxAdvancedMetadataBytes) {
    return make_error(ErrorCode::limit, std::string(kAdvancedMetadataTooLarge));
  }
  return validate_artboards_and_export_sets(data.deliverables, kUnboundedCanvasSide, kUnboundedCanvasSide);
}

Status validate_artboards_and_export_sets(const Deliverables& d, uint32_t canvas_width, uint32_t canvas_height) {
  if (d.artboards.size() > kMaxArtboards || d.sets.size() > kMaxExportSets)
    return deliverables_error("A document supports at most 256 artboards and 256 export sets.");

  std::unordered_set<uint64_t> seen;
  seen.reserve(d.artboards.size() + d.sets.size());
  auto identity_ok = [&](uint64_t id, const std::string& name) {
    return id != 0 && id < d.next_id && seen.insert(id).second && !is_blank_name(name) &&
           name.size() <= kMaxDeliverableNameBytes;
  };
  for (const Artboard& a : d.artboards)
    if (!identity_ok(a.id, a.name)) return deliverables_error("Invalid artboard or export-set identity/name.");
  for (const ExportSet& s : d.sets)
    if (!identity_ok(s.id, s.name)) return deliverables_error("Invalid artboard or export-set identity/name.");

  const auto width = static_cast<float>(canvas_width), height = static_cast<float>(canvas_height);
  for (const Artboard& a : d.artboards) {
    const auto [x0, y0, x1, y1] = a.rect;
    const bool finite = std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
    if (!finite || x0 < 0 || y0 < 0 || x1 > width || y1 > height || x1 - x0 < 1 || y1 - y0 < 1) {
      return deliverables_error(
          "Artboards must have positive dimensions and fit inside the document canvas. For more space, enlarge the "
          "canvas with Canvas Size in the command palette.");
    }
  }

  if (d.active) {
    bool found = false;
    for (const Artboard& a : d.artboards) found = found || a.id == *d.active;
    if (!found) return deliverables_error("The active artboard no longer exists.");
  }

  for (const ExportSet& s : d.sets) {
    if (!std::isfinite(s.scale) || s.scale < 0.1f || s.scale > 8.0f)
      return deliverables_error("Export scale must be between 0.1 and 8.");
    if (const auto* ids = std::get_if<std::vector<uint64_t>>(&s.scope)) {
      bool ok = !ids->empty() && ids->size() <= kMaxExportSetObjects;
      std::unordered_set<uint64_t> distinct;
      if (ok) distinct.reserve(ids->size());
      for (std::size_t i = 0; ok && i < ids->size(); ++i) ok = (*ids)[i] != 0 && distinct.insert((*ids)[i]).second;
      if (!ok) return deliverables_error("An object export set needs 1 to 4096 unique object IDs.");
    }
  }
  return ok_status();
}

}  // namespace tamsel::format
