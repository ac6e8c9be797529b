#pragma once
// Operations on single keys of the settings record that commands perform. Each
// changes the record in memory and says whether the caller should save. UI thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace tamsel::settings {

// ---- workspace snapshots (names compared byte for byte, user names trimmed) ----

// Replaces in place the first snapshot bearing the trimmed name, else appends;
// false (nothing changed) for an empty trimmed name.
bool store_workspace_snapshot(Settings& settings, std::string_view name, WorkspaceSnapshot snapshot);
// Gives the first snapshot named `old_name` the trimmed new name; false when the
// new name is empty, is borne by a snapshot not named `old_name`, or no snapshot
// is named `old_name`.
bool rename_workspace_snapshot(Settings& settings, std::string_view old_name, std::string_view new_name);
// Removes every snapshot named `name`; true when at least one went.
bool delete_workspace_snapshot(Settings& settings, std::string_view name);
// The first snapshot named `name`, or nullptr.
const WorkspaceSnapshot* find_workspace_snapshot(const Settings& settings, std::string_view name);

// ---- gradients ----

// Normalises the stops, stores a copy as `tool_gradient` and gives the result
// (the new active gradient).
ToolGradient set_tool_gradient(Settings& settings, ToolGradient gradient);
// Normalises the stops and appends the gradient to the presets.
void add_gradient_preset(Settings& settings, ToolGradient gradient);
// Removes the preset at `index`; false (nothing to save) when out of range.
bool delete_gradient_preset(Settings& settings, std::size_t index);

// ---- brushes, export, command palette ----

// Moves the `brush_sizes` entry of a renamed preset to its new name.
void rename_brush_size_entry(Settings& settings, const std::string& old_name, const std::string& new_name);

// Stores the animation export options (step 1..8 with 0 as 1, scale 10..400);
// false when the stored record already holds the same values.
bool set_anim_export(Settings& settings, std::uint32_t step, std::uint32_t scale_pct, AnimationAudioMode audio,
                     AnimationScaleFilter filter);

// Moves `id` to the front of `command_recents`, dropping its other
// occurrences; at most 8 ids stay.
void record_command_recent(Settings& settings, const std::string& id);

}  // namespace tamsel::settings
