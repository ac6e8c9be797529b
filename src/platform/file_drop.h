#pragma once
// Files dropped on the main window: the window layer reports a drop as
// drop_begin, one file_dropped per path and drop_complete. The FileDropTarget
// collects them within the limits below, has a short-lived probe thread keep
// only the paths that name regular files (waiting for it at most 150 ms), and
// hands the drop with its position to the event handler through the
// SharedDropState.
//
// The window layer gives no position while a drag moves over the window, so
// the hover of the shared state stays empty here; the drop's position is the
// pointer's position when the drop completes.
//
// Threads: the target and the handler use the shared state on the UI thread;
// its mutex keeps it safe from any thread. The probe thread owns its copy of
// the paths and touches nothing else.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"

namespace tamsel::platform {

struct WindowEvent;

// A drop with more files than this delivers nothing.
inline constexpr std::size_t kMaxDroppedFiles = 16384;
// A drop whose names take more bytes than this (each name's bytes and one
// terminator) delivers nothing.
inline constexpr std::uint64_t kMaxDroppedNameBytes = 64ull * 1024 * 1024;
// How long the UI thread waits for the probe before it takes every path.
inline constexpr Duration kDropProbeWait = std::chrono::milliseconds(150);

struct PendingDrop {
  std::vector<std::string> paths;  // in the order of the drop
  std::int32_t x = -1, y = -1;     // client area, physical pixels; -1, -1 when unknown
  friend bool operator==(const PendingDrop&, const PendingDrop&) = default;
};

struct DropHover {
  std::int32_t x = 0, y = 0;
  bool accepts = false;  // the drag carries an image file
  friend bool operator==(const DropHover&, const DropHover&) = default;
};

class SharedDropState {
 public:
  void add_drop(PendingDrop drop);
  // The drops not yet taken, oldest first; the list is left empty.
  std::vector<PendingDrop> take_pending_drops();
  // Stores the hover; false when it did not change.
  bool set_hover(std::optional<DropHover> hover);
  std::optional<DropHover> hover() const;
  // Ends a drag: no hover any more. True when one was shown.
  bool clear_hover() { return set_hover(std::nullopt); }

 private:
  mutable std::mutex mutex_;
  std::vector<PendingDrop> drops_;
  std::optional<DropHover> hover_;
};

// An existing regular file (links followed); anything else, or an error, is false.
bool is_regular_file_path(const std::string& path);

// The file name's extension (after its last full stop; a leading full stop
// does not count) is, in any letter case, one of the image formats that
// imports read: png, jpg, jpeg, gif, webp, bmp, tga, tif, tiff, heic, heif, avif.
bool has_image_file_extension(const std::string& path);

// The paths that name regular files, in order, checked on the thread
// "tamsel-drop-probe". When it cannot start or has not answered within
// `wait`, every path is given (a slow file system delays a drop, it does not
// lose it); the thread is not waited for further.
std::vector<std::string> probe_dropped_files(std::vector<std::string> paths, Duration wait = kDropProbeWait);

class FileDropTarget {
 public:
  // `request_redraw` is called when the shared state changed.
  FileDropTarget(std::shared_ptr<SharedDropState> state, std::uint32_t window_id,
                 std::function<void()> request_redraw);

  // Takes the drop events of the target's window; false for any other event.
  bool handle_window_event(const WindowEvent& event);

  void drop_begin();
  void file_dropped(const std::string& path);
  // Delivers the collected paths; true when at least one was delivered.
  bool drop_complete(std::int32_t x, std::int32_t y);

  const std::shared_ptr<SharedDropState>& state() const { return state_; }

 private:
  std::shared_ptr<SharedDropState> state_;
  std::uint32_t window_id_;
  std::function<void()> request_redraw_;
  std::vector<std::string> paths_;
  std::size_t count_ = 0;
  std::uint64_t name_bytes_ = 0;
  bool over_limit_ = false;
};

// Every file of the pending drops, in order: what the handler opens while no
// reference board takes image drops.
std::vector<std::string> take_dropped_files_to_open(SharedDropState& state);

}  // namespace tamsel::platform
