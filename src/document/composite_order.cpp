#include "document/composite_order.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "document/adjustment_compile.h"

namespace tamsel::document {

namespace {

// Folder lookups by id; built once per walk.
struct FolderIndex {
  std::unordered_map<uint64_t, std::size_t> by_id;
  explicit FolderIndex(const Document& doc) {
    for (std::size_t i = 0; i < doc.folders.size(); ++i) by_id.emplace(doc.folders[i].id, i);
  }
  const Folder* find(const Document& doc, uint64_t id) const {
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : &doc.folders[it->second];
  }
};

std::vector<uint64_t> path_of(const Document& doc, const FolderIndex& fi, const Layer& layer) {
  std::vector<uint64_t> path;
  if (!layer.folder) return path;
  const uint64_t own = *layer.folder;
  const Folder* f = fi.find(doc, own);
  while (f && f->parent && path.size() < kMaxFolderDepth) {
    const uint64_t parent = *f->parent;
    if (parent == own || std::find(path.begin(), path.end(), parent) != path.end()) break;
    path.push_back(parent);
    f = fi.find(doc, parent);
  }
  std::reverse(path.begin(), path.end());
  path.push_back(own);
  return path;
}

bool needs_isolation(const Document& doc, const Folder& f) {
  if (f.opacity < 1.0f) return true;
  auto it = doc.folder_masks.find(f.id);
  return it != doc.folder_masks.end() && it->second.enabled;
}

uint32_t margin_from(double v) {
  const double c = std::ceil(v);
  if (!(c >= 0)) return 0;
  return c >= 4294967295.0 ? 4294967295u : uint32_t(c);
}

uint32_t live_filter_margin(const AdjustmentParams& p) {
  if (const auto* g = std::get_if<GaussianBlurParams>(&p.payload)) {
    if (!std::isfinite(g->radius) || g->radius < 0.5f) return 0;
    return margin_from(3.0 * double(g->radius));
  }
  if (const auto* m = std::get_if<MotionBlurParams>(&p.payload)) {
    if (m->distance < 2) return 0;
    return m->distance / 2 + 1;
  }
  if (const auto* s = std::get_if<SharpenParams>(&p.payload)) {
    if (!std::isfinite(s->amount) || !(s->amount > 0) || !std::isfinite(s->radius)) return 0;
    return margin_from(3.0 * std::max(double(s->radius), 0.5));
  }
  if (const auto* m = std::get_if<MedianParams>(&p.payload)) return m->radius;
  return 0;
}

}  // namespace

std::vector<uint64_t> layer_folder_path(const Document& doc, const Layer& layer) {
  return path_of(doc, FolderIndex(doc), layer);
}

std::vector<LayerTreeEntry> flatten_layer_tree(const Document& doc) {
  const FolderIndex fi(doc);
  const std::size_t n = doc.layers.size();
  std::vector<std::vector<uint64_t>> paths(n);
  // The lowest and highest layer index in each folder's tree, from the paths.
  std::unordered_map<uint64_t, std::pair<uint64_t, uint64_t>> range;
  for (std::size_t i = 0; i < n; ++i) {
    paths[i] = path_of(doc, fi, doc.layers[i]);
    for (uint64_t f : paths[i]) {
      auto [it, fresh] = range.try_emplace(f, i, i);
      if (!fresh) {
        it->second.first = std::min<uint64_t>(it->second.first, i);
        it->second.second = std::max<uint64_t>(it->second.second, i);
      }
    }
  }
  std::vector<LayerTreeEntry> rows;
  rows.reserve(n * 2);
  std::vector<uint64_t> open;
  for (std::size_t k = n; k-- > 0;) {
    const auto& path = paths[k];
    std::size_t t = 0;
    while (t < open.size() && t < path.size() && open[t] == path[t]) ++t;
    while (open.size() > t) {
      rows.push_back({TreeRowKind::folder_close, uint8_t(open.size() - 1), open.back(), 0, 0, 0});
      open.pop_back();
    }
    for (std::size_t j = t; j < path.size(); ++j) {
      const auto& r = range[path[j]];
      rows.push_back({TreeRowKind::folder_open, uint8_t(open.size()), path[j], r.first, r.second, 0});
      open.push_back(path[j]);
    }
    rows.push_back({TreeRowKind::layer, uint8_t(path.size()), k, 0, 0, 0});
  }
  while (!open.empty()) {
    rows.push_back({TreeRowKind::folder_close, uint8_t(open.size() - 1), open.back(), 0, 0, 0});
    open.pop_back();
  }
  return rows;
}

std::vector<CompositeOrderEntry> build_composite_order(const Document& doc) {
  const auto rows = flatten_layer_tree(doc);
  const FolderIndex fi(doc);
  std::vector<CompositeOrderEntry> out;
  out.reserve(rows.size());
  std::vector<bool> stack;  // pass_through flags of the open folders
  auto isolated_count = [&] { return uint64_t(std::count(stack.begin(), stack.end(), false)); };
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const LayerTreeEntry& row = *it;
    if (row.kind == TreeRowKind::layer) {
      CompositeOrderEntry e;
      e.kind = CompositeKind::layer;
      e.layer_index = row.id;
      out.push_back(e);
      continue;
    }
    auto idx = fi.by_id.find(row.id);
    if (idx == fi.by_id.end() || row.depth >= kMaxFolderDepth) continue;
    const Folder& f = doc.folders[idx->second];
    const bool pass = f.blend_mode == BlendMode::pass_through;
    const bool iso = pass && needs_isolation(doc, f);
    CompositeOrderEntry e;
    e.folder_id = f.id;
    e.folder_index = idx->second;
    e.pass_through = pass && !iso;
    e.pass_through_isolated = iso;
    if (row.kind == TreeRowKind::folder_close) {
      e.kind = CompositeKind::folder_begin;
      e.visible = f.visible;
      e.isolation_depth = isolated_count();
      stack.push_back(e.pass_through);
    } else {
      e.kind = CompositeKind::folder_end;
      if (!stack.empty()) stack.pop_back();
      e.isolation_depth = isolated_count();
    }
    out.push_back(e);
  }
  return out;
}

std::optional<LiveFilterHit> first_live_filter_layer(const std::vector<Layer>& layers,
                                                     const std::vector<CompositeOrderEntry>& order) {
  std::optional<uint64_t> skipping;
  uint64_t isolation = 0;
  for (std::size_t pos = 0; pos < order.size(); ++pos) {
    const CompositeOrderEntry& e = order[pos];
    switch (e.kind) {
      case CompositeKind::folder_begin:
        if (skipping) break;
        if (!e.visible)
          skipping = e.folder_id;
        else if (!e.pass_through)
          ++isolation;
        break;
      case CompositeKind::folder_end:
        if (skipping) {
          if (*skipping == e.folder_id) skipping.reset();
          break;
        }
        if (!e.pass_through && isolation > 0) --isolation;
        break;
      case CompositeKind::layer: {
        if (skipping || isolation != 0 || e.layer_index >= layers.size()) break;
        const Layer& l = layers[e.layer_index];
        if (!l.visible || !l.adjustment) break;
        const uint32_t margin = live_filter_margin(l.adjustment->params);
        if (margin == 0) break;
        return LiveFilterHit{pos, std::size_t(e.layer_index), margin, l.adjustment->params};
      }
    }
  }
  return std::nullopt;
}

}  // namespace tamsel::document
