#include "app/home_recent_work.h"

#include <system_error>
#include <unordered_set>

#include "app/app_state.h"
#include "app/image_import.h"
#include "app/playback_step.h"
#include "common/named_thread.h"
#include "document/format/save_worker.h"
#include "paint/pixel_premultiply.h"
#include "platform/staging_file.h"
#include "render/document_thumbnail.h"
#include "render/reference_composite.h"
#include "settings/recent_lists.h"
#include "settings/settings_file.h"

namespace tamsel::app {

namespace {

namespace fs = std::filesystem;

// A file modified this long before a loader began may still belong to a
// capture the loader's name set does not know yet (file times are coarse).
constexpr fs::file_time_type::duration kRecentWriteMargin = std::chrono::seconds(2);

// A recent work's file counts as missing when its metadata cannot be read.
bool home_file_missing(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return ec || !fs::exists(status);
}

void home_request_redraw(AppState& app) { app.frame.redraw_requested = true; }

void home_upload_thumbnail(AppState& app, std::uint64_t hash, RgbaImage image) {
  if (app.services.ui_inputs.load_home_thumbnail_texture) {
    app.services.ui_inputs.load_home_thumbnail_texture(app, HomeThumbnailMessage{hash, std::move(image)});
  }
}

// A regular file of at most the thumbnail size limit.
bool home_thumbnail_file_fits(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  const std::uintmax_t size = fs::file_size(path, ec);
  return !ec && size <= kMaxHomeThumbnailFileBytes;
}

// Deletes the folder's files that no recent entry names, sparing those
// written since `started` (less the margin).
void sweep_home_thumbnails(const fs::path& folder, const std::unordered_set<std::string>& names,
                           fs::file_time_type started) {
  std::error_code ec;
  std::vector<fs::path> unused;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (names.contains(p.filename().string())) continue;
    std::error_code entry_ec;
    if (it->is_directory(entry_ec)) continue;
    const fs::file_time_type written = it->last_write_time(entry_ec);
    if (entry_ec || written >= started - kRecentWriteMargin) continue;
    unused.push_back(p);
  }
  for (const fs::path& p : unused) {
    std::error_code remove_ec;
    fs::remove(p, remove_ec);
  }
}

}  // namespace

std::optional<fs::path> thumbs_dir(const AppState& app) {
  fs::path folder;
  if (app.home.thumbs_folder) {
    folder = *app.home.thumbs_folder;
  } else {
    const std::optional<fs::path>& settings = settings::settings_folder();
    if (!settings) return std::nullopt;
    folder = *settings / "thumbs";
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) return std::nullopt;
  return folder;
}

std::string home_thumbnail_file_name(std::uint64_t hash) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
  return name + ".png";
}

void refresh_recent_entries(AppState& app, bool forced) {
  HomeScreenWork& home = app.home;
  const Instant now = app.clock->now();
  // A clock that went back measures nothing: the list stays as it is.
  const bool recent =
      home.rows_refreshed && (now < *home.rows_refreshed || now - *home.rows_refreshed < kRecentRefreshInterval);
  if (!forced && recent) return;
  home.rows_refreshed = now;
  const std::uint64_t seconds = settings::unix_seconds_now();  // 0 for a clock before 1970

  std::vector<RecentEntryView> rows;
  rows.reserve(app.settings.settings.home_recent.size());
  for (const settings::HomeRecentEntry& entry : app.settings.settings.home_recent) {
    rows.push_back(ui::home_recent_view_of(entry, seconds, home_file_missing(entry.path)));
  }
  home.rows = std::move(rows);
  home.rows_built = true;

  std::unordered_set<std::uint64_t> listed;
  for (const RecentEntryView& row : home.rows) listed.insert(row.thumbnail_key);
  std::erase_if(app.thumbnails.home_thumbnails, [&](const auto& entry) { return !listed.contains(entry.first); });
}

void load_home_thumbnails(AppState& app) {
  if (!app.settings.applied) return;
  const std::optional<fs::path> folder = thumbs_dir(app);
  if (!folder) return;

  std::unordered_set<std::string> names;
  std::vector<HomeThumbnailLoad> jobs;
  for (const RecentEntryView& row : app.home.rows) {
    if (!row.thumb || !settings::is_thumbnail_file_name(*row.thumb)) continue;
    names.insert(*row.thumb);
    if (!app.thumbnails.home_thumbnails.contains(row.thumbnail_key)) jobs.push_back({*row.thumb, row.thumbnail_key});
  }

  auto [sender, receiver] = make_channel<HomeThumbnailMessage>();
  app.home.thumbnails.emplace(std::move(receiver));  // a previous loader's later results are dropped
  std::function<void()> redraw;
  if (app.update.window) redraw = [window = app.update.window] { window->request_redraw(); };
  // Replacing the thread joins the previous loader, which stops at its next
  // step now that its channel is closed.
  app.home.loader =
      std::jthread([jobs = std::move(jobs), sender = std::move(sender), redraw = std::move(redraw), folder = *folder,
                    names = std::move(names), started = fs::file_time_type::clock::now()]() mutable {
        set_current_thread_name("home-thumbs");
        home_thumbnail_loader(std::move(jobs), std::move(sender), std::move(redraw), std::move(folder),
                              std::move(names), started);
      });
}

void home_thumbnail_loader(std::vector<HomeThumbnailLoad> jobs, Sender<HomeThumbnailMessage> sender,
                           std::function<void()> request_redraw, fs::path folder, std::unordered_set<std::string> names,
                           fs::file_time_type started) {
  for (HomeThumbnailLoad& job : jobs) {
    if (!sender.receiver_alive()) return;
    if (!settings::is_thumbnail_file_name(job.file_name)) continue;
    const fs::path path = folder / job.file_name;
    if (!home_thumbnail_file_fits(path)) continue;
    Result<RgbaImage> image = load_image_file_for_import(path);
    if (!image) continue;
    if (!sender.send(HomeThumbnailMessage{job.path_hash, std::move(image).value()})) return;
    if (request_redraw) request_redraw();
  }
  if (!sender.receiver_alive()) return;
  sweep_home_thumbnails(folder, names, started);
}

void open_home_screen(AppState& app) {
  app.shell.home_visible = true;
  refresh_recent_entries(app, true);
  load_home_thumbnails(app);
  home_request_redraw(app);
}

void toggle_home_screen(AppState& app) {
  app.shell.home_visible = !app.shell.home_visible;
  if (app.shell.home_visible) {
    if (app.playback.timeline.playing) {
      PlaybackHooks hooks;
      hooks.invalidate_canvas_keeping_frames = [&app] { app.canvas.render_needed = true; };
      hooks.request_redraw = [&app] { home_request_redraw(app); };
      halt_playback(app.playback, hooks);
    }
    refresh_recent_entries(app, true);
    load_home_thumbnails(app);
  }
  home_request_redraw(app);
}

void forget_recent_file(AppState& app, const fs::path& path) {
  // Only a name of the thumbnail form comes back, so nothing outside the folder is deleted.
  if (const std::optional<std::string> thumb = settings::remove_recent_entry(app.settings.settings, path)) {
    if (const std::optional<fs::path> folder = thumbs_dir(app)) {
      std::error_code ec;
      fs::remove(*folder / *thumb, ec);
    }
  }
  save_settings_now(app);
  refresh_recent_entries(app, true);
}

std::optional<RgbaImage> render_home_thumbnail(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return std::nullopt;
  auto& store = app.canvas.tile_store.device;
  if (!store || store->device_health()) return std::nullopt;
  // The CPU composite reads the tiles' CPU copies, so newer GPU pixels come back first.
  if (!store->read_back_gpu_newer_tiles()) return std::nullopt;
  const std::uint32_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  if (width == 0 || height == 0) return std::nullopt;
  const std::vector<std::uint8_t> flat =
      render::reference_compose_canvas(*app.documents.document, width, height, render::Rgba{});
  // Scaled while premultiplied, so transparent pixels lend no colour to their neighbours.
  Result<render::ThumbnailImage> small = render::render_document_thumbnail(flat, width, height);
  if (!small || small->pixels.empty()) return std::nullopt;
  paint::par_unpremultiply_pixels(small->pixels);
  return RgbaImage{std::move(small->pixels), small->width, small->height};
}

void capture_home_thumbnail(AppState& app, const fs::path& path) {
  std::optional<HomeThumbnailJob> job = prepare_home_thumbnail_job(app, path);
  if (!job) return;
  settings::set_recent_entry_thumbnail(app.settings.settings.home_recent, path, job->file_name);
  home_upload_thumbnail(app, path_hash(path), job->image);
  // The writer owns its job; nothing waits for it, and its failure leaves
  // the card with the texture until the program quits.
  auto writer = spawn_named_thread("home-thumb-write", [job = std::move(*job)] { (void)write_home_thumbnail(job); });
  if (writer) writer->detach();
}

std::optional<HomeThumbnailJob> prepare_home_thumbnail_job(AppState& app, const fs::path& path) {
  std::optional<RgbaImage> image = render_home_thumbnail(app);
  if (!image) return std::nullopt;
  const std::optional<fs::path> folder = thumbs_dir(app);
  if (!folder) return std::nullopt;
  std::string name = home_thumbnail_file_name(path_hash(path));
  fs::path destination = *folder / name;
  return HomeThumbnailJob{std::move(destination), std::move(name), std::move(*image)};
}

Status write_home_thumbnail(const HomeThumbnailJob& job) {
  Result<format::Bytes> png = format::encode_rgba_png(job.image.pixels, job.image.width, job.image.height);
  if (!png) return png.error();
  return platform::save_bytes_via_staging_file(
      job.destination, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
}

}  // namespace tamsel::app
