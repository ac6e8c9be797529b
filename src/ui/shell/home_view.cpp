#include "ui/shell/home_view.h"

#include <span>

#include "document/format/zip_container.h"

namespace tamsel::ui {

NewDocumentDialogRequest home_new_canvas_request() {
  NewDocumentDialogRequest r;
  r.width = 2048;
  r.height = 2048;
  r.dpi = 72.0f;
  return r;
}

std::string home_display_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  const std::string text = name.empty() ? path.native() : name.stem().native();
  return format::utf8_lossy(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::uint64_t home_thumbnail_key(const std::filesystem::path& path) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : path.native()) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string home_time_text(std::uint64_t last_opened, std::uint64_t now) {
  if (last_opened == 0 || last_opened > now) return {};
  const std::uint64_t seconds = now - last_opened;
  if (seconds < 60) return "Just now";
  if (seconds < 3600) return std::to_string(seconds / 60) + " min ago";
  if (seconds < 86400) return std::to_string(seconds / 3600) + " h ago";
  return std::to_string(seconds / 86400) + " d ago";
}

HomeRecentView home_recent_view_of(const settings::HomeRecentEntry& entry, std::uint64_t now, bool missing) {
  HomeRecentView v;
  v.path = entry.path;
  v.name = home_display_name(entry.path);
  v.time_text = home_time_text(entry.last_opened, now);
  v.mode = entry.mode;
  v.thumbnail_key = home_thumbnail_key(entry.path);
  v.is_book = entry.kind == settings::RecentKind::book;
  v.missing = missing;
  return v;
}

HomeScreenView home_screen_view_from(const HomeInputs& in, bool visible, std::uint64_t now,
                                     const std::function<bool(const std::filesystem::path&)>& exists) {
  HomeScreenView v;
  v.visible = visible;
  if (visible) {
    v.recent_works.reserve(in.rows.size());
    for (const settings::HomeRecentEntry& e : in.rows) {
      v.recent_works.push_back(home_recent_view_of(e, now, exists && !exists(e.path)));
    }
  }
  v.last_canvas = in.last_canvas;
  v.document_open = in.document_or_book_open;
  v.show_on_startup = in.show_home_on_startup;
  v.books_allowed = in.not_animation_document;
  v.intro_visible = in.show_intro;
  return v;
}

HomeWorkKind home_work_kind(const HomeRecentView& work) {
  if (work.is_book) return {"\uE0E2", "Book"};
  if (work.mode == "illustration") return {"\uE6F0", "Illustration"};
  if (work.mode == "animation") return {"\uE792", "Animation"};
  if (work.mode == "vector") return {"\uEB00", "Vector"};
  return {"\uE230", "Document"};
}

}  // namespace tamsel::ui
