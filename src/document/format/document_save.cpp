#include "document/format/document_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "common/panic.h"
#include "document/format/raw_stream_writer.h"
#include "document/format/readback_check.h"
#include "document/format/zip_container.h"
#include "platform/staging_file.h"
#include "platform/system_error_text.h"

namespace tamsel::format {

namespace fs = std::filesystem;

namespace {

std::mutex g_hook_mutex;
NativeSaveFaultHook g_hook;

Status run_hook(NativeSaveStep step, uint64_t bytes, int fd) {
  NativeSaveFaultHook hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_hook;
  }
  if (!hook) return ok_status();
  return hook(step, bytes, fd);
}

// One record's tiles taken out of its list for a tile entry.
struct TakenStream {
  uint64_t id = 0;
  MovedTiles moved;
};

template <class R>
void take_streams(std::vector<R>& records, std::vector<TakenStream>& out) {
  for (R& r : records) {
    MovedTiles m = move_tiles_out(r.tiles);
    if (m.owned.empty()) continue;
    out.push_back(TakenStream{r.id, std::move(m)});
  }
}

// Each stream goes back to the first record with its id, as it came from there.
template <class R>
void restore_streams(std::vector<R>& records, std::vector<TakenStream>& streams,
                     const char* broken) {
  for (TakenStream& s : streams) {
    auto it = std::find_if(records.begin(), records.end(), [&](const R& r) { return r.id == s.id; });
    if (it == records.end()) panic(broken);
    for (uint32_t slot : s.moved.slots) {
      if (slot >= it->tiles.size()) panic("native tile stream came from this exact grid");
    }
    restore_tiles(it->tiles, std::move(s.moved));
  }
  streams.clear();
}

std::vector<RecordTileStream> views(const std::vector<TakenStream>& streams) {
  std::vector<RecordTileStream> v;
  v.reserve(streams.size());
  for (const TakenStream& s : streams) v.push_back(RecordTileStream{s.id, s.moved.view()});
  return v;
}

// The container file is written in pieces so that a large one reports its
// progress; the bytes reach the file in order either way.
constexpr size_t kContainerWriteChunk = 1 << 20;

Status write_container_bytes(int fd, const Bytes& bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    const size_t n = std::min(kContainerWriteChunk, bytes.size() - off);
    const ssize_t w = ::write(fd, bytes.data() + off, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return make_error(ErrorCode::io, platform::errno_text(errno));
    }
    if (w == 0) return make_error(ErrorCode::io, "failed to write whole buffer");
    off += static_cast<size_t>(w);
    if (auto st = run_hook(NativeSaveStep::writing, off, fd); !st) return st;
  }
  return ok_status();
}

Status write_raw_stream(int fd, const VersionedDocument& doc) {
  Status hook_status;
  BufferedFileSink sink(fd, kRawStreamBufferSize, [&](uint64_t written) {
    if (hook_status) hook_status = run_hook(NativeSaveStep::writing, written, fd);
  });
  auto marker = std::span(reinterpret_cast<const uint8_t*>(kStreamMarker.data()), kStreamMarker.size());
  Status st = sink.write(marker);
  if (st) st = write_raw_document_payload(doc, sink);
  if (!hook_status) return hook_status;
  if (!st) return make_error(st.error().code, "encode failed: " + st.error().message);
  if (auto f = sink.flush(); !f) {
    // The buffer's own write failed: the system's text, without the encoder's prefix.
    std::string_view text = f.error().message;
    constexpr std::string_view prefix = "io error: ";
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    return make_error(f.error().code, std::string(text));
  }
  return hook_status;
}

}  // namespace

void set_native_save_fault_hook(NativeSaveFaultHook hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = std::move(hook);
}

NativeClassic build_classic_payload(DocFileV70 encoded) {
  return NativeClassic{encode_version_wrappers(std::move(encoded))};
}

Result<NativeSaveBytes> build_native_save_bytes(DocFileV70 record,
                                                std::optional<std::span<const uint8_t>> thumbnail,
                                                bool classic_requested) {
  if (classic_requested) return NativeSaveBytes{build_classic_payload(std::move(record))};
  record.doc.format_version = kCurrentFormatVersion;
  std::vector<TakenStream> layers, masks, gmasks;
  take_streams(record.doc.layers, layers);
  take_streams(record.doc.masks, masks);
  take_streams(record.folder_masks, gmasks);

  Bytes manifest;
  manifest.reserve(1024);
  manifest.insert(manifest.end(), kStreamMarker.begin(), kStreamMarker.end());
  VectorSink sink(std::move(manifest));
  if (auto st = encode_record(record, sink, WireContext{kCurrentFormatVersion}); !st) {
    return make_error(st.error().code, "native manifest encode failed: " + st.error().message);
  }
  manifest = sink.take();
  {
    auto zip = assemble_native_container(manifest, views(layers), views(masks), views(gmasks),
                                         thumbnail);
    if (zip) return NativeSaveBytes{NativeContainer{std::move(*zip)}};
  }
  // No container: the same document as a raw stream, which has no ZIP32 ceiling.
  manifest = Bytes{};
  restore_streams(record.doc.layers, layers, "native layer stream came from this exact manifest");
  restore_streams(record.doc.masks, masks, "native mask stream came from this exact manifest");
  restore_streams(record.folder_masks, gmasks,
                  "native folder-mask stream came from this exact manifest");
  return NativeSaveBytes{build_classic_payload(std::move(record))};
}

Result<NativeSaveBytes> write_native_container(document::TileDevice& tiles,
                                               const document::Document& doc,
                                               const document::EditHistory& history,
                                               ModelEncodeInput input,
                                               std::optional<std::span<const uint8_t>> thumbnail,
                                               bool classic_requested) {
  auto encoded = encode_document_model(tiles, doc, history, std::move(input));
  if (!encoded) return encoded.error();
  return build_native_save_bytes(std::move(*encoded), thumbnail, classic_requested);
}

Result<NativeClassic> build_classic_payload(document::TileDevice& tiles,
                                            const document::Document& doc,
                                            const document::EditHistory& history,
                                            ModelEncodeInput input) {
  auto encoded = encode_document_model(tiles, doc, history, std::move(input));
  if (!encoded) return encoded.error();
  return build_classic_payload(std::move(*encoded));
}

Result<std::optional<std::string>> write_native_document_file(const fs::path& destination,
                                                               const NativeSaveBytes& payload) {
  auto dest = platform::inspect_save_destination(destination);
  if (!dest) return dest.error();
  auto staging = platform::create_staging_file(*dest);
  if (!staging) return staging.error();
  std::optional<platform::FileIdentity> identity;
  if (auto id = platform::file_identity_of_handle(staging->file.get())) identity = *id;
  auto fail = [&](std::string_view cause) -> Error {
    staging->file.reset();
    dest->held.reset();
    return make_error(ErrorCode::io, platform::fail_staged_write(staging->path, cause, identity));
  };
  const int fd = staging->file.get();

  if (auto st = platform::preserve_destination_acl(*dest, fd); !st) return fail(st.error().message);
  Status written = std::visit(
      [&](const auto& p) -> Status {
        if constexpr (std::is_same_v<std::decay_t<decltype(p)>, NativeContainer>) {
          return write_container_bytes(fd, p.bytes);
        } else {
          return write_raw_stream(fd, p.document);
        }
      },
      payload);
  if (!written) return fail(written.error().message);
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (auto st = run_hook(NativeSaveStep::written, end < 0 ? 0 : static_cast<uint64_t>(end), fd); !st) {
    return fail(st.error().message);
  }
  // Checked before the flush, through the same handle: a file that does not
  // read back is never flushed or published.
  if (auto st = verify_staged_native_file(fd); !st) return fail(st.error().message);
  if (auto st = run_hook(NativeSaveStep::checked, 0, fd); !st) return fail(st.error().message);
  if (auto st = platform::sync_staging_file(fd); !st) return fail(st.error().message);
  struct stat meta {};
  if (::fstat(fd, &meta) != 0) return fail(platform::errno_text(errno));
  if (auto st = run_hook(NativeSaveStep::synced, static_cast<uint64_t>(meta.st_size), fd); !st) {
    return fail(st.error().message);
  }
  // The handle stays open (and locked) through the rename, so that a sweep of
  // leftover staging files never takes this one for a dead writer's.
  if (auto st = platform::commit_staged_file(*dest, staging->path, destination, false); !st) {
    return fail(st.error().message);
  }
  staging->file.reset();
  // The file is whole at its place from here on; a folder that cannot be
  // flushed only leaves the rename's durability unconfirmed, which the user
  // is told instead of a plain success.
  if (auto st = platform::flush_folder_of(destination); !st) {
    return std::optional<std::string>{"the document was saved, but the system could not confirm "
                                      "that it reached the disk: " +
                                      st.error().message};
  }
  return std::optional<std::string>{};
}

}  // namespace tamsel::format
