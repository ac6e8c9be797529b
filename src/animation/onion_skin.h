#pragma once
// The onion-skin entry list of the timeline: at most 8 entries, each a frame
// offset (kind 0, -12..12 without 0), a fixed frame (kind 1) or the one
// entry without a frame value (kind 2), with an opacity in 0.05..1.
//
// UI thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamsel::animation {

inline constexpr std::size_t kMaxOnionEntries = 8;
inline constexpr std::int32_t kMaxOnionOffset = 12;

enum class OnionKind : std::int32_t { relative = 0, fixed = 1, plain = 2 };

struct OnionSkinEntry {
  std::int32_t kind = 0;
  std::int32_t value = 0;
  float opacity = 0.45f;
  friend bool operator==(const OnionSkinEntry&, const OnionSkinEntry&) = default;
};

struct OnionSkinList {
  std::vector<OnionSkinEntry> entries;
  float default_opacity = 0.45f;  // taken by new entries
};

// Adds a relative entry; refuses 0, offsets beyond 12 either way, a full
// list and an offset already listed. Answers whether it was added.
bool add_relative_onion_entry(OnionSkinList& list, std::int32_t offset);
// Removes the fixed entry of `frame`, else adds one when there is room.
void toggle_fixed_onion_entry(OnionSkinList& list, std::int32_t frame);
// Removes the entry at `index` (past the end: nothing).
void remove_onion_entry(OnionSkinList& list, std::size_t index);
// Removes the plain entry, else adds one when there is room.
void toggle_plain_onion_entry(OnionSkinList& list);
// Cleans a list read from a file: invalid offsets and repeats removed (the
// first kept), opacities clamped (not a number: 0.45), at most 8 entries.
void normalize_onion_skin_entries(std::vector<OnionSkinEntry>& entries);

}  // namespace tamsel::animation
