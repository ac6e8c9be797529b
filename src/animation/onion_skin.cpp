#include "animation/onion_skin.h"

#include <algorithm>
#include <cmath>

namespace tamsel::animation {

namespace {

constexpr std::int32_t kind_code(OnionKind k) { return static_cast<std::int32_t>(k); }

bool valid_offset(std::int32_t offset) { return offset != 0 && offset >= -kMaxOnionOffset && offset <= kMaxOnionOffset; }

// The same entry for the repeat rule: kind 2 has no value.
bool same_onion_entry(const OnionSkinEntry& a, const OnionSkinEntry& b) {
  return a.kind == b.kind && (a.kind == kind_code(OnionKind::plain) || a.value == b.value);
}

bool append_onion_entry(OnionSkinList& list, OnionKind kind, std::int32_t value) {
  if (list.entries.size() >= kMaxOnionEntries) return false;
  list.entries.push_back({kind_code(kind), value, list.default_opacity});
  return true;
}

bool remove_onion_matching(OnionSkinList& list, const OnionSkinEntry& probe) {
  const auto it = std::find_if(list.entries.begin(), list.entries.end(),
                               [&](const OnionSkinEntry& e) { return same_onion_entry(e, probe); });
  if (it == list.entries.end()) return false;
  list.entries.erase(it);
  return true;
}

}  // namespace

bool add_relative_onion_entry(OnionSkinList& list, std::int32_t offset) {
  if (!valid_offset(offset)) return false;
  const OnionSkinEntry probe{kind_code(OnionKind::relative), offset, 0.0f};
  if (std::any_of(list.entries.begin(), list.entries.end(),
                  [&](const OnionSkinEntry& e) { return same_onion_entry(e, probe); })) {
    return false;
  }
  return append_onion_entry(list, OnionKind::relative, offset);
}

void toggle_fixed_onion_entry(OnionSkinList& list, std::int32_t frame) {
  if (!remove_onion_matching(list, {kind_code(OnionKind::fixed), frame, 0.0f})) {
    append_onion_entry(list, OnionKind::fixed, frame);
  }
}

void remove_onion_entry(OnionSkinList& list, std::size_t index) {
  if (index < list.entries.size()) list.entries.erase(list.entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void toggle_plain_onion_entry(OnionSkinList& list) {
  if (!remove_onion_matching(list, {kind_code(OnionKind::plain), 0, 0.0f})) {
    append_onion_entry(list, OnionKind::plain, 0);
  }
}

void normalize_onion_skin_entries(std::vector<OnionSkinEntry>& entries) {
  std::vector<OnionSkinEntry> kept;
  for (OnionSkinEntry e : entries) {
    if (e.kind == kind_code(OnionKind::relative) && !valid_offset(e.value)) continue;
    if (std::any_of(kept.begin(), kept.end(), [&](const OnionSkinEntry& k) { return same_onion_entry(k, e); })) {
      continue;
    }
    e.opacity = std::isfinite(e.opacity) ? std::clamp(e.opacity, 0.05f, 1.0f) : 0.45f;
    kept.push_back(e);
  }
  if (kept.size() > kMaxOnionEntries) kept.resize(kMaxOnionEntries);
  entries = std::move(kept);
}

}  // namespace tamsel::animation
