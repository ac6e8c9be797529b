#include "render/graphics_recovery.h"

#include <system_error>

#include "document/recovery_snapshots.h"
#include "platform/file_read.h"

namespace tamsel::render {

namespace {

using MsgPlain = MessageBoxAnswer::Plain;

std::string timelapse_problem_text(std::size_t number, const std::filesystem::path& path, std::string_view error) {
  return "timelapse segment " + std::to_string(number) + " (" + path.string() + ") could not be read and is left out: " +
         std::string(error);
}

Status write_document_payload(const std::filesystem::path& reserved, const format::NativeSaveBytes& payload) {
  auto written = format::write_native_document_file(reserved, payload);
  if (!written) return std::move(written).error();
  return ok_status();
}

// One snapshot through the reservation rules; counted saved or failed.
void write_counted_snapshot(const GraphicsRecoveryInputs& in, std::string_view key, std::string_view extension,
                            const std::optional<std::filesystem::path>& own_path,
                            const document::RecoverySnapshotWriter& write, GraphicsRecoveryResult& out) {
  if (!in.recovery_folder) {
    ++out.tally.failed;  // the recovery directory is unavailable
    return;
  }
  auto snapshot = document::write_recovery_snapshot(*in.recovery_folder, in.recovery_namespace, key, extension,
                                                    own_path, write);
  if (!snapshot) {
    ++out.tally.failed;
    return;
  }
  ++out.tally.saved;
  out.written.push_back(*snapshot);
}

void write_document_copy(const GraphicsRecoveryInputs& in, const TileStoreHandle& tiles,
                         RecoveryDocumentSource& doc, GraphicsRecoveryResult& out) {
  CappedTimelapseSegments recordings = load_timelapse_segments_capped(doc.timelapse_segments);
  if (!recordings.problems.empty() ||
      (recordings.segments.empty() && (!doc.timelapse_segments.empty() || doc.recording_in_progress))) {
    ++out.tally.recording_problems;
  }
  auto payload = doc.build ? doc.build(tiles, std::move(recordings.segments))
                           : Result<format::NativeSaveBytes>(make_error(ErrorCode::invalid, "no document writer"));
  if (!payload) {
    ++out.tally.failed;
    return;
  }
  const std::string key = "tab" + std::to_string(doc.tab_id);
  write_counted_snapshot(
      in, key, "kelvarin", doc.own_path,
      [&payload](const std::filesystem::path& reserved) { return write_document_payload(reserved, *payload); }, out);
}

void write_book_copy(const GraphicsRecoveryInputs& in, const TileStoreHandle& tiles, RecoveryBookSource& book,
                     GraphicsRecoveryResult& out) {
  if (!book.build_payload || !book.write_project || !book.build_payload(tiles, out.tally.recording_problems)) {
    ++out.tally.failed;
    return;
  }
  write_counted_snapshot(in, "book", "tamselbook", book.own_path, book.write_project, out);
}

bool is_quit_answer(const MessageBoxAnswer& a) {
  return a.button == 0 || a.plain == MsgPlain::yes || a.plain == MsgPlain::ok;
}

}  // namespace

std::string graphics_stopped_dialog_text(gpu::GraphicsFailureKind kind) {
  std::string text = "Tamsel stopped drawing after ";
  text += gpu::graphics_failure_kind_name(kind);
  text +=
      ". The app parked both graphics surfaces to protect the open session.\n\nSave Recovery Copies and Quit "
      "writes every modified document and Book to Tamsel's crash-recovery folder without replacing your files. "
      "Tamsel will offer those copies on the next launch. Recent GPU-only pixels or an unfinished gesture may be "
      "incomplete.\n\nQuit Without New Copies keeps any periodic recovery snapshots already on disk. Keep Open "
      "leaves this session in memory, but it cannot draw or preview.";
  return text;
}

CappedTimelapseSegments load_timelapse_segments_capped(std::span<const animation::TimelapseSegment> segments,
                                                       std::uint64_t cap) {
  CappedTimelapseSegments out;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(segments[i].path, ec);
    if (ec) {
      out.problems.push_back(timelapse_problem_text(i + 1, segments[i].path, ec.message()));
      continue;
    }
    // Saturating: sizes beyond the cap can never come back under it.
    total = size > cap || total > cap - size ? cap + 1 : total + size;
  }
  if (total > cap) return out;
  out.problems.clear();
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // Read against the cap itself, so a file that grew since cannot break it.
    auto bytes = platform::read_regular_file(segments[i].path, std::min(cap, animation::kMaxTimelapseSegmentBytes));
    if (!bytes) {
      out.problems.push_back(timelapse_problem_text(i + 1, segments[i].path, bytes.error().message));
      continue;
    }
    out.segments.push_back(
        {std::move(bytes).value(), segments[i].frame_count, segments[i].width, segments[i].height});
  }
  return out;
}

GraphicsRecoveryResult write_gpu_recovery_copies(const GraphicsRecoveryInputs& in) {
  GraphicsRecoveryResult out;
  if (!in.tile_store || !in.tile_store->device || !in.sources) return out;

  const TileDetachReport detached = in.tile_store->device->abandon(in.readback_budget);
  out.gpu_newer_tiles = detached.gpu_newer_lost;
  in.sources->end_pending_edits();
  in.sources->mark_recovery_copies_written();

  // Every container below reads its tiles' CPU copies; no GPU work is done.
  const TileStoreHandle cpu_tiles{in.tile_store->device, true};
  for (RecoveryDocumentSource& doc : in.sources->modified_documents()) write_document_copy(in, cpu_tiles, doc, out);
  if (auto book = in.sources->modified_book()) write_book_copy(in, cpu_tiles, *book, out);
  return out;
}

std::string recovery_result_text(const GraphicsRecoveryResult& result) {
  const std::string note =
      result.gpu_newer_tiles != 0
          ? std::to_string(result.gpu_newer_tiles) +
                " layer tile(s) had newer GPU-only pixels. Their last CPU-held versions were saved, so the most "
                "recent pixels may be incomplete."
          : std::string("All retained layer tiles already had current CPU copies.");
  const RecoveryCopyTally& t = result.tally;
  std::string body;
  if (t.failed != 0) {
    body = "Tamsel saved " + std::to_string(t.saved) + " recovery snapshot(s), but " + std::to_string(t.failed) +
           " snapshot(s) could not be written.\n\n" + note +
           "\n\nYou can keep the failed session open while you investigate storage, or quit now.";
  } else if (t.saved != 0) {
    body = "Tamsel saved " + std::to_string(t.saved) + " recovery snapshot(s). They will be offered on the next launch.\n\n" +
           note;
  } else {
    body =
        "No modified document needed a new recovery snapshot. Existing document files and periodic recovery "
        "copies were left unchanged.\n\n" +
        note;
  }
  if (t.recording_problems != 0) {
    body += "\n\nRecordings from " + std::to_string(t.recording_problems) +
            " document/page(s) could not be included because they exceeded the recovery size limit or their "
            "temporary files could not be read. Their artwork recovery was still attempted.";
  }
  return body;
}

bool show_graphics_stopped_dialog(const std::optional<gpu::GraphicsFailure>& stopped,
                                  bool& quit_after_graphics_stop, MessageBoxes& boxes,
                                  const GraphicsRecoveryInputs& recovery) {
  if (quit_after_graphics_stop || !stopped) return false;
  const std::string_view choices[] = {kSaveRecoveryCopiesAndQuit, kQuitWithoutNewCopies, kKeepOpen};
  const MessageBoxAnswer answer = boxes.ask(MessageBoxLevel::error, kGraphicsStoppedDialogTitle,
                                            graphics_stopped_dialog_text(stopped->kind), choices);
  if (answer.button == 1 || answer.plain == MsgPlain::no) {
    quit_after_graphics_stop = true;  // no file is written or deleted
    return true;
  }
  if (!(answer.button == 0 || answer.plain == MsgPlain::yes)) return false;  // Keep Open, or the box was closed

  const GraphicsRecoveryResult result = write_gpu_recovery_copies(recovery);
  const bool troubled = result.tally.failed != 0 || result.tally.recording_problems != 0;
  const std::string_view troubled_buttons[] = {kQuitTamsel, kKeepOpen};
  const std::string_view plain_buttons[] = {kQuitTamsel};
  const MessageBoxAnswer after =
      boxes.ask(troubled ? MessageBoxLevel::error : MessageBoxLevel::information, kRecoveryResultTitle,
                recovery_result_text(result),
                troubled ? std::span<const std::string_view>(troubled_buttons) : std::span<const std::string_view>(plain_buttons));
  if (!is_quit_answer(after)) return false;
  quit_after_graphics_stop = true;
  return true;
}

}  // namespace tamsel::render
