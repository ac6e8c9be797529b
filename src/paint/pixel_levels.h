#pragma once
// The Levels filter's tone tables: a master curve for the whole image and,
// optionally, one curve each for red, green and blue, turned into three
// 256-entry byte tables. A channel curve shapes its channel first and the
// master curve acts on its result.
//
// Threads: pure; any thread.

#include <array>
#include <cstdint>
#include <optional>

#include "document/adjustment_params.h"

namespace tamsel::paint {

// input black, input white, gamma, output black, output white (0..1 scales;
// gamma clamped to 0.01..9.99 when used). The identity is exactly 0, 1, 1, 0, 1.
using LevelsChannel = document::LevelsParams;

struct LevelsSettings {
  std::optional<std::array<LevelsChannel, 3>> channels;  // red, green, blue; absent: identity
  LevelsChannel master;
  friend bool operator==(const LevelsSettings&, const LevelsSettings&) = default;
};

// Red, then green, then blue: entry i of a table is the new value of input i.
using ChannelTables = std::array<std::uint8_t, 768>;

ChannelTables build_levels_tables(const LevelsSettings& settings);

}  // namespace tamsel::paint
