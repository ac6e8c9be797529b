#pragma once
// Export Original: the file a placed-image layer keeps inside the document
// written back to disk, through a staging file (never over the destination
// in place), after the user has agreed to replace an existing file.
//
// UI thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tamsel::app {

struct AppState;

// A name from the document made safe to offer as a file name: path
// separators and control characters dropped, leading dots removed;
// "smart-object-original" when nothing is left.
std::string clean_offered_file_name(std::string_view name);

// The Save dialog's filter extension for an original's name: the lower-case
// text after its last dot (not a leading dot, not ".."); "dat" when there is
// none or it is not valid UTF-8.
std::string original_filter_extension(std::string_view name);

// Command 113: asks where to write the active layer's original. An existing
// file is only replaced once the user confirms (the replace prompt, kind 12);
// otherwise the file is written at once.
void export_original(AppState& app);

// Writes the original of the layer with that id to `path`; the outcome is a
// notice. `replace` is set once the user agreed to replace a file there;
// without it a file that appeared meanwhile is never replaced.
void write_original_file(AppState& app, const std::filesystem::path& path, std::uint64_t layer_id, bool replace);

}  // namespace tamsel::app
