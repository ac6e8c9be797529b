#pragma once
// The recent documents and Books of the settings record. These change the
// record in memory only; the caller saves the settings afterwards. UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace tamsel::settings {

inline constexpr std::size_t kMaxHomeRecent = 24;
inline constexpr std::size_t kMaxRecentBooks = 8;

struct RecentSize {
  std::uint32_t width = 0, height = 0;
};

// Two paths name the same entry when both exist and are the same file (device
// and inode), else when their components are equal: "/" separates (a backslash
// is an ordinary character), repeated and trailing separators and "."
// components after the first are ignored, and nothing is case-folded.
bool recent_paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);

// Whole seconds since 1970 from the system clock (0 before 1970).
std::uint64_t unix_seconds_now();

// Moves or inserts the entry at the front (keeping its thumbnail, and its size
// and mode unless new ones are given); at most 24 entries stay.
void record_recent_document(Settings& settings, const std::filesystem::path& path, RecentKind kind,
                            std::optional<RecentSize> size, std::optional<std::string> mode,
                            std::uint64_t now = unix_seconds_now());

// Removes every equal path, inserts the path at the front, keeps at most 8.
void record_recent_book(Settings& settings, const std::filesystem::path& path);

// The first entry whose path equals `path` gets `thumb`; otherwise nothing changes.
void set_recent_entry_thumbnail(std::vector<HomeRecentEntry>& recent, const std::filesystem::path& path,
                                std::string thumb);

// Removes the first entry whose path equals `path`; gives its thumbnail name so
// the caller can delete that file, but only when the name has the form of a
// thumbnail file (16 lowercase hexadecimal digits and ".png"): a name edited
// into the settings file never leads a caller to delete another file.
std::optional<std::string> remove_recent_entry(Settings& settings, const std::filesystem::path& path);

// True for exactly 16 lowercase hexadecimal digits followed by ".png".
bool is_thumbnail_file_name(std::string_view name);

}  // namespace tamsel::settings
