#include "document/retained_transform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tamsel::document {
namespace {

std::vector<uint8_t> packed_runs(std::initializer_list<std::pair<uint32_t, uint32_t>> runs) {
  std::vector<uint8_t> b{1};
  for (auto [n, px] : runs) {
    const std::size_t at = b.size();
    b.resize(at + 8);
    std::memcpy(b.data() + at, &n, 4);
    std::memcpy(b.data() + at + 4, &px, 4);
  }
  return b;
}

TEST(PackedImage, RawAndRunFormsUnpackToExactlyTheImage) {
  std::vector<uint8_t> raw{0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(unpack_packed_image(raw, 2, 1), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(unpack_packed_image(raw, 1, 1), std::nullopt);
  EXPECT_EQ(unpack_packed_image(packed_runs({{2, 0x04030201}, {1, 0x08070605}}), 3, 1),
            (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}));
  struct Refused {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t w, h;
  };
  const Refused refused[] = {
      {"empty", {}, 1, 1},
      {"method 2", {2, 0, 0, 0, 0}, 1, 1},
      {"a zero run", packed_runs({{0, 1}, {1, 1}}), 1, 1},
      {"runs past the image", packed_runs({{2, 1}}), 1, 1},
      {"runs short of it", packed_runs({{1, 1}}), 2, 1},
      {"a trailing half run", {1, 1, 0, 0, 0}, 1, 1},
      {"a huge image from a few bytes", packed_runs({{UINT32_MAX, 1}}), UINT32_MAX, UINT32_MAX},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(unpack_packed_image(r.bytes, r.w, r.h), std::nullopt) << r.name;
    EXPECT_FALSE(packed_image_is_valid(r.bytes, r.w, r.h)) << r.name;
  }
}

}  // namespace
}  // namespace tamsel::document
