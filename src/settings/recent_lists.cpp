#include "settings/recent_lists.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

namespace tamsel::settings {

namespace fs = std::filesystem;

namespace {

std::vector<std::string_view> components(const std::string& p) {
  std::vector<std::string_view> out;
  std::string_view s = p;
  bool first = true;
  if (!s.empty() && s.front() == '/') out.emplace_back("/");
  std::size_t i = 0;
  while (i <= s.size()) {
    std::size_t j = s.find('/', i);
    if (j == std::string_view::npos) j = s.size();
    std::string_view part = s.substr(i, j - i);
    if (!part.empty() && !(part == "." && !(first && out.empty()))) out.push_back(part);
    if (!part.empty()) first = false;
    i = j + 1;
  }
  return out;
}

}  // namespace

bool recent_paths_equal(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return components(a.native()) == components(b.native());
}

std::uint64_t unix_seconds_now() {
  const auto secs =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

void record_recent_document(Settings& settings, const fs::path& path, RecentKind kind,
                            std::optional<RecentSize> size, std::optional<std::string> mode, std::uint64_t now) {
  auto& list = settings.home_recent;
  HomeRecentEntry entry;
  auto it = std::find_if(list.begin(), list.end(), [&](const HomeRecentEntry& e) { return recent_paths_equal(e.path, path); });
  if (it != list.end()) {
    entry = std::move(*it);
    list.erase(it);
  }
  entry.path = path;
  if (mode) entry.mode = std::move(mode);
  if (size) {
    entry.width = size->width;
    entry.height = size->height;
  }
  entry.kind = kind;
  entry.last_opened = now;
  list.insert(list.begin(), std::move(entry));
  if (list.size() > kMaxHomeRecent) list.resize(kMaxHomeRecent);
}

void record_recent_book(Settings& settings, const fs::path& path) {
  auto& list = settings.recent_books;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const fs::path& p) { return recent_paths_equal(p, path); }),
             list.end());
  list.insert(list.begin(), path);
  if (list.size() > kMaxRecentBooks) list.resize(kMaxRecentBooks);
}

void set_recent_entry_thumbnail(std::vector<HomeRecentEntry>& recent, const fs::path& path, std::string thumb) {
  for (HomeRecentEntry& e : recent) {
    if (recent_paths_equal(e.path, path)) {
      e.thumb = std::move(thumb);
      return;
    }
  }
}

bool is_thumbnail_file_name(std::string_view name) {
  if (name.size() != 20 || name.substr(16) != ".png") return false;
  return std::all_of(name.begin(), name.begin() + 16,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::string> remove_recent_entry(Settings& settings, const fs::path& path) {
  auto& list = settings.home_recent;
  auto it = std::find_if(list.begin(), list.end(), [&](const HomeRecentEntry& e) { return recent_paths_equal(e.path, path); });
  if (it == list.end()) return std::nullopt;
  std::optional<std::string> thumb = std::move(it->thumb);
  list.erase(it);
  if (thumb && !is_thumbnail_file_name(*thumb)) return std::nullopt;
  return thumb;
}

}  // namespace tamsel::settings
