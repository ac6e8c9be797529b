// SipHash-1-3 against reference values of an independent implementation
// (keys 0 and 0), whole and fed in pieces, and the field writers' layout.
#include "common/siphash.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamsel {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(SipHash13, MatchesReferenceValuesWholeAndInPieces) {
  std::vector<std::uint8_t> counting(64);
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
  const struct {
    std::vector<std::uint8_t> input;
    std::uint64_t want;
  } cases[] = {
      {bytes_of("a"), 4644417185603328019ULL},
      {bytes_of("abcdefgh"), 4574395652268504554ULL},  // exactly one block
      {bytes_of("hello world, fifteen+"), 14739768629872970061ULL},
      {bytes_of("The quick brown fox jumps over the lazy dog"), 10229494255719302430ULL},
      {counting, 8493894268803903686ULL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(siphash13(0, 0, c.input), c.want) << c.input.size();
    // Fed in uneven pieces, the hash is the same.
    SipHasher13 h;
    std::size_t at = 0;
    for (std::size_t piece = 1; at < c.input.size(); ++piece) {
      const std::size_t n = std::min(piece, c.input.size() - at);
      h.write(std::span(c.input).subspan(at, n));
      at += n;
    }
    EXPECT_EQ(h.finish(), c.want) << c.input.size();
  }
  EXPECT_NE(siphash13(1, 0, bytes_of("a")), siphash13(0, 0, bytes_of("a")));
}

TEST(SipHash13, FieldWritersSeparateTextsAndMarkPresence) {
  SipHasher13 ab_c, a_bc;
  ab_c.write_text("ab");
  ab_c.write_text("c");
  a_bc.write_text("a");
  a_bc.write_text("bc");
  EXPECT_EQ(ab_c.finish(), 5204844149908494859ULL);
  EXPECT_EQ(a_bc.finish(), 7445206785805354483ULL);

  // Presence word 1 and a byte, an absent value, a present u32 (little-endian).
  SipHasher13 fields;
  fields.write_optional_u8(7);
  fields.write_optional_u32(std::nullopt);
  fields.write_optional_u32(300);
  EXPECT_EQ(fields.finish(), 728593258226476095ULL);

  SipHasher13 f;
  f.write_f32(1.0f);
  const std::uint8_t one[] = {0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(f.finish(), siphash13(0, 0, one));
}

}  // namespace
}  // namespace tamsel
