#include "commands/tool_strips.h"

#include <algorithm>
#include <array>

namespace tamsel::commands {

namespace {

bool strip_slot_holds(const std::vector<ToolId>& slot, ToolId tool) {
  return std::find(slot.begin(), slot.end(), tool) != slot.end();
}

// Keeps the ruler tools together: unless exactly one slot holds ruler tools
// and nothing else, they are pulled out of every slot and put back as one slot
// in the fixed order where the first of them stood.
void gather_ruler_slot(ToolLayout& layout) {
  std::optional<std::size_t> first;
  std::size_t ruler_slots = 0;
  bool only_rulers = true;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const auto& slot = layout[i];
    if (std::none_of(slot.begin(), slot.end(), is_ruler_tool)) continue;
    if (!first) first = i;
    ++ruler_slots;
    only_rulers = only_rulers && std::all_of(slot.begin(), slot.end(), is_ruler_tool);
  }
  if (!first || (ruler_slots == 1 && only_rulers)) return;
  for (auto& slot : layout) std::erase_if(slot, is_ruler_tool);
  std::erase_if(layout, [](const std::vector<ToolId>& slot) { return slot.empty(); });
  std::vector<ToolId> rulers;
  for (ToolId t = kFirstRulerTool; t <= kLastRulerTool; ++t) rulers.push_back(t);
  const std::size_t at = std::min(*first, layout.size());
  layout.insert(layout.begin() + static_cast<std::ptrdiff_t>(at), std::move(rulers));
}

}  // namespace

ToolLayout clean_saved_tool_layout(const settings::ToolLayout& saved, const ToolLayout& defaults) {
  std::array<bool, 256> valid{};
  for (const auto& slot : defaults)
    for (ToolId t : slot) valid[t] = true;
  std::array<bool, 256> seen{};
  ToolLayout result;
  for (const auto& names : saved) {
    std::vector<ToolId> slot;
    for (const auto& name : names) {
      const auto tool = find_tool_name(name);
      if (!tool || !valid[*tool] || seen[*tool]) continue;
      seen[*tool] = true;
      slot.push_back(*tool);
    }
    if (!slot.empty()) result.push_back(std::move(slot));
  }
  for (const auto& default_slot : defaults) {
    std::vector<ToolId> missing;
    for (ToolId t : default_slot) {
      if (seen[t]) continue;
      seen[t] = true;
      missing.push_back(t);
    }
    if (!missing.empty()) result.push_back(std::move(missing));
  }
  return result;
}

void restore_raster_tool_layout(ToolStrips& strips, const settings::ToolLayout& saved) {
  const ToolLayout defaults = default_raster_tool_layout();
  ToolLayout result = clean_saved_tool_layout(saved, defaults);
  if (result.empty()) result = defaults;
  gather_ruler_slot(result);
  strips.raster = std::move(result);
}

void restore_vector_tool_layout(ToolStrips& strips, const settings::ToolLayout& saved) {
  strips.vector = clean_saved_tool_layout(saved, default_vector_tool_layout());
}

void reset_tool_strip_layout(ToolStrips& strips, bool vector_mode) {
  if (vector_mode) {
    strips.vector = default_vector_tool_layout();
  } else {
    strips.raster = default_raster_tool_layout();
  }
}

bool move_raster_tool_to_own_slot(ToolStrips& strips, ToolId tool, std::uint64_t target) {
  ToolLayout& layout = strips.raster;
  const auto found = std::find_if(layout.begin(), layout.end(),
                                  [tool](const std::vector<ToolId>& slot) { return strip_slot_holds(slot, tool); });
  if (found == layout.end()) return false;
  const auto j = static_cast<std::uint64_t>(found - layout.begin());
  if (found->size() == 1) {
    if (target == j || target == j + 1) return false;
    std::vector<ToolId> slot = std::move(*found);
    layout.erase(found);
    if (j < target) --target;
    const auto at = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(target, layout.size()));
    layout.insert(layout.begin() + at, std::move(slot));
    return true;
  }
  std::erase(*found, tool);
  const auto at = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(target, layout.size()));
  layout.insert(layout.begin() + at, std::vector<ToolId>{tool});
  return true;
}

bool regroup_raster_tool(ToolStrips& strips, ToolId tool) {
  ToolLayout& layout = strips.raster;
  const auto lone = std::find_if(layout.begin(), layout.end(), [tool](const std::vector<ToolId>& slot) {
    return slot.size() == 1 && slot.front() == tool;
  });
  if (lone == layout.end()) return false;
  const ToolLayout defaults = default_raster_tool_layout();
  const auto group = std::find_if(defaults.begin(), defaults.end(),
                                  [tool](const std::vector<ToolId>& slot) { return strip_slot_holds(slot, tool); });
  if (group == defaults.end()) return false;
  const auto in_group = [&](ToolId t) { return t != tool && strip_slot_holds(*group, t); };
  const auto home = std::find_if(layout.begin(), layout.end(), [&](const std::vector<ToolId>& slot) {
    return std::any_of(slot.begin(), slot.end(), in_group);
  });
  if (home == layout.end()) return false;
  auto i = static_cast<std::size_t>(lone - layout.begin());
  auto o = static_cast<std::size_t>(home - layout.begin());
  layout.erase(lone);
  if (i < o) --o;
  const auto position_in_group = [&](ToolId t) {
    return static_cast<std::size_t>(std::find(group->begin(), group->end(), t) - group->begin());
  };
  const std::size_t p = position_in_group(tool);
  std::vector<ToolId>& slot = layout[o];
  std::size_t n = 0;
  while (n < slot.size() && position_in_group(slot[n]) < group->size() && position_in_group(slot[n]) <= p) ++n;
  slot.insert(slot.begin() + static_cast<std::ptrdiff_t>(n), tool);
  return true;
}

}  // namespace tamsel::commands
