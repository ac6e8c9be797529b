#pragma once
// The data behind the home screen's recent works: the list it shows, rebuilt
// from the settings' recent entries at most every 2 seconds unless forced;
// the thumbnail PNG files in the "thumbs" folder of the settings folder, named
// by a hash of the document path; the loader thread that decodes them and
// deletes the files no entry names; the capture of a new thumbnail from the
// open document; forgetting an entry; and showing the home screen.
//
// Threads: everything here runs on the UI thread except the loader
// (`home_thumbnail_loader`) and the thumbnail writers (`write_home_thumbnail`),
// which touch only the file system, their own data and the loader's channel.
//
// Thumbnail file names read back from the settings are outside input: only
// names of the exact form (16 lower-case hexadecimal digits and ".png", one
// path component) are ever opened or deleted; other names are ignored.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/channel.h"
#include "common/clock.h"
#include "common/result.h"
#include "common/thumbnail_textures.h"
#include "ui/shell/home_view.h"

namespace tamsel::app {

struct AppState;

// Thumbnail files larger than this are not loaded.
inline constexpr std::uint64_t kMaxHomeThumbnailFileBytes = 4'194'304;
// An unforced refresh rebuilds the list at most this often.
inline constexpr Duration kRecentRefreshInterval = std::chrono::seconds(2);

// A thumbnail to write: the PNG's destination in the thumbnail folder, its
// file name there, and the straight-alpha RGBA8 image.
struct HomeThumbnailJob {
  std::filesystem::path destination;
  std::string file_name;
  RgbaImage image;
};

// One file for the loader: a thumbnail file name and the path hash it belongs to.
struct HomeThumbnailLoad {
  std::string file_name;
  std::uint64_t path_hash = 0;
};

// The thumbnail folder (the settings folder's "thumbs", or the state's own
// folder in tests), created with its parents; none without a settings
// folder or when it cannot be created.
std::optional<std::filesystem::path> thumbs_dir(const AppState& app);

// 64-bit FNV-1a of the path's bytes exactly as stored: the key of a recent
// work's thumbnail file and texture.
inline std::uint64_t path_hash(const std::filesystem::path& path) { return ui::home_thumbnail_key(path); }
// The thumbnail file name of a hash: 16 lower-case hexadecimal digits, zero-padded, and ".png".
std::string home_thumbnail_file_name(std::uint64_t hash);

// Rebuilds the shown list from the settings' recent entries (names, age
// labels, missing files), then drops the thumbnail textures of works no
// longer listed. Unforced, it does nothing within 2 seconds of the last
// rebuild or when the clock went back.
void refresh_recent_entries(AppState& app, bool forced);

// Starts a loader for the listed works' thumbnails that have no texture yet;
// its channel replaces the previous loader's, whose later results are
// dropped. The frame drains the channel into textures. Nothing without a
// thumbnail folder, or before the loaded settings are in force (their
// recent list would count every thumbnail file as unused).
void load_home_thumbnails(AppState& app);

// The loader thread's body. For each job in order: skips a file that is not
// a readable regular file or is larger than 4 MiB, or that does not decode;
// sends the RGBA8 image under its path hash and asks for a redraw. Then
// deletes every file of the folder whose name is not in `names`, except
// files written since the loader began (a thumbnail captured meanwhile is
// not in the set yet). Stops early, without the clean-up, once the
// receiver is gone: a newer loader has taken over.
void home_thumbnail_loader(std::vector<HomeThumbnailLoad> jobs, Sender<HomeThumbnailMessage> sender,
                           std::function<void()> request_redraw, std::filesystem::path folder,
                           std::unordered_set<std::string> names, std::filesystem::file_time_type started);

// Shows the home screen, rebuilds its list, loads thumbnails, asks for a redraw.
void open_home_screen(AppState& app);
// Shows or hides the home screen. Showing it stops animation playback first,
// then rebuilds the list and loads thumbnails; both ways ask for a redraw.
void toggle_home_screen(AppState& app);

// Removes the recent entry of `path` (compared component by component) and
// deletes the thumbnail file it named; then saves the settings and rebuilds
// the list, also when no entry was found.
void forget_recent_file(AppState& app, const std::filesystem::path& path);

// The open document flattened into a thumbnail of at most 256 pixels a side
// (straight-alpha RGBA8); none without a document or with a failed device.
std::optional<RgbaImage> render_home_thumbnail(AppState& app);

// After a document at `path` was opened: renders its thumbnail, records the
// file name in the path's recent entry, uploads the texture at once and
// writes the PNG on a detached thread (a failed write is ignored).
void capture_home_thumbnail(AppState& app, const std::filesystem::path& path);

// The thumbnail the save flow writes after saving to `path`; none without a
// thumbnail or a thumbnail folder.
std::optional<HomeThumbnailJob> prepare_home_thumbnail_job(AppState& app, const std::filesystem::path& path);

// Writes the job's PNG through a staging file renamed over the destination,
// so a reader never sees half a file and two writers never mix; any thread.
Status write_home_thumbnail(const HomeThumbnailJob& job);

}  // namespace tamsel::app
