#include "io/save_target.h"

#include <algorithm>

#include "settings/recent_lists.h"

namespace tamsel::io {

PreviousDocumentIdentity save_target_record(const std::filesystem::path& destination,
                                            std::span<const std::string> tab_titles, std::size_t active_tab,
                                            const std::optional<std::filesystem::path>& document_path,
                                            const settings::Settings& settings) {
  PreviousDocumentIdentity record;
  record.title = active_tab < tab_titles.size() ? tab_titles[active_tab] : std::string("Untitled");
  record.document_path = document_path;
  const auto same = [&](const std::filesystem::path& listed) { return settings::recent_paths_equal(listed, destination); };
  record.in_recent_files = std::any_of(settings.recent_files.begin(), settings.recent_files.end(), same);
  record.in_home_recent = std::any_of(settings.home_recent.begin(), settings.home_recent.end(),
                                      [&](const settings::HomeRecentEntry& e) { return same(e.path); });
  return record;
}

}  // namespace tamsel::io
