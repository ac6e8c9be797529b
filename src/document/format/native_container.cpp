#include "document/format/native_container.h"

#include <cstring>
#include <new>

namespace tamsel::format {

Result<DocFileV70> decode_manifest_entry(uint32_t version, std::span<const uint8_t> record) {
  if (version < 42 || version > kCurrentFormatVersion)
    return make_error(ErrorCode::unsupported, "unsupported file version " + std::to_string(version));
  auto r = decode_slice<DocFileV70>(record, WireContext{version});
  if (!r) return r.error();
  r->doc.format_version = kCurrentFormatVersion;
  return r;
}

Status reencode_container_as_raw_stream(Bytes& out, const DocFileV70& record) {
  VectorSink sink(std::move(out));
  Status st = encode_record(record, sink, WireContext{kCurrentFormatVersion});
  out = sink.take();
  return st;
}

namespace {

struct MovedStream {
  uint64_t id = 0;
  TileList* tiles = nullptr;
  MovedTiles moved;
};

void restore_all(std::vector<MovedStream>& streams) {
  for (MovedStream& s : streams) restore_tiles(*s.tiles, std::move(s.moved));
  streams.clear();
}

template <class R>
void move_group(std::vector<R>& records, std::vector<MovedStream>& out) {
  for (R& r : records) {
    MovedTiles m = move_tiles_out(r.tiles);
    if (m.owned.empty()) continue;
    out.push_back(MovedStream{r.id, &r.tiles, std::move(m)});
  }
}

std::vector<RecordTileStream> views(const std::vector<MovedStream>& streams) {
  std::vector<RecordTileStream> v;
  v.reserve(streams.size());
  for (const MovedStream& s : streams) v.push_back(RecordTileStream{s.id, s.moved.view()});
  return v;
}

}  // namespace

Result<Bytes> write_native_container(DocFileV70& record,
                                     std::optional<std::span<const uint8_t>> thumbnail) {
  const uint32_t saved_version = record.doc.format_version;
  record.doc.format_version = kCurrentFormatVersion;
  std::vector<MovedStream> layers, masks, gmasks;
  move_group(record.doc.layers, layers);
  move_group(record.doc.masks, masks);
  move_group(record.folder_masks, gmasks);
  auto undo = [&] {
    restore_all(layers);
    restore_all(masks);
    restore_all(gmasks);
    record.doc.format_version = saved_version;
  };

  Bytes manifest;
  manifest.reserve(1024);
  manifest.insert(manifest.end(), kStreamMarker.begin(), kStreamMarker.end());
  VectorSink sink(std::move(manifest));
  if (auto st = encode_record(record, sink, WireContext{kCurrentFormatVersion}); !st) {
    undo();
    return make_error(st.error().code, "native manifest encode failed: " + st.error().message);
  }
  manifest = sink.take();
  auto zip = assemble_native_container(manifest, views(layers), views(masks), views(gmasks),
                                       thumbnail);
  undo();
  if (!zip) return zip.error();
  return zip;
}

Result<ContainerReadResult> read_native_container_stream(std::span<const uint8_t> bytes) {
  auto extracted = extract_container_entries(bytes);
  if (!extracted) return extracted.error();
  ExtractedContainer& c = *extracted;
  if (auto st = check_container_mimetype(c); !st) return st.error();
  auto view = locate_manifest(c);
  if (!view) return view.error();
  auto record = decode_manifest_entry(view->version, view->record);
  if (!record) {
    return make_error(record.error().code,
                      "the document's manifest failed to decode: " + record.error().message);
  }
  attach_container_tiles(c, record->doc.layers, record->doc.masks, record->folder_masks,
                         c.warnings);

  ContainerReadResult out;
  try {
    out.raw_stream.reserve(bytes.size());
  } catch (const std::exception&) {
    return make_error(ErrorCode::limit, "not enough memory to rebuild the document stream");
  }
  out.raw_stream.insert(out.raw_stream.end(), kStreamMarker.begin(), kStreamMarker.end());
  if (auto st = reencode_container_as_raw_stream(out.raw_stream, *record); !st) {
    return make_error(st.error().code, "native manifest re-encode failed: " + st.error().message);
  }
  out.warnings = c.warnings.finish();
  return out;
}

}  // namespace tamsel::format

namespace tamsel::format {

Result<Bytes> encode_document_raw_stream(const DocFileV70& record, uint32_t version,
                                         uint64_t limit) {
  // The stored version is the record's own first field; a layout of another
  // version behind it would make a file no reader can follow.
  if (record.doc.format_version != version) {
    return make_error(ErrorCode::invalid,
                      "encode failed: the record says version " +
                          std::to_string(record.doc.format_version) + " but is laid out as " +
                          std::to_string(version));
  }
  LimitedDocumentBuffer buf(limit);
  if (auto st = buf.write(reinterpret_cast<const uint8_t*>(kStreamMarker.data()),
                          kStreamMarker.size());
      !st) {
    return st.error();
  }
  if (auto st = encode_record(record, buf, WireContext{version}); !st) {
    return make_error(st.error().code, "encode failed: " + st.error().message);
  }
  return buf.take();
}

}  // namespace tamsel::format
