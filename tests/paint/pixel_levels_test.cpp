#include "paint/pixel_levels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace tamsel::paint {
namespace {

std::array<std::uint8_t, 256> table_of(const ChannelTables& t, int c) {
  std::array<std::uint8_t, 256> out{};
  std::copy_n(t.begin() + c * 256, 256, out.begin());
  return out;
}

std::array<std::uint8_t, 256> identity_table() {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
  return t;
}

LevelsSettings red_curve(LevelsChannel red, LevelsChannel master = {}) {
  LevelsSettings s;
  s.channels = std::array<LevelsChannel, 3>{red, LevelsChannel{}, LevelsChannel{}};
  s.master = master;
  return s;
}

TEST(PixelLevels, IdentityAndMasterOnly) {
  const ChannelTables ident = build_levels_tables({});
  for (int c = 0; c < 3; ++c) EXPECT_EQ(table_of(ident, c), identity_table());
  // No channel curves: all three tables are the master's.
  LevelsSettings s;
  s.master = {0.1f, 0.8f, 1.7f, 0.05f, 0.9f};
  const ChannelTables t = build_levels_tables(s);
  EXPECT_EQ(table_of(t, 0), table_of(t, 1));
  EXPECT_EQ(table_of(t, 0), table_of(t, 2));
  EXPECT_NE(table_of(t, 0), identity_table());
}

TEST(PixelLevels, SingleChannelCurves) {
  // Red input black 0.5 under an identity master: the ramp starts at level 127.5.
  const ChannelTables t = build_levels_tables(red_curve({0.5f, 1, 1, 0, 1}));
  const auto red = table_of(t, 0);
  for (int i = 0; i <= 127; ++i) ASSERT_EQ(red[i], 0) << i;
  EXPECT_EQ(red[128], 1);  // Q(0.5 / 127.5)
  EXPECT_EQ(red[255], 255);
  EXPECT_EQ(table_of(t, 1), identity_table());
  EXPECT_EQ(table_of(t, 2), identity_table());

  struct Case {
    LevelsChannel curve;
    int input, output;
  };
  const Case cases[] = {
      {{0.5f, 0.5f, 1, 0, 1}, 127, 0},      // width floored: a hard threshold
      {{0.5f, 0.4f, 1, 0, 1}, 128, 255},
      {{0, 1, 1, 1, 0}, 200, 55},            // output black above white inverts
      {{0, 1, 0, 0, 1}, 254, 172},           // gamma 0 counts as 0.01: (254/255)^100
      {{0, 1, -3, 0, 1}, 254, 172},
      {{0, 1, 50, 0, 1}, 1, 146},            // gamma 50 counts as 9.99
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table_of(build_levels_tables(red_curve(c.curve)), 0)[c.input], c.output) << c.input;
    LevelsSettings master_only;
    master_only.master = c.curve;
    EXPECT_EQ(table_of(build_levels_tables(master_only), 2)[c.input], c.output) << c.input;
  }
}

TEST(PixelLevels, ChannelCurveIsComposedBeforeTheMaster) {
  const ChannelTables t = build_levels_tables(red_curve({0, 1, 0.5f, 0, 1}, {0, 1, 2, 0, 1}));
  EXPECT_EQ(table_of(t, 0)[64], 64);  // ((64/255)^2)^0.5, not quantised in between
  LevelsSettings master_only;
  master_only.master = {0, 1, 2, 0, 1};
  const ChannelTables m = build_levels_tables(master_only);
  EXPECT_EQ(table_of(t, 1), table_of(m, 1));
  EXPECT_EQ(table_of(t, 2), table_of(m, 2));
  EXPECT_NE(table_of(t, 0), table_of(m, 0));
}

}  // namespace
}  // namespace tamsel::paint
