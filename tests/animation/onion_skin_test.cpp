#include "animation/onion_skin.h"

#include <gtest/gtest.h>

#include <limits>

namespace tamsel::animation {
namespace {

// Offsets within 12 either way are added once; the list never grows past 8
// by any of the three adding operations.
TEST(OnionSkin, AddingKeepsTheLimits) {
  OnionSkinList list;
  for (const int refused : {0, 13, -13}) EXPECT_FALSE(add_relative_onion_entry(list, refused)) << refused;
  EXPECT_TRUE(add_relative_onion_entry(list, 12));
  EXPECT_TRUE(add_relative_onion_entry(list, -12));
  EXPECT_FALSE(add_relative_onion_entry(list, 12));
  toggle_plain_onion_entry(list);
  for (int f = 0; f < 10; ++f) toggle_fixed_onion_entry(list, 100 + f);
  EXPECT_EQ(list.entries.size(), kMaxOnionEntries);
  EXPECT_FALSE(add_relative_onion_entry(list, 3));
  toggle_plain_onion_entry(list);  // removes it
  EXPECT_EQ(list.entries.size(), kMaxOnionEntries - 1);
  toggle_fixed_onion_entry(list, 100);  // removes frame 100
  EXPECT_EQ(list.entries.size(), kMaxOnionEntries - 2);
  remove_onion_entry(list, 99);
  EXPECT_EQ(list.entries.size(), kMaxOnionEntries - 2);
  EXPECT_FLOAT_EQ(list.entries.front().opacity, list.default_opacity);
}

// Normalising drops invalid offsets and repeats, clamps opacities.
TEST(OnionSkin, NormaliseCleansAReadList) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<OnionSkinEntry> entries{{0, 1, 0.5f},  {1, 7, 0.01f}, {0, 0, 0.5f}, {1, 7, 0.9f},
                                      {2, 3, 3.0f},  {2, 9, 0.5f},  {0, -2, nan}, {0, 13, 0.5f}};
  normalize_onion_skin_entries(entries);
  const std::vector<OnionSkinEntry> expected{{0, 1, 0.5f}, {1, 7, 0.05f}, {2, 3, 1.0f}, {0, -2, 0.45f}};
  EXPECT_EQ(entries, expected);

  std::vector<OnionSkinEntry> many;
  for (int i = 1; i <= 10; ++i) many.push_back({0, i, 0.5f});
  normalize_onion_skin_entries(many);
  EXPECT_EQ(many.size(), kMaxOnionEntries);
}

}  // namespace
}  // namespace tamsel::animation
