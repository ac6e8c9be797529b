#include "document/selection_channels.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace tamsel::document {
namespace {

// A channel whose mask is left empty: the size limits never look at the mask,
// so the 2 GiB cases need no memory.
SelectionChannel sized(std::uint64_t id, std::uint32_t w, std::uint32_t h) {
  SelectionChannel c;
  c.id = id;
  c.width = w;
  c.height = h;
  return c;
}
SelectionChannel filled(std::uint64_t id, std::uint32_t w, std::uint32_t h, std::uint8_t v = 255) {
  SelectionChannel c = sized(id, w, h);
  c.mask.assign(std::size_t(w) * h, v);
  return c;
}

const std::string kCountText = "Selection channels exceed the 1024 channel limit.";
const std::string kDimText = "A selection channel has unsupported dimensions (maximum 256 MiB per channel).";
const std::string kTotalText =
    "Selection channels exceed the 2048 MiB combined memory limit. Delete unused channels or reduce the canvas size first.";

TEST(SelectionChannels, ValidationLimitsInOrder) {
  std::vector<SelectionChannel> list;
  for (std::uint64_t i = 1; i <= 1024; ++i) list.push_back(filled(i, 1, 1));
  EXPECT_TRUE(validate_selection_channels(list).ok());
  // The 1,025th fails on the count before its (duplicate, empty) id or size is looked at.
  list.push_back(sized(1, 0, 0));
  EXPECT_EQ(validate_selection_channels(list).error().message, kCountText);

  EXPECT_EQ(validate_selection_channels(std::vector{filled(7, 1, 1), filled(7, 1, 1)}).error().message,
            "Selection channels contain a duplicate ID.");
  EXPECT_EQ(validate_selection_channels(std::vector{sized(1, 0, 100)}).error().message, kDimText);
  EXPECT_EQ(validate_selection_channels(std::vector{sized(1, 16385, 16384)}).error().message, kDimText);

  // Eight full-size channels are exactly 2048 MiB; a ninth crosses the limit.
  // (Masks absent, so the size walk passes and the mask check reports.)
  std::vector<SelectionChannel> big;
  for (std::uint64_t i = 1; i <= 8; ++i) big.push_back(sized(i, 16384, 16384));
  EXPECT_EQ(validate_selection_channels(big).error().message,
            "A selection channel's mask does not match its dimensions.");
  big.push_back(sized(9, 1, 1));
  EXPECT_EQ(validate_selection_channels(big).error().message, kTotalText);

  SelectionChannel short_mask = filled(1, 4, 4);
  short_mask.mask.pop_back();
  EXPECT_EQ(validate_selection_channels(std::vector{short_mask}).error().message,
            "A selection channel's mask does not match its dimensions.");
}

TEST(SelectionChannels, AllocationSkipsUsedIdsAndChecksLimits) {
  std::vector<SelectionChannel> list{filled(1, 2, 2), filled(2, 2, 2), filled(3, 2, 2)};
  EXPECT_EQ(*allocate_selection_channel_id(list, 2, 2, 2), 4u);
  EXPECT_EQ(*allocate_selection_channel_id(list, 0, 2, 2), 4u);  // 0 starts at 1
  EXPECT_EQ(*allocate_selection_channel_id(list, 10, 2, 2), 10u);
  EXPECT_EQ(allocate_selection_channel_id(list, 10, 0, 2).error().message, kDimText);

  // Wrapping from the largest id skips 0.
  std::vector<SelectionChannel> top{filled(std::numeric_limits<std::uint64_t>::max(), 1, 1), filled(1, 1, 1)};
  EXPECT_EQ(*allocate_selection_channel_id(top, std::numeric_limits<std::uint64_t>::max(), 1, 1), 2u);
}

TEST(SelectionChannels, AdoptAndInsertKeepListOnFailure) {
  std::vector<SelectionChannel> doc{filled(5, 1, 1)};
  std::uint64_t next = 6;
  EXPECT_FALSE(adopt_loaded_selection_channels(doc, next, {filled(1, 1, 1), filled(1, 1, 1)}).ok());
  ASSERT_EQ(doc.size(), 1u);
  EXPECT_EQ(next, 6u);

  EXPECT_TRUE(adopt_loaded_selection_channels(doc, next, {filled(3, 1, 1), filled(9, 1, 1)}).ok());
  EXPECT_EQ(doc.size(), 2u);
  EXPECT_EQ(next, 10u);
  EXPECT_TRUE(adopt_loaded_selection_channels(doc, next, {}).ok());
  EXPECT_EQ(next, 1u);
  EXPECT_TRUE(adopt_loaded_selection_channels(doc, next, {filled(std::numeric_limits<std::uint64_t>::max(), 1, 1)}).ok());
  EXPECT_EQ(next, std::numeric_limits<std::uint64_t>::max());

  std::vector<SelectionChannel> list{filled(1, 1, 1), filled(2, 1, 1)};
  next = 3;
  SelectionChannel bad = filled(20, 2, 2);
  bad.mask.resize(3);
  EXPECT_EQ(insert_selection_channel(list, next, bad, 0).error().message,
            "Selection channel mask dimensions do not match.");
  EXPECT_EQ(insert_selection_channel(list, next, filled(2, 1, 1), 0).error().message,
            "Selection channels contain a duplicate ID.");
  EXPECT_EQ(list.size(), 2u);
  ASSERT_TRUE(insert_selection_channel(list, next, filled(20, 1, 1), 99).ok());
  EXPECT_EQ(list.back().id, 20u);
  EXPECT_EQ(next, 21u);
  ASSERT_TRUE(insert_selection_channel(list, next, filled(4, 1, 1), 1).ok());
  EXPECT_EQ(list[1].id, 4u);
  EXPECT_EQ(next, 21u);
}

TEST(SelectionChannels, PackGoldenBlocks) {
  struct Case {
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
  };
  std::vector<std::uint8_t> distinct129(129);
  for (int i = 0; i < 129; ++i) distinct129[i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> lit128{127};
  lit128.insert(lit128.end(), distinct129.begin(), distinct129.begin() + 128);
  lit128.push_back(0);
  lit128.push_back(128);
  const std::vector<Case> cases = {
      {std::vector<std::uint8_t>(200, 9), {255, 9, 195, 9}},
      {{1, 2, 2, 3}, {3, 1, 2, 2, 3}},
      {distinct129, lit128},
      {{}, {}},
      {{5, 5, 5}, {128, 5}},
      {{1, 7, 7, 7, 2}, {0, 1, 128, 7, 0, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pack_bytes_rle(c.in), c.out);
    EXPECT_EQ(unpack_bytes_rle(c.out, c.in.size()), c.in);
  }
}

TEST(SelectionChannels, UnpackRejectsMalformedOrWrongLength) {
  const std::vector<std::uint8_t> packed = pack_bytes_rle(std::vector<std::uint8_t>{1, 2, 3, 3, 3, 3, 4});
  EXPECT_TRUE(unpack_bytes_rle(packed, 7).has_value());
  EXPECT_FALSE(unpack_bytes_rle(packed, 6).has_value());
  EXPECT_FALSE(unpack_bytes_rle(packed, 8).has_value());
  EXPECT_FALSE(unpack_bytes_rle(std::vector<std::uint8_t>{3, 1, 2}, 4).has_value());  // literal cut short
  EXPECT_FALSE(unpack_bytes_rle(std::vector<std::uint8_t>{130}, 5).has_value());      // run without its byte
}

TEST(SelectionChannels, PackRoundTripsRandomMasks) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::uint8_t> mask(rng() % 2000);
    for (auto& b : mask) b = (rng() % 4 == 0) ? static_cast<std::uint8_t>(rng()) : (rng() % 2 ? 0 : 255);
    EXPECT_EQ(unpack_bytes_rle(pack_bytes_rle(mask), mask.size()), mask);
  }
}

TEST(SelectionChannels, RestorePlan) {
  std::vector<SelectionChannel> current{filled(1, 2, 2), filled(2, 2, 2)};
  PackedSelectionChannel stored{"Channel 3", pack_bytes_rle(std::vector<std::uint8_t>(6, 200)), 3, 2};

  // Adding then removing: the list peaks at 3 and the stored mask is decoded.
  std::vector<SelectionChannelChange> changes{{3, &stored, false}, {1, nullptr, false}};
  auto plan = plan_selection_channel_restore(changes, current);
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(plan->max_count, 3u);
  ASSERT_EQ(plan->masks.size(), 1u);
  EXPECT_EQ(plan->masks[0], std::vector<std::uint8_t>(6, 200));

  EXPECT_EQ(plan_selection_channel_restore(std::vector<SelectionChannelChange>{{9, nullptr, false}}, current).error().message,
            "The selection channel needed by this history entry is missing.");
  EXPECT_EQ(plan_selection_channel_restore(std::vector<SelectionChannelChange>{{2, &stored, false}}, current).error().message,
            "Selection channels contain a duplicate ID.");
  EXPECT_EQ(plan_selection_channel_restore(std::vector<SelectionChannelChange>{{0, nullptr, true}}, current).error().message,
            "Cannot restore a canvas resize nested inside another history operation.");
  PackedSelectionChannel corrupt = stored;
  corrupt.packed_mask.pop_back();
  EXPECT_EQ(plan_selection_channel_restore(std::vector<SelectionChannelChange>{{3, &corrupt, false}}, current).error().message,
            "The selection channel needed by this history entry is corrupt.");
  EXPECT_TRUE(plan_selection_channel_restore({}, current)->masks.empty());
}

}  // namespace
}  // namespace tamsel::document
