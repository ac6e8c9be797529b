// The HEIF/AVIF brand test reads the first bytes of any file the user opens:
// only a well-formed ftyp box counts, and only its own brand fields.

#include "io/heif_brand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamsel::io {
namespace {

std::vector<std::uint8_t> heif_be_bytes(std::uint64_t v, int count) {
  std::vector<std::uint8_t> out;
  for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

// An ftyp box: the size field (32-bit, or 1 and a 64-bit size when `large`),
// "ftyp", the major brand, a minor version and the compatible brands.
std::vector<std::uint8_t> ftyp_box(std::uint64_t size, const std::string& major, const std::string& minor,
                                   const std::string& compatible, bool large = false) {
  std::vector<std::uint8_t> out = heif_be_bytes(large ? 1 : size, 4);
  for (char c : std::string("ftyp")) out.push_back(static_cast<std::uint8_t>(c));
  if (large) {
    const auto s = heif_be_bytes(size, 8);
    out.insert(out.end(), s.begin(), s.end());
  }
  for (char c : major + minor + compatible) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

TEST(SniffHeifBrand, FamilyAndSequenceFromTheCountedBrands) {
  const std::string kNoMinor(4, '\0');
  constexpr HeifBrand kHeifStill{HeifFamily::heif, false}, kHeifSequence{HeifFamily::heif, true};
  constexpr HeifBrand kAvifStill{HeifFamily::avif, false}, kAvifSequence{HeifFamily::avif, true};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<HeifBrand> want;
  };
  const Case cases[] = {
      {"heic still", ftyp_box(20, "heic", kNoMinor, "mif1"), kHeifStill},
      {"msf1 sequence", ftyp_box(20, "msf1", kNoMinor, "iso8"), kHeifSequence},
      {"hevx among compatible", ftyp_box(24, "isom", kNoMinor, "mp41hevx"), kHeifSequence},
      {"any AVIF brand makes AVIF", ftyp_box(20, "mif1", kNoMinor, "avis"), kAvifSequence},
      {"avif then mif1", ftyp_box(20, "avif", kNoMinor, "mif1"), kAvifStill},
      {"no counted brand", ftyp_box(20, "isom", kNoMinor, "mp41"), std::nullopt},
      {"the minor version is no brand", ftyp_box(16, "isom", "avis", ""), std::nullopt},
      {"size 0 runs to the end", ftyp_box(0, "heix", kNoMinor, ""), kHeifStill},
      {"64-bit size", ftyp_box(24, "avif", kNoMinor, "", true), kAvifStill},
      {"64-bit size without its 16 bytes", std::vector<std::uint8_t>{0, 0, 0, 1, 'f', 't', 'y', 'p', 0, 0, 0, 0},
       std::nullopt},
      {"size not a multiple of 4", ftyp_box(22, "heic", kNoMinor, "mif1heic"), std::nullopt},
      {"size beyond the bytes given", ftyp_box(24, "heic", kNoMinor, "mif1"), std::nullopt},
      {"size below header and two brand fields", ftyp_box(12, "heic", kNoMinor, ""), std::nullopt},
      {"another box type", {0, 0, 0, 16, 'm', 'o', 'o', 'v', 'h', 'e', 'i', 'c', 0, 0, 0, 0}, std::nullopt},
      {"fewer than 8 bytes", {0, 0, 0, 16, 'f', 't', 'y'}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(sniff_heif_brand(c.bytes), c.want) << c.name;

  // Brands past the box's end are file content, not brands.
  std::vector<std::uint8_t> trailing = ftyp_box(16, "isom", kNoMinor, "avis");
  EXPECT_EQ(sniff_heif_brand(trailing), std::nullopt);

  // A box over 64 KiB is refused even when all of it is given.
  std::vector<std::uint8_t> huge = ftyp_box(65'540, "heic", kNoMinor, "");
  huge.resize(65'540, 'x');
  EXPECT_EQ(sniff_heif_brand(huge), std::nullopt);
  std::vector<std::uint8_t> largest = ftyp_box(65'536, "heic", kNoMinor, "");
  largest.resize(65'536, 'x');
  EXPECT_EQ(sniff_heif_brand(largest), kHeifStill);
}

}  // namespace
}  // namespace tamsel::io
