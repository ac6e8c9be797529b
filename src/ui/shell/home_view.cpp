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
  if (last_opened == 0) return {};
  const std::uint64_t age = now > last_opened ? now - last_opened : 0;
  struct Step {
    std::uint64_t below;
    std::uint64_t unit;  // 0: a fixed text
    const char* text;
  };
  static constexpr Step kSteps[] = {
      {120, 0, "Just now"},
      {3'600, 60, " min ago"},
      {86'400, 3'600, " h ago"},
      {172'800, 0, "Yesterday"},
      {604'800, 86'400, " d ago"},
      {2'592'000, 604'800, " w ago"},
      {31'536'000, 2'592'000, " mo ago"},
  };
  for (const Step& step : kSteps) {
    if (age < step.below) return step.unit == 0 ? std::string(step.text) : std::to_string(age / step.unit) + step.text;
  }
  return std::to_string(age / 31'536'000) + " y ago";
}

HomeRecentView home_recent_view_of(const settings::HomeRecentEntry& entry, std::uint64_t now, bool missing) {
  HomeRecentView v;
  v.path = entry.path;
  v.name = home_display_name(entry.path);
  v.time_text = home_time_text(entry.last_opened, now);
  v.thumb = entry.thumb;
  v.mode = entry.mode;
  v.thumbnail_key = home_thumbnail_key(entry.path);
  v.is_book = entry.kind == settings::RecentKind::book;
  v.missing = missing;
  return v;
}

HomeScreenView home_screen_view_from(const HomeInputs& in, bool visible) {
  HomeScreenView v;
  v.visible = visible;
  if (visible) v.recent_works = in.rows;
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
