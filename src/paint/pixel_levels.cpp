#include "paint/pixel_levels.h"

#include <algorithm>
#include <cmath>

#include "document/adjustment_color.h"
#include "document/adjustment_pass.h"

namespace tamsel::paint {
namespace {

bool levels_is_identity(const LevelsChannel& c) { return c == LevelsChannel{}; }

// The curve on the 0..1 scale (ramp width floored at 0.001 of the full range).
float levels_curve(const LevelsChannel& p, float v) {
  const float e = 1.0f / std::clamp(p.gamma, 0.01f, 9.99f);
  const float width = std::max(p.input_white - p.input_black, 0.001f);
  const float t = std::clamp((v - p.input_black) / width, 0.0f, 1.0f);
  const float u = std::pow(t, e);
  return std::clamp(p.output_black + u * (p.output_white - p.output_black), 0.0f, 1.0f);
}

}  // namespace

ChannelTables build_levels_tables(const LevelsSettings& settings) {
  // The master and single-curve tables evaluate the curve on the 0..255 scale
  // (the filter's shared tone table), where the ramp floor is 0.001 of a level.
  const std::array<std::uint8_t, 256> master = document::levels_byte_table(settings.master);
  const bool master_identity = levels_is_identity(settings.master);
  ChannelTables out{};
  for (std::size_t c = 0; c < 3; ++c) {
    const LevelsChannel channel = settings.channels ? (*settings.channels)[c] : LevelsChannel{};
    std::uint8_t* table = out.data() + c * 256;
    if (levels_is_identity(channel)) {
      std::copy(master.begin(), master.end(), table);
    } else if (master_identity) {
      const auto own = document::levels_byte_table(channel);
      std::copy(own.begin(), own.end(), table);
    } else {
      for (int i = 0; i < 256; ++i)
        table[i] = document::unit_to_byte(levels_curve(settings.master, levels_curve(channel, i / 255.0f)));
    }
  }
  return out;
}

}  // namespace tamsel::paint
