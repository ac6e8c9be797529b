#include "document/format/zip_container.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "common/panic.h"
#include "document/format/record_reader.h"

namespace tamsel::format {
namespace {

constexpr uint32_t kRegularFile0644 = 0x81A40000;
constexpr uint64_t kEndSearch = 65'557;  // 22 + the largest comment
constexpr std::string_view kThumbnailName = "Thumbnails/thumbnail.png";

void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool add_overflows(uint64_t& acc, uint64_t v) {
  if (acc > UINT64_MAX - v) return true;
  acc += v;
  return false;
}

Result<uint64_t> stream_size(const RecordTileStream& s) {
  uint64_t size = 4;
  for (const StreamTile& t : s.tiles) {
    if (add_overflows(size, 8) || add_overflows(size, t.body.size()))
      return make_error(ErrorCode::limit, "native tile stream size overflowed");
  }
  return size;
}

Error framing_error(std::string_view why) {
  return make_error(ErrorCode::parse, "not a readable Tamsel container: " + std::string(why));
}

// Raw-deflate inflation into exactly `cap` bytes of room at most.
Result<Bytes> inflate_raw(std::span<const uint8_t> in, uint64_t cap) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) return make_error(ErrorCode::io, "inflater unavailable");
  Bytes out(static_cast<size_t>(cap));
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.next_out = out.data();
  size_t in_left = in.size();
  size_t out_left = out.size();
  int rc = Z_OK;
  // zlib counts in uInt; feed larger spans in pieces.
  while (true) {
    const uInt in_step = static_cast<uInt>(std::min<size_t>(in_left, 1u << 30));
    const uInt out_step = static_cast<uInt>(std::min<size_t>(out_left, 1u << 30));
    zs.avail_in = in_step;
    zs.avail_out = out_step;
    rc = inflate(&zs, Z_NO_FLUSH);
    in_left -= in_step - zs.avail_in;
    out_left -= out_step - zs.avail_out;
    if (rc == Z_STREAM_END || out_left == 0) break;
    if (rc == Z_BUF_ERROR && in_left == 0) break;  // input ended before the stream did
    if (rc != Z_OK) break;
  }
  std::string why = zs.msg ? zs.msg : "";
  inflateEnd(&zs);
  if (rc != Z_STREAM_END && rc != Z_OK && !(rc == Z_BUF_ERROR && out_left == 0)) {
    if (rc == Z_BUF_ERROR) why = "unexpected end of deflate data";
    if (why.empty()) why = "corrupt deflate stream";
    return make_error(ErrorCode::parse, why);
  }
  if (rc == Z_OK && out_left > 0) return make_error(ErrorCode::parse, "unexpected end of deflate data");
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

uint32_t zip_crc32(std::span<const uint8_t> data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  size_t off = 0;
  while (off < data.size()) {
    const uInt step = static_cast<uInt>(std::min<size_t>(data.size() - off, 1u << 30));
    crc = crc32(crc, data.data() + off, step);
    off += step;
  }
  return static_cast<uint32_t>(crc);
}

StoredZipWriter::StoredZipWriter(size_t local_capacity, size_t central_capacity) {
  local.reserve(local_capacity);
  central.reserve(central_capacity);
}

void add_stored_zip_entry(StoredZipWriter& w, std::string_view name, std::span<const uint8_t> data) {
  const uint32_t crc = zip_crc32(data);
  const uint32_t offset = static_cast<uint32_t>(w.local.size());
  const uint32_t size = static_cast<uint32_t>(data.size());
  const uint16_t name_len = static_cast<uint16_t>(name.size());
  Bytes& l = w.local;
  put32(l, kZipLocalSig);
  put16(l, 20);  // version needed
  put16(l, 0);   // flags
  put16(l, 0);   // stored
  put16(l, 0);   // time
  put16(l, 0);   // date
  put32(l, crc);
  put32(l, size);
  put32(l, size);
  put16(l, name_len);
  put16(l, 0);  // extra
  l.insert(l.end(), name.begin(), name.end());
  l.insert(l.end(), data.begin(), data.end());

  Bytes& c = w.central;
  put32(c, kZipCentralSig);
  put16(c, 20);  // made by
  put16(c, 20);  // needed
  put16(c, 0);
  put16(c, 0);
  put16(c, 0);
  put16(c, 0);
  put32(c, crc);
  put32(c, size);
  put32(c, size);
  put16(c, name_len);
  put16(c, 0);  // extra
  put16(c, 0);  // comment
  put16(c, 0);  // disk
  put16(c, 0);  // internal attributes
  put32(c, kRegularFile0644);
  put32(c, offset);
  c.insert(c.end(), name.begin(), name.end());
  ++w.entry_count;
}

Bytes finish_stored_zip(StoredZipWriter&& w) {
  Bytes out = std::move(w.local);
  const uint32_t cd_offset = static_cast<uint32_t>(out.size());
  const uint32_t cd_size = static_cast<uint32_t>(w.central.size());
  out.insert(out.end(), w.central.begin(), w.central.end());
  w.central = Bytes();
  put32(out, kZipEndSig);
  put16(out, 0);
  put16(out, 0);
  put16(out, w.entry_count);
  put16(out, w.entry_count);
  put32(out, cd_size);
  put32(out, cd_offset);
  put16(out, 0);
  return out;
}

Result<Bytes> assemble_tile_stream(std::span<const StreamTile> tiles) {
  uint64_t size = 4;
  for (const StreamTile& t : tiles) {
    if (add_overflows(size, 8) || add_overflows(size, t.body.size()))
      return make_error(ErrorCode::limit, "native tile stream size overflowed");
  }
  Bytes out;
  try {
    out.reserve(static_cast<size_t>(size));
  } catch (const std::exception&) {
    return make_error(ErrorCode::limit, "not enough memory to assemble native tile stream");
  }
  put32(out, static_cast<uint32_t>(tiles.size()));
  for (const StreamTile& t : tiles) {
    put32(out, t.slot);
    put32(out, static_cast<uint32_t>(t.body.size()));
    out.insert(out.end(), t.body.begin(), t.body.end());
  }
  return out;
}

std::string tile_entry_name(std::string_view prefix, uint64_t id) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, id);
  std::string name(prefix);
  name += '/';
  name.append(digits, r.ptr);
  name += ".tiles";
  return name;
}

Result<ContainerSizePlan> plan_container_size(uint64_t manifest_len,
                                              std::span<const RecordTileStream> layers,
                                              std::span<const RecordTileStream> masks,
                                              std::span<const RecordTileStream> folder_masks,
                                              std::optional<uint64_t> thumbnail_len) {
  const Error local_overflow = make_error(ErrorCode::limit, "native container size overflowed");
  const Error central_overflow =
      make_error(ErrorCode::limit, "native central directory size overflowed");
  uint64_t local = 100;
  if (add_overflows(local, manifest_len)) return local_overflow;
  uint64_t central = 112;
  auto add_group = [&](std::span<const RecordTileStream> group, std::string_view prefix) -> Status {
    for (const RecordTileStream& s : group) {
      const uint64_t n = tile_entry_name(prefix, s.id).size();
      auto size = stream_size(s);
      if (!size) return size.error();
      if (add_overflows(local, 30 + n) || add_overflows(local, *size)) return local_overflow;
      if (add_overflows(central, 46 + n)) return central_overflow;
    }
    return ok_status();
  };
  if (auto st = add_group(layers, "layers"); !st) return st.error();
  if (auto st = add_group(masks, "masks"); !st) return st.error();
  if (auto st = add_group(folder_masks, "gmasks"); !st) return st.error();
  if (thumbnail_len) {
    if (add_overflows(local, 30 + kThumbnailName.size()) || add_overflows(local, *thumbnail_len))
      return local_overflow;
    if (add_overflows(central, 46 + kThumbnailName.size())) return central_overflow;
  }
  uint64_t total = local;
  if (add_overflows(total, central) || add_overflows(total, 22)) return local_overflow;
  return ContainerSizePlan{total, central};
}

std::vector<StreamTile> MovedTiles::view() const {
  std::vector<StreamTile> v;
  v.reserve(owned.size());
  for (size_t i = 0; i < owned.size(); ++i) v.push_back(StreamTile{slots[i], owned[i]});
  return v;
}

MovedTiles move_tiles_out(TileList& tiles) {
  MovedTiles m;
  for (size_t i = 0; i < tiles.size(); ++i) {
    if (!tiles[i]) continue;
    m.owned.push_back(std::move(*tiles[i]));
    m.slots.push_back(static_cast<uint32_t>(i));
    tiles[i].reset();
  }
  return m;
}

void restore_tiles(TileList& tiles, MovedTiles&& moved) {
  for (size_t i = 0; i < moved.owned.size(); ++i) {
    if (moved.slots[i] >= tiles.size()) panic("native tile stream came from this exact grid");
    tiles[moved.slots[i]] = std::move(moved.owned[i]);
  }
}

Result<Bytes> assemble_native_container(std::span<const uint8_t> manifest,
                                        std::span<const RecordTileStream> layers,
                                        std::span<const RecordTileStream> masks,
                                        std::span<const RecordTileStream> folder_masks,
                                        std::optional<std::span<const uint8_t>> thumbnail) {
  std::optional<uint64_t> thumb_len;
  if (thumbnail) thumb_len = thumbnail->size();
  auto plan = plan_container_size(manifest.size(), layers, masks, folder_masks, thumb_len);
  if (!plan) return plan.error();
  if (plan->total >= 4'294'967'296ull) {
    return make_error(ErrorCode::limit, "native container would be " + std::to_string(plan->total) +
                                            " bytes, past the 4 GiB ZIP32 ceiling");
  }
  const uint64_t entries =
      2 + layers.size() + masks.size() + folder_masks.size() + (thumbnail ? 1 : 0);
  if (entries > 65'535) {
    return make_error(ErrorCode::limit, "native container would hold " + std::to_string(entries) +
                                            " entries, past the 65535 ZIP32 ceiling");
  }
  std::optional<StoredZipWriter> w;
  try {
    w.emplace(static_cast<size_t>(plan->total), static_cast<size_t>(plan->central));
  } catch (const std::exception&) {
    return make_error(ErrorCode::limit, "not enough memory to assemble native container");
  }
  add_stored_zip_entry(*w, "mimetype",
                       {reinterpret_cast<const uint8_t*>(kContainerMimetype.data()),
                        kContainerMimetype.size()});
  add_stored_zip_entry(*w, "manifest.bin", manifest);
  auto add_group = [&](std::span<const RecordTileStream> group, std::string_view prefix) -> Status {
    for (const RecordTileStream& s : group) {
      auto bytes = assemble_tile_stream(s.tiles);
      if (!bytes) return bytes.error();
      add_stored_zip_entry(*w, tile_entry_name(prefix, s.id), *bytes);
    }
    return ok_status();
  };
  if (auto st = add_group(layers, "layers"); !st) return st.error();
  if (auto st = add_group(masks, "masks"); !st) return st.error();
  if (auto st = add_group(folder_masks, "gmasks"); !st) return st.error();
  if (thumbnail) add_stored_zip_entry(*w, kThumbnailName, *thumbnail);
  return finish_stored_zip(std::move(*w));
}

// ---- Reading ----

void ContainerWarnings::push(std::string text) {
  if (texts.size() < kMaxContainerWarnings) {
    texts.push_back(std::move(text));
  } else {
    ++omitted;
  }
}

std::vector<std::string> ContainerWarnings::finish() const {
  std::vector<std::string> out = texts;
  if (omitted > 0) {
    out.push_back(std::to_string(omitted) + " additional native container damage warning" +
                  (omitted == 1 ? "" : "s") + " omitted");
  }
  return out;
}

std::string utf8_lossy(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    auto f = find_utf8_fault(bytes);
    if (!f) {
      out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      break;
    }
    out.append(reinterpret_cast<const char*>(bytes.data()), f->at);
    out += "\xEF\xBF\xBD";
    bytes = bytes.subspan(f->len == 0 ? bytes.size() : f->at + f->len);
  }
  return out;
}

Result<ExtractedContainer> extract_container_entries(std::span<const uint8_t> bytes) {
  const uint64_t len = bytes.size();
  const uint8_t* base = bytes.data();
  if (len < 22) return framing_error("not a ZIP archive (too short)");
  std::optional<uint64_t> end_at;
  const uint64_t lowest = len > kEndSearch ? len - kEndSearch : 0;
  for (uint64_t pos = len - 22;; --pos) {
    if (get32(base + pos) == kZipEndSig) {
      end_at = pos;
      break;
    }
    if (pos == lowest) break;
  }
  if (!end_at) return framing_error("not a ZIP archive (no end record)");
  const uint16_t count = get16(base + *end_at + 10);
  uint64_t cd = get32(base + *end_at + 16);

  std::vector<uint64_t> headers;
  headers.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    if (cd > len || len - cd < 46 || get32(base + cd) != kZipCentralSig)
      return framing_error("corrupt ZIP central directory");
    const uint64_t var = uint64_t{get16(base + cd + 28)} + get16(base + cd + 30) + get16(base + cd + 32);
    if (len - cd - 46 < var) return framing_error("corrupt ZIP central directory");
    headers.push_back(cd);
    cd += 46 + var;
  }

  ExtractedContainer out;
  uint64_t archive_budget = len + kExtractionSlack;
  for (uint64_t h : headers) {
    const uint8_t* p = base + h;
    const uint16_t name_len = get16(p + 28);
    std::string name = utf8_lossy({p + 46, name_len});
    if (!name.empty() && name.back() == '/') continue;
    auto warn = [&](const std::string& why) { out.warnings.push(name + ": " + why); };
    const uint64_t local = get32(p + 42);
    if (local > len || len - local < 30 || get32(base + local) != kZipLocalSig) {
      warn("corrupt local header");
      continue;
    }
    const uint64_t data_at = local + 30 + get16(base + local + 26) + get16(base + local + 28);
    const uint64_t csize = get32(p + 20);
    const uint64_t usize = get32(p + 24);
    if (data_at > len || len - data_at < csize) {
      warn("runs past the file");
      continue;
    }
    const uint16_t method = get16(p + 10);
    if (method != 0 && method != 8) {
      warn("unsupported method " + std::to_string(method));
      continue;
    }
    std::span<const uint8_t> raw(base + data_at, static_cast<size_t>(csize));
    Bytes data;
    if (method == 0) {
      if (csize != usize) {
        warn("stores " + std::to_string(csize) + " bytes but declares " + std::to_string(usize));
        continue;
      }
      if (usize > archive_budget) {
        warn("declares " + std::to_string(usize) + " extracted bytes, archive extraction budget has " +
             std::to_string(archive_budget) + " remaining");
        continue;
      }
      archive_budget -= usize;
      data.assign(raw.begin(), raw.end());
    } else {
      const uint64_t per_entry =
          csize > UINT64_MAX - kExtractionSlack ? UINT64_MAX : csize + kExtractionSlack;
      if (usize > per_entry) {
        warn("declares " + std::to_string(usize) + " extracted bytes, per-entry extraction budget is " +
             std::to_string(per_entry));
        continue;
      }
      if (usize > archive_budget) {
        warn("declares " + std::to_string(usize) + " extracted bytes, archive extraction budget has " +
             std::to_string(archive_budget) + " remaining");
        continue;
      }
      archive_budget -= usize;
      auto inflated = inflate_raw(raw, usize == 0 ? 1 : usize);
      if (!inflated) {
        warn("failed to inflate: " + inflated.error().message);
        continue;
      }
      if (inflated->size() != usize) {
        warn("decompressed to " + std::to_string(inflated->size()) + " bytes, expected " +
             std::to_string(usize));
        continue;
      }
      data = std::move(*inflated);
    }
    if (zip_crc32(data) != get32(p + 16)) {
      warn("fails its checksum");
      continue;
    }
    out.entries.push_back(ContainerEntry{std::move(name), std::move(data)});
  }
  return out;
}

Status check_container_mimetype(ExtractedContainer& c) {
  for (const ContainerEntry& e : c.entries) {
    if (e.name != "mimetype") continue;
    if (std::string_view(reinterpret_cast<const char*>(e.data.data()), e.data.size()) !=
        kContainerMimetype) {
      return make_error(ErrorCode::parse, "not a Tamsel document (wrong container mimetype)");
    }
    return ok_status();
  }
  c.warnings.push("mimetype: missing or damaged; the document was identified by its manifest instead");
  return ok_status();
}

Result<ManifestView> locate_manifest(const ExtractedContainer& c) {
  for (const ContainerEntry& e : c.entries) {
    if (e.name != "manifest.bin") continue;
    const Bytes& d = e.data;
    if (d.size() < 9 || std::memcmp(d.data(), kStreamMarker.data(), 8) != 0)
      return make_error(ErrorCode::parse, "the document's manifest is not a Tamsel stream");
    if (d.size() < 12) return make_error(ErrorCode::parse, "the document's manifest is truncated");
    const uint32_t version = get32(d.data() + 8);
    if (version < 42 || version > kCurrentFormatVersion)
      return make_error(ErrorCode::unsupported, "unsupported file version " + std::to_string(version));
    return ManifestView{version, std::span<const uint8_t>(d).subspan(8)};
  }
  return make_error(ErrorCode::not_found, "the document's manifest is missing or damaged beyond reading");
}

std::optional<uint64_t> parse_tile_entry_name(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size() + 1 || name.substr(0, prefix.size()) != prefix ||
      name[prefix.size()] != '/')
    return std::nullopt;
  name.remove_prefix(prefix.size() + 1);
  constexpr std::string_view kSuffix = ".tiles";
  if (name.size() < kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix)
    return std::nullopt;
  name.remove_suffix(kSuffix.size());
  if (!name.empty() && name.front() == '+') name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  uint64_t id = 0;
  auto r = std::from_chars(name.data(), name.data() + name.size(), id, 10);
  if (r.ec != std::errc() || r.ptr != name.data() + name.size()) return std::nullopt;
  return id;
}

Result<std::vector<DecodedTile>> decode_tile_stream(std::span<const uint8_t> b) {
  if (b.size() < 4) return make_error(ErrorCode::parse, "tile stream too short");
  const uint32_t count = get32(b.data());
  if (count > kMaxTilesPerStream)
    return make_error(ErrorCode::limit, "tile stream declares " + std::to_string(count) + " tiles");
  std::vector<DecodedTile> tiles;
  tiles.reserve(count);
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t left = b.size() - at;
    if (left < 4) return make_error(ErrorCode::parse, "tile stream truncated at a slot");
    if (left < 8) return make_error(ErrorCode::parse, "tile stream truncated at a length");
    const uint32_t slot = get32(b.data() + at);
    const uint32_t n = get32(b.data() + at + 4);
    if (left - 8 < n) return make_error(ErrorCode::parse, "tile stream truncated in a tile");
    tiles.push_back(DecodedTile{slot, Bytes(b.begin() + at + 8, b.begin() + at + 8 + n)});
    at += 8 + size_t{n};
  }
  if (at != b.size()) return make_error(ErrorCode::parse, "tile stream carries trailing bytes");
  return tiles;
}

void attach_stream_tiles(TileList& tiles, std::vector<DecodedTile>&& stream, std::string_view name,
                         ContainerWarnings& warnings) {
  for (DecodedTile& t : stream) {
    if (t.slot < tiles.size()) {
      tiles[t.slot] = std::move(t.body);
    } else {
      warnings.push(std::string(name) + ": tile slot " + std::to_string(t.slot) + " is out of range");
    }
  }
}

void attach_container_tiles(const ExtractedContainer& c, std::vector<LayerData>& layers,
                            std::vector<MaskData>& masks, std::vector<MaskData>& folder_masks,
                            ContainerWarnings& warnings) {
  // Lookups by name and by id are hashed: an archive may hold 65,535 entries
  // and as many layers, and a scan per entry would make opening quadratic.
  // The first holder of a name or an id wins, as a scan would find it.
  std::unordered_map<std::string_view, const ContainerEntry*> first_of_name;
  first_of_name.reserve(c.entries.size());
  for (const ContainerEntry& e : c.entries) first_of_name.emplace(e.name, &e);
  auto index_of = [](auto& records) {
    std::unordered_map<uint64_t, TileList*> by_id;
    by_id.reserve(records.size());
    for (auto& r : records) by_id.emplace(r.id, &r.tiles);
    return by_id;
  };
  const auto layer_tiles = index_of(layers);
  const auto mask_tiles = index_of(masks);
  const auto folder_mask_tiles = index_of(folder_masks);
  auto find = [](const std::unordered_map<uint64_t, TileList*>& by_id, uint64_t id) -> TileList* {
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : it->second;
  };

  for (const ContainerEntry& entry : c.entries) {
    // A name stored twice is handled twice, with the first copy's data.
    const ContainerEntry* first = first_of_name.at(entry.name);
    TileList* target = nullptr;
    const char* missing = nullptr;
    std::optional<uint64_t> id;
    if ((id = parse_tile_entry_name(entry.name, "layers"))) {
      missing = ": no such layer";
      target = find(layer_tiles, *id);
    } else if ((id = parse_tile_entry_name(entry.name, "masks"))) {
      missing = ": no such layer mask";
      target = find(mask_tiles, *id);
    } else if ((id = parse_tile_entry_name(entry.name, "gmasks"))) {
      missing = ": no such folder mask";
      target = find(folder_mask_tiles, *id);
    } else {
      continue;
    }
    auto stream = decode_tile_stream(first->data);
    if (!stream) {
      warnings.push(entry.name + ": " + stream.error().message);
      continue;
    }
    if (!target) {
      warnings.push(entry.name + missing);
      continue;
    }
    attach_stream_tiles(*target, std::move(*stream), entry.name, warnings);
  }
}

}  // namespace tamsel::format
