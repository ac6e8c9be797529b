#pragma once
// Builders of the record lists that have no list of their own in memory:
// each gathers one stored list from flags, maps or other records. Pure
// functions; the encoder decides which field each result fills. Results
// follow their source's order (a hash map's order is its own: callers that
// need the same bytes for the same document pass an ordered map).

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tamsel::format {

// (id, byte) for every record whose optional byte is present.
template <class Records, class IdOf, class FlagOf>
std::vector<std::pair<uint64_t, uint8_t>> build_id_flag_list(const Records& records, IdOf id_of,
                                                             FlagOf flag_of) {
  std::vector<std::pair<uint64_t, uint8_t>> out;
  for (const auto& r : records) {
    const std::optional<uint8_t> flag = flag_of(r);
    if (flag) out.emplace_back(id_of(r), *flag);
  }
  return out;
}

// (id, value, number) for every pair listed under an id that is in `ids`.
template <class Map, class IdSet>
std::vector<std::tuple<uint64_t, uint64_t, uint32_t>> build_keyed_reference_list(const Map& map,
                                                                                 const IdSet& ids) {
  std::vector<std::tuple<uint64_t, uint64_t, uint32_t>> out;
  for (const auto& [id, pairs] : map) {
    if (!ids.contains(id)) continue;
    for (const auto& [value, number] : pairs) out.emplace_back(id, value, number);
  }
  return out;
}

struct FlaggedEntry {
  uint64_t id = 0;
  std::array<uint8_t, 16> value{};
  std::array<uint8_t, 4> bytes{};
};
struct StoredFlaggedEntry {
  uint64_t id = 0;
  std::array<uint8_t, 16> value{};
  uint8_t first = 0, third = 0, fourth = 0;
  friend bool operator==(const StoredFlaggedEntry&, const StoredFlaggedEntry&) = default;
};

// Keeps an entry whose id is a key of `map`, whose second byte is 1 and whose
// first byte is not 0; the second byte is not stored.
template <class Map>
std::vector<StoredFlaggedEntry> build_flagged_entry_list(const std::vector<FlaggedEntry>& entries,
                                                         const Map& map) {
  std::vector<StoredFlaggedEntry> out;
  for (const auto& e : entries) {
    if (!map.contains(e.id) || e.bytes[1] != 1 || e.bytes[0] == 0) continue;
    out.push_back({e.id, e.value, e.bytes[0], e.bytes[2], e.bytes[3]});
  }
  return out;
}

// Every (key, byte) entry of the map, in its order.
template <class Map>
std::vector<std::pair<uint32_t, uint8_t>> build_u32_flag_list(const Map& map) {
  std::vector<std::pair<uint32_t, uint8_t>> out;
  out.reserve(std::max<size_t>(4, map.size()));
  for (const auto& [key, flag] : map) out.emplace_back(key, flag);
  return out;
}

}  // namespace tamsel::format
