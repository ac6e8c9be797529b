#include "platform/file_drop.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "common/channel.h"
#include "common/named_thread.h"
#include "platform/event_loop.h"

namespace tamsel::platform {

void SharedDropState::add_drop(PendingDrop drop) {
  std::lock_guard lock(mutex_);
  drops_.push_back(std::move(drop));
}

std::vector<PendingDrop> SharedDropState::take_pending_drops() {
  std::lock_guard lock(mutex_);
  std::vector<PendingDrop> out;
  out.swap(drops_);
  return out;
}

bool SharedDropState::set_hover(std::optional<DropHover> hover) {
  std::lock_guard lock(mutex_);
  if (hover_ == hover) return false;
  hover_ = hover;
  return true;
}

std::optional<DropHover> SharedDropState::hover() const {
  std::lock_guard lock(mutex_);
  return hover_;
}

bool is_regular_file_path(const std::string& path) {
  // Only regular files: a dropped pipe or device node would block or never
  // end when opened.
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> probe_dropped_files(std::vector<std::string> paths, Duration wait) {
  if (paths.empty()) return paths;
  auto [sender, receiver] = make_channel<std::vector<std::string>>();
  const Instant deadline = MonotonicClock::now() + wait;
  auto probe = spawn_named_thread("tamsel-drop-probe", [copy = paths, tx = std::move(sender)]() {
    std::vector<std::string> kept;
    for (const auto& p : copy) {
      if (is_regular_file_path(p)) kept.push_back(p);
    }
    tx.send(std::move(kept));  // fails when the UI thread stopped waiting
  });
  if (!probe.ok()) return paths;
  probe.value().detach();
  auto reply = receiver.recv_until(deadline);
  if (reply.has_value()) return std::move(*reply.value);
  return paths;
}

FileDropTarget::FileDropTarget(std::shared_ptr<SharedDropState> state, std::uint32_t window_id,
                               std::function<void()> request_redraw)
    : state_(std::move(state)), window_id_(window_id), request_redraw_(std::move(request_redraw)) {}

namespace {
// The pointer over the window's client area, or (-1, -1) when unknown.
std::pair<std::int32_t, std::int32_t> drop_point_in_window(std::uint32_t window_id) {
  SDL_Window* w = SDL_GetWindowFromID(window_id);
  if (!w) return {-1, -1};
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(w, &wx, &wy);
  return {gx - wx, gy - wy};
}
}  // namespace

bool FileDropTarget::handle_window_event(const WindowEvent& event) {
  if (event.window != window_id_) return false;
  switch (event.kind) {
    case WindowEventKind::drop_begin:
      drop_begin();
      return true;
    case WindowEventKind::file_dropped:
      file_dropped(event.path);
      return true;
    case WindowEventKind::drop_complete: {
      const auto [x, y] = drop_point_in_window(window_id_);
      drop_complete(x, y);
      return true;
    }
    default:
      return false;
  }
}

void FileDropTarget::drop_begin() {
  paths_.clear();
  count_ = 0;
  name_bytes_ = 0;
  over_limit_ = false;
}

void FileDropTarget::file_dropped(const std::string& path) {
  if (over_limit_) return;
  ++count_;
  if (!path.empty()) name_bytes_ += path.size() + 1;
  if (count_ > kMaxDroppedFiles || name_bytes_ > kMaxDroppedNameBytes) {
    // The whole drop is refused; stop holding its names.
    over_limit_ = true;
    std::vector<std::string>().swap(paths_);
    return;
  }
  if (!path.empty()) paths_.push_back(path);
}

bool FileDropTarget::drop_complete(std::int32_t x, std::int32_t y) {
  std::vector<std::string> paths;
  if (!over_limit_) paths = probe_dropped_files(std::move(paths_));
  drop_begin();
  const bool delivered = !paths.empty();
  bool changed = state_->clear_hover();
  if (delivered) {
    state_->add_drop(PendingDrop{std::move(paths), x, y});
    changed = true;
  }
  if (changed && request_redraw_) request_redraw_();
  return delivered;
}

std::vector<std::string> take_dropped_files_to_open(SharedDropState& state) {
  std::vector<std::string> files;
  for (auto& drop : state.take_pending_drops()) {
    for (auto& p : drop.paths) files.push_back(std::move(p));
  }
  return files;
}

bool has_image_file_extension(const std::string& path) {
  const std::filesystem::path name = std::filesystem::path(path).filename();
  std::string ext = name.extension().string();
  if (ext.size() < 2) return false;
  ext.erase(0, 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::string_view kImageExtensions[] = {"png", "jpg",  "jpeg", "gif",  "webp", "bmp",
                                                          "tga", "tif",  "tiff", "heic", "heif", "avif"};
  return std::find(std::begin(kImageExtensions), std::end(kImageExtensions), ext) != std::end(kImageExtensions);
}

}  // namespace tamsel::platform
