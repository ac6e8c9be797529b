#pragma once
// Small shared services: the run-length packing of retained pixels and its
// strict unpacking, the label and extension of an audio source, the file name
// of an embedded original, the limits of a stored pattern fill, the brush
// tip mask made from an imported image, the recency list of resident tiles,
// the two-finger gesture frame and the shared cancel flag.
// Threads: plain functions of their arguments, except `SharedFlag`, which a
// worker reads while another thread sets it.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "common/result.h"

namespace tamsel::paint {

// Stops the process: a recency list lost its head slot.
[[noreturn]] void list_without_head_slot();

struct PixelRegion {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRegion&, const PixelRegion&) = default;
};

// RGBA8 pixels in the packed tile form: method 1 and (u32 run, 4-byte pixel)
// pairs, or method 0 and the raw bytes when runs would be longer.
struct PackedPixels {
  std::vector<uint8_t> bytes;
  PixelRegion region;
};

PackedPixels pack_pixels_rle(PixelRegion region, std::span<const uint8_t> rgba);
// Exactly width*height*4 bytes, or none for any malformed input.
std::optional<std::vector<uint8_t>> image_to_rgba8(const PackedPixels& packed);

// An audio track's source: a file, or embedded bytes with a stored name.
struct AudioFileSource {
  std::filesystem::path path;
};
struct AudioEmbeddedSource {
  std::string name = "audio";
};
using AudioSource = std::variant<AudioFileSource, AudioEmbeddedSource>;

// The track's label: the embedded name, or the file name of the path (the
// whole path when it has none).
std::string path_to_display_string(const AudioSource& source);
// The lower-case extension that picks the decoder; none without one.
std::optional<std::string> source_file_extension(const AudioSource& source);

// The stored name of an embedded original trimmed, or "smart-object-original".
std::string smart_object_original_name(std::string_view stored);

struct PatternFillLimits {
  std::span<const uint8_t> pixels;
  double scale = 1, offset_x = 0, offset_y = 0;
  uint32_t width = 0, height = 0;
};
// True when a stored pattern fill is usable.
bool check_embedded_image_limits(const PatternFillLimits& fill);

// Imported tip images are reduced so that the longer side is at most this.
inline constexpr uint32_t kTipMaskMaxSide = 512;

struct TipMaskImage {
  std::vector<uint8_t> pixels;  // one byte per pixel, 255 = full paint
  uint64_t width = 0, height = 0;
};
// A brush tip from a decoded straight-RGBA8 image (`rgba` holds width x
// height pixels): reduced to kTipMaskMaxSide with a tent filter, then the
// alpha channel, or the inverted luminance when every pixel is opaque (alpha
// above 249), so dark marks on white paper become paint. An empty image or
// one whose bytes do not match its size gives an error.
Result<TipMaskImage> brush_tip_mask_from_image(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);

// The recency list of the tiles resident on the GPU: slot 0 is the head, the
// head's `next` is the most recently registered tile; freed slots wait on
// `vacant` for reuse.
template <typename Tile>
struct TileRecencyList {
  struct Slot {
    std::weak_ptr<const Tile> tile;
    uint64_t next = 0, prev = 0;
  };
  std::vector<Slot> slots{Slot{}};
  std::vector<uint64_t> vacant;
};
// Registers a tile that became resident as the most recent one; answers its
// slot. A list without its head slot is a broken invariant.
template <typename Tile>
uint64_t register_resident_tile(TileRecencyList<Tile>& list, const std::shared_ptr<const Tile>& tile);

// Two fingers on the canvas: the touch ids in order of arrival, their current
// positions, and the ids to leave out (a finger that landed on a panel).
struct TwoFingerState {
  std::vector<uint64_t> order;
  std::unordered_map<uint64_t, std::array<float, 2>> positions;
  std::unordered_set<uint64_t> ignored;
};
struct TwoFingerFrame {
  bool valid = false;
  uint64_t first_id = 0, second_id = 0;  // the newest finger, then the one before
  float center_x = 0, center_y = 0;
  float distance = 1;  // at least 1
  float angle = 0;     // radians, from the newest finger to the other
  friend bool operator==(const TwoFingerFrame&, const TwoFingerFrame&) = default;
};
// The frame of the two newest fingers that count; invalid without two.
void two_finger_gesture_frame(const TwoFingerState& state, TwoFingerFrame& frame);

// A cancel flag shared with a worker thread, read and set under its mutex. A
// holder that failed while holding it marks it `poisoned`; a poisoned flag is
// left as it is.
struct SharedFlag {
  std::mutex mutex;
  std::condition_variable changed;
  bool value = false;
  bool poisoned = false;
};
// Sets the flag (unless poisoned) and wakes one waiter.
void set_shared_flag(SharedFlag& flag);
// The flag's value as the worker sees it.
bool read_shared_flag(SharedFlag& flag);

template <typename Tile>
uint64_t register_resident_tile(TileRecencyList<Tile>& list, const std::shared_ptr<const Tile>& tile) {
  if (list.slots.empty()) list_without_head_slot();
  uint64_t index = 0;
  if (!list.vacant.empty()) {
    index = list.vacant.back();
    list.vacant.pop_back();
  } else {
    index = list.slots.size();
    list.slots.emplace_back();
  }
  auto& head = list.slots[0];
  auto& slot = list.slots[index];
  slot.tile = tile;  // a reused slot's old handle is released here
  slot.next = head.next;
  slot.prev = 0;
  if (head.next != 0) list.slots[head.next].prev = index;
  list.slots[0].next = index;
  return index;
}

}  // namespace tamsel::paint
