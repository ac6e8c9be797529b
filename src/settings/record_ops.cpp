#include "settings/record_ops.h"

#include <algorithm>

namespace tamsel::settings {

bool store_workspace_snapshot(Settings& settings, std::string_view name, WorkspaceSnapshot snapshot) {
  const std::string trimmed = trim_unicode_white_space(name);
  if (trimmed.empty()) return false;
  snapshot.name = trimmed;
  auto& list = settings.workspaces;
  auto it = std::find_if(list.begin(), list.end(), [&](const WorkspaceSnapshot& w) { return w.name == trimmed; });
  if (it != list.end()) {
    *it = std::move(snapshot);
  } else {
    list.push_back(std::move(snapshot));
  }
  return true;
}

bool rename_workspace_snapshot(Settings& settings, std::string_view old_name, std::string_view new_name) {
  const std::string trimmed = trim_unicode_white_space(new_name);
  if (trimmed.empty()) return false;
  auto& list = settings.workspaces;
  const bool taken = std::any_of(list.begin(), list.end(),
                                 [&](const WorkspaceSnapshot& w) { return w.name == trimmed && w.name != old_name; });
  if (taken) return false;
  auto it = std::find_if(list.begin(), list.end(), [&](const WorkspaceSnapshot& w) { return w.name == old_name; });
  if (it == list.end()) return false;
  it->name = trimmed;
  return true;
}

bool delete_workspace_snapshot(Settings& settings, std::string_view name) {
  auto& list = settings.workspaces;
  const auto before = list.size();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const WorkspaceSnapshot& w) { return w.name == name; }),
             list.end());
  return list.size() != before;
}

const WorkspaceSnapshot* find_workspace_snapshot(const Settings& settings, std::string_view name) {
  for (const WorkspaceSnapshot& w : settings.workspaces) {
    if (w.name == name) return &w;
  }
  return nullptr;
}

ToolGradient set_tool_gradient(Settings& settings, ToolGradient gradient) {
  normalize_gradient_stops(gradient.stops);
  settings.tool_gradient = gradient;
  return gradient;
}

void add_gradient_preset(Settings& settings, ToolGradient gradient) {
  normalize_gradient_stops(gradient.stops);
  settings.gradient_presets.push_back(std::move(gradient));
}

bool delete_gradient_preset(Settings& settings, std::size_t index) {
  if (index >= settings.gradient_presets.size()) return false;
  settings.gradient_presets.erase(settings.gradient_presets.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

void rename_brush_size_entry(Settings& settings, const std::string& old_name, const std::string& new_name) {
  auto it = settings.brush_sizes.find(old_name);
  if (it == settings.brush_sizes.end()) return;
  const float size = it->second;
  settings.brush_sizes.erase(it);
  settings.brush_sizes.insert_or_assign(new_name, size);
}

bool set_anim_export(Settings& settings, std::uint32_t step, std::uint32_t scale_pct, AnimationAudioMode audio,
                     AnimationScaleFilter filter) {
  const AnimationExportSettings next{std::clamp<std::uint32_t>(step, 1, 8), std::clamp<std::uint32_t>(scale_pct, 10, 400),
                                     filter, audio};
  if (settings.anim_export == next) return false;
  settings.anim_export = next;
  return true;
}

void record_command_recent(Settings& settings, const std::string& id) {
  auto& list = settings.command_recents;
  list.erase(std::remove(list.begin(), list.end(), id), list.end());
  list.insert(list.begin(), id);
  if (list.size() > 8) list.resize(8);
}

}  // namespace tamsel::settings
