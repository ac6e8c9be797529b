#pragma once
// The Graphics stopped dialog and the recovery copies written from it. Once
// graphics have stopped for good, the dialog offers three things: write a
// recovery snapshot of every modified document and of the modified Book into
// the crash-recovery folder and quit, quit at once, or keep the session in
// memory without drawing. Snapshots never replace the user's files; the next
// launch offers them.
//
// Writing copies gives the tile device up first. A device that still works
// gets a short time to read its GPU-only pixels back, so they reach the
// copies; whatever cannot be read back in that time keeps its last CPU copy
// and is counted for the user.
//
// The documents, tabs, Book, pending sessions and timelapse recordings belong
// to other areas: they are reached through GraphicsRecoverySources. The
// blocking boxes are reached through MessageBoxes (native boxes in the
// application, a fake in tests).
//
// Threads: UI thread only; it blocks while a box is open.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "animation/timelapse_segments.h"
#include "common/result.h"
#include "document/format/document_save.h"
#include "gpu/graphics_errors.h"
#include "render/gpu_tile_device.h"

namespace tamsel::render {

// ---- blocking message boxes

enum class MessageBoxLevel : std::uint8_t { error, information };

// What a box answered: the index of the chosen button, or a plain answer a
// platform can give instead (closing the box is `closed`).
struct MessageBoxAnswer {
  enum class Plain : std::uint8_t { none, yes, no, ok, cancel, closed };
  std::optional<std::size_t> button;
  Plain plain = Plain::none;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A native modal box over the main window with the program's own buttons.
  virtual MessageBoxAnswer ask(MessageBoxLevel level, std::string_view title, std::string_view text,
                               std::span<const std::string_view> buttons) = 0;
};

// ---- texts

inline constexpr std::string_view kGraphicsStoppedDialogTitle = "Tamsel graphics stopped";
inline constexpr std::string_view kSaveRecoveryCopiesAndQuit = "Save Recovery Copies and Quit";
inline constexpr std::string_view kQuitWithoutNewCopies = "Quit Without New Copies";
inline constexpr std::string_view kKeepOpen = "Keep Open";
inline constexpr std::string_view kQuitTamsel = "Quit Tamsel";
inline constexpr std::string_view kRecoveryResultTitle = "Tamsel recovery result";

// The dialog's text for the recorded failure's kind.
std::string graphics_stopped_dialog_text(gpu::GraphicsFailureKind kind);

// ---- timelapse recordings in a snapshot

inline constexpr std::uint64_t kTimelapseRecoveryCap = 268'435'456;  // 256 MiB in total

struct CappedTimelapseSegments {
  std::vector<animation::StoredTimelapseSegment> segments;
  std::vector<std::string> problems;
};

// Every segment file read whole, in order, when their sizes add up to at most
// `cap`; none when they exceed it. A file that cannot be sized or read is left
// out with "timelapse segment {n} ({path}) could not be read and is left out: {error}".
CappedTimelapseSegments load_timelapse_segments_capped(std::span<const animation::TimelapseSegment> segments,
                                                       std::uint64_t cap = kTimelapseRecoveryCap);

// ---- what is written

// A document tab with unsaved changes.
struct RecoveryDocumentSource {
  std::uint64_t tab_id = 0;  // 0 when the live document has no tab record
  std::optional<std::filesystem::path> own_path;
  std::vector<animation::TimelapseSegment> timelapse_segments;
  bool recording_in_progress = false;
  // The document's save bytes, its pixels read from `tiles` (CPU copies only)
  // and its loaded recordings; the error of reading a layer's pixels.
  std::function<Result<format::NativeSaveBytes>(const TileStoreHandle& tiles,
                                                std::vector<animation::StoredTimelapseSegment> recordings)>
      build;
};

// The open Book with something unsaved in it.
struct RecoveryBookSource {
  std::optional<std::filesystem::path> own_path;
  // Builds the Book payload in its recovery mode, adding the pages whose
  // recordings could not be included to `recording_problems`.
  std::function<Status(const TileStoreHandle& tiles, std::uint64_t& recording_problems)> build_payload;
  // Writes the built payload as a Book project file at the reserved path.
  std::function<Status(const std::filesystem::path& reserved)> write_project;
};

class GraphicsRecoverySources {
 public:
  virtual ~GraphicsRecoverySources() = default;
  // Ends every pending edit without applying it (Transform and Mesh Warp
  // sessions rolled back, the vector interaction ended, text edits and pixel,
  // filter and layer-effect previews discarded with their tiles restored), so
  // no half-finished gesture reaches a snapshot.
  virtual void end_pending_edits() = 0;
  // Set before the first snapshot: the clean exit then keeps the session's
  // periodic recovery files.
  virtual void mark_recovery_copies_written() = 0;
  // The documents to write, in order: the live document when no Book is open
  // and it has unsaved changes, then every modified suspended tab in tab order.
  virtual std::vector<RecoveryDocumentSource> modified_documents() = 0;
  // The open Book when anything in it is unsaved.
  virtual std::optional<RecoveryBookSource> modified_book() = 0;
};

// Snapshots saved, snapshots that could not be written, and documents or Book
// pages whose recordings could not be included.
struct RecoveryCopyTally {
  std::uint64_t saved = 0;
  std::uint64_t failed = 0;
  std::uint64_t recording_problems = 0;
  friend bool operator==(const RecoveryCopyTally&, const RecoveryCopyTally&) = default;
};

struct GraphicsRecoveryResult {
  RecoveryCopyTally tally;
  // Tiles whose newer GPU pixels could not be read back before the device was
  // given up (`RecoveryTileCounts`).
  std::uint64_t gpu_newer_tiles = 0;
  std::vector<std::filesystem::path> written;  // the snapshots, in the order written
};

struct GraphicsRecoveryInputs {
  // Null when there is no application state (before the first window).
  TileStoreHandle* tile_store = nullptr;
  GraphicsRecoverySources* sources = nullptr;
  // The crash-recovery folder; none when there is no settings folder.
  std::optional<std::filesystem::path> recovery_folder;
  std::string recovery_namespace;
  std::chrono::milliseconds readback_budget = kAbandonReadbackBudget;
};

// Gives the tile device up, ends the pending edits and writes the copies.
// Every failure is counted and never stops the remaining copies.
GraphicsRecoveryResult write_gpu_recovery_copies(const GraphicsRecoveryInputs& inputs);
// The result box's body.
std::string recovery_result_text(const GraphicsRecoveryResult& result);

// The dialog. Shows nothing when quitting was chosen already or no failure is
// recorded. True when the user chose to quit: `quit_after_graphics_stop` is
// then set and the caller asks the event loop to exit.
bool show_graphics_stopped_dialog(const std::optional<gpu::GraphicsFailure>& stopped,
                                  bool& quit_after_graphics_stop, MessageBoxes& boxes,
                                  const GraphicsRecoveryInputs& recovery);

}  // namespace tamsel::render
