#pragma once
// Saved selection channels: the record, the limits every path into the
// document's channel list goes through, id allocation, the byte-plane run
// length packing used inside history entries, and the check that prepares an
// undo or redo step that restores channels.
//
// Threads: pure functions over values; the channel list itself belongs to the
// document and is changed on the UI thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace tamsel::document {

inline constexpr std::size_t kMaxSelectionChannels = 1024;
inline constexpr std::uint64_t kMaxSelectionChannelPixels = 268'435'456;      // 256 MiB
inline constexpr std::uint64_t kMaxSelectionChannelTotalBytes = 2'147'483'648; // 2048 MiB

struct SelectionChannel {
  std::string name;
  std::vector<std::uint8_t> mask;  // width x height bytes, row-major, 0..255 coverage
  std::uint64_t id = 0;            // unique within the document; never 0 when made here
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The form kept inside history entries; the entry carries the id.
struct PackedSelectionChannel {
  std::string name;
  std::vector<std::uint8_t> packed_mask;  // `pack_bytes_rle` form
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Checks count, unique ids, per-channel size, combined size and mask lengths;
// the first failure wins.
Status validate_selection_channels(std::span<const SelectionChannel> channels);

// Reader path: validates, then replaces `channels` and sets `next_id` past the
// largest id. On failure the given channels are dropped and nothing changes.
Status adopt_loaded_selection_channels(std::vector<SelectionChannel>& channels,
                                       std::uint64_t& next_id,
                                       std::vector<SelectionChannel> loaded);

// An unused id for a new channel of the given size, checked against the limits
// as if the channel were added. The caller stores it and moves `next_id` past it.
Result<std::uint64_t> allocate_selection_channel_id(std::span<const SelectionChannel> channels,
                                                    std::uint64_t next_id, std::uint32_t width,
                                                    std::uint32_t height);

// Validated insertion at min(position, count), used when history puts a channel
// back. On failure the channel is dropped and the list is unchanged.
Status insert_selection_channel(std::vector<SelectionChannel>& channels, std::uint64_t& next_id,
                                SelectionChannel channel, std::size_t position);

// The default name of a new channel: "Channel {n}", n one past the largest
// number N of the channels named "Channel " followed by N (surrounding white
// space ignored, digits with an optional leading "+", within 64 bits); 1
// when there is none, and the largest 64-bit value stays instead of wrapping.
std::string next_selection_channel_name(std::span<const SelectionChannel> channels);

// Appends a channel of the given canvas size with the next unused id, after
// the limit checks of `allocate_selection_channel_id` and a mask of exactly
// width x height bytes; `next_id` moves one past the new id (0 skipped).
// Answers the new id, or the refusal text; nothing changes on failure.
Result<std::uint64_t> add_selection_channel(std::vector<SelectionChannel>& channels, std::uint64_t& next_id,
                                            std::uint32_t width, std::uint32_t height, std::string name,
                                            std::vector<std::uint8_t> mask);

// The channel as a canvas-sized plane: its mask when the sizes agree,
// otherwise its top-left part that overlaps the canvas, zero elsewhere.
std::vector<std::uint8_t> selection_channel_plane(const SelectionChannel& channel, std::uint32_t canvas_width,
                                                  std::uint32_t canvas_height);

// Byte-plane run-length packing: control 0..127 = literal of c + 1 bytes,
// 128..255 = run of c - 125 copies of the next byte. No header, no terminator.
std::vector<std::uint8_t> pack_bytes_rle(std::span<const std::uint8_t> bytes);

// True when `packed` is well formed and decodes to exactly `expected` bytes.
bool rle_decodes_to(std::span<const std::uint8_t> packed, std::uint64_t expected);

// The decoded bytes, or nothing when the data is malformed, decodes to another
// length, or `expected` is above the one-channel cap.
std::optional<std::vector<std::uint8_t>> unpack_bytes_rle(std::span<const std::uint8_t> packed,
                                                          std::uint64_t expected);

// One channel change of a history entry, in the order the step applies them (a
// group's members from the last to the first). `stored` null means the entry
// removes channel `id`; otherwise it adds the stored channel with that id.
struct SelectionChannelChange {
  std::uint64_t id = 0;
  const PackedSelectionChannel* stored = nullptr;
  bool canvas_snapshot = false;  // a canvas snapshot met inside a group
};

struct SelectionChannelRestorePlan {
  std::vector<std::vector<std::uint8_t>> masks;  // decoded, in collection order
  std::size_t max_count = 0;                     // largest length the list reaches
};

// The check the undo and redo steps run before applying an entry that adds or
// removes channels: validates the current list, simulates the changes against
// the limits and decodes every stored mask, so a failure leaves the document
// untouched. A top-level canvas snapshot is checked with
// `validate_selection_channels` on the list it carries instead.
Result<SelectionChannelRestorePlan> plan_selection_channel_restore(
    std::span<const SelectionChannelChange> changes, std::span<const SelectionChannel> current);

}  // namespace tamsel::document
