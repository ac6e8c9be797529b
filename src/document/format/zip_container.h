#pragma once
// The native container's ZIP layer: our own stored-entry writer (every byte of
// the archive is fixed: no times, extras or data descriptors), tile streams,
// the size plan, and the salvaging reader that extracts entries within budgets
// and turns damaged entries into warnings.
//
// Threading: pure functions over the bytes handed in; run on the caller's thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "document/format/byte_sink.h"
#include "document/format/stored_records.h"

namespace tamsel::format {

inline constexpr std::string_view kContainerMimetype = "application/x-tamsel";
inline constexpr std::string_view kStreamMarker = "KELVARIN";
inline constexpr uint32_t kMaxTilesPerStream = 4096;
inline constexpr uint64_t kExtractionSlack = 67'108'864;  // 64 MiB
inline constexpr size_t kMaxContainerWarnings = 16;
// Record signatures: local file header, central directory entry, end of central directory.
inline constexpr uint32_t kZipLocalSig = 0x04034B50;
inline constexpr uint32_t kZipCentralSig = 0x02014B50;
inline constexpr uint32_t kZipEndSig = 0x06054B50;

// The ZIP CRC-32 (reflected 0xEDB88320, initial all ones, final complement).
uint32_t zip_crc32(std::span<const uint8_t> data);

// An archive under construction: local area and central directory.
struct StoredZipWriter {
  Bytes local;
  Bytes central;
  uint16_t entry_count = 0;
  StoredZipWriter(size_t local_capacity = 0, size_t central_capacity = 0);
};

// Appends one stored entry. Sizes and offsets are written as 32-bit values
// unchecked: callers keep within them through plan_container_size.
void add_stored_zip_entry(StoredZipWriter& w, std::string_view name, std::span<const uint8_t> data);
// Appends the central directory and the end record; returns the archive.
Bytes finish_stored_zip(StoredZipWriter&& w);

// One tile of a stream: its slot in the record's tile list and its body.
struct StreamTile {
  uint32_t slot = 0;
  std::span<const uint8_t> body;
};

// A record's tiles bound for one tile entry.
struct RecordTileStream {
  uint64_t id = 0;
  std::vector<StreamTile> tiles;
};

// u32 count, then per tile u32 slot, u32 length and the body.
Result<Bytes> assemble_tile_stream(std::span<const StreamTile> tiles);

struct ContainerSizePlan {
  uint64_t total = 0;
  uint64_t central = 0;
  friend bool operator==(const ContainerSizePlan&, const ContainerSizePlan&) = default;
};

Result<ContainerSizePlan> plan_container_size(uint64_t manifest_len,
                                              std::span<const RecordTileStream> layers,
                                              std::span<const RecordTileStream> masks,
                                              std::span<const RecordTileStream> folder_masks,
                                              std::optional<uint64_t> thumbnail_len);

// "layers/{id}.tiles" and its kin; prefix is "layers", "masks" or "gmasks".
std::string tile_entry_name(std::string_view prefix, uint64_t id);

// Moves the present slots of a tile list into a stream (ascending slot order),
// leaving the slots empty. The stream's spans point into `owned`.
struct MovedTiles {
  std::vector<Bytes> owned;
  std::vector<uint32_t> slots;
  std::vector<StreamTile> view() const;
};
MovedTiles move_tiles_out(TileList& tiles);
// Puts moved tiles back into their slots.
void restore_tiles(TileList& tiles, MovedTiles&& moved);

// The whole container in memory from its manifest bytes ("KELVARIN" + record
// with every slot empty) and its streams, in the writer's entry order. Fails
// (the caller then saves a raw stream) on overflow, the 4 GiB or 65,535-entry
// ZIP32 ceilings, or memory.
Result<Bytes> assemble_native_container(std::span<const uint8_t> manifest,
                                        std::span<const RecordTileStream> layers,
                                        std::span<const RecordTileStream> masks,
                                        std::span<const RecordTileStream> folder_masks,
                                        std::optional<std::span<const uint8_t>> thumbnail);

// ---- Reading ----

struct ContainerEntry {
  std::string name;
  Bytes data;
};

// At most 16 damage texts, then a count of the rest.
struct ContainerWarnings {
  std::vector<std::string> texts;
  uint64_t omitted = 0;
  void push(std::string text);
  // The texts, closed by "{} additional native container damage warning{} omitted".
  std::vector<std::string> finish() const;
};

struct ExtractedContainer {
  std::vector<ContainerEntry> entries;  // central-directory order; failed entries left out
  ContainerWarnings warnings;
};

// ZIP framing and extraction within the budgets. Framing failures give
// "not a readable Tamsel container: ..."; damaged entries become warnings.
Result<ExtractedContainer> extract_container_entries(std::span<const uint8_t> bytes);

// The mimetype check: a wrong one fails the read; a missing one is a warning.
Status check_container_mimetype(ExtractedContainer& c);

// The manifest's record bytes (from the version on) and its version, 42..70.
struct ManifestView {
  uint32_t version = 0;
  std::span<const uint8_t> record;
};
Result<ManifestView> locate_manifest(const ExtractedContainer& c);

// The id of "prefix/{decimal}.tiles" (one optional leading '+'), if it is one.
std::optional<uint64_t> parse_tile_entry_name(std::string_view name, std::string_view prefix);

struct DecodedTile {
  uint32_t slot = 0;
  Bytes body;
};
Result<std::vector<DecodedTile>> decode_tile_stream(std::span<const uint8_t> bytes);

// Puts each body into its slot (the last one given for a slot wins); a slot
// outside the list is a warning.
void attach_stream_tiles(TileList& tiles, std::vector<DecodedTile>&& stream, std::string_view name,
                         ContainerWarnings& warnings);

// Step of the container read that feeds every tile entry to the first record
// with its id in the layer, mask or folder-mask list.
void attach_container_tiles(const ExtractedContainer& c, std::vector<LayerData>& layers,
                            std::vector<MaskData>& masks, std::vector<MaskData>& folder_masks,
                            ContainerWarnings& warnings);

// Valid UTF-8 is kept; every invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::span<const uint8_t> bytes);

}  // namespace tamsel::format
