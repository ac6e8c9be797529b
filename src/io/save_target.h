#pragma once
// What a save remembers about the document before it writes: once the save
// succeeds, the tab title, the document path and the recent lists change, and
// a failed save puts them back from this record.
//
// Any thread; the recent-list comparison asks the file system whether two
// listed paths are the same file.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "settings/settings.h"

namespace tamsel::io {

struct PreviousDocumentIdentity {
  std::string title;                                   // the live tab's title, "Untitled" without one
  std::optional<std::filesystem::path> document_path;  // the path before the save
  bool in_recent_files = false;                        // the destination was already in `recent_files`
  bool in_home_recent = false;                         // ... and among the home screen's entries
  friend bool operator==(const PreviousDocumentIdentity&, const PreviousDocumentIdentity&) = default;
};

// The record for a save to `destination`: the title of the tab at
// `active_tab` ("Untitled" when the index is past the list), a copy of the
// document path, and whether the destination is already listed in the
// settings' recent files and home recent entries (paths compared as the
// recent lists compare them, component by component).
PreviousDocumentIdentity save_target_record(const std::filesystem::path& destination,
                                            std::span<const std::string> tab_titles, std::size_t active_tab,
                                            const std::optional<std::filesystem::path>& document_path,
                                            const settings::Settings& settings);

}  // namespace tamsel::io
