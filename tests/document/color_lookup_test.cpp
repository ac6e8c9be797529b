#include "document/color_lookup.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsel::document {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

Result<CubeLut> parse(std::string_view s) { return parse_cube_lut(bytes(s)); }

const std::string kSamples2 = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

TEST(ColorLookup, IdentityTextParses) {
  EXPECT_EQ(identity_cube_text().size(), 86u);
  auto lut = parse(identity_cube_text());
  ASSERT_TRUE(lut.ok()) << lut.error().message;
  EXPECT_EQ(lut->size, 2u);
  EXPECT_EQ(lut->samples.size(), 8u);
  EXPECT_EQ(lut->samples[1], (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(lut->domain_min, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(lut->domain_max, (std::array<float, 3>{1, 1, 1}));
}

TEST(ColorLookup, BomCrLfAndCommentsParseLikePlainText) {
  const std::string plain = "LUT_3D_SIZE 2\n" + kSamples2;
  std::string crlf = "\xEF\xBB\xBF";
  for (char c : plain) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  auto a = parse(plain), b = parse(crlf);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok()) << b.error().message;
  EXPECT_EQ(a->samples, b->samples);
  auto c = parse("# only a comment\nTITLE \"x\"\nLUT_3D_SIZE 2 # size\n" + kSamples2 + "DOMAIN_MIN 0 0 0\n");
  ASSERT_TRUE(c.ok()) << c.error().message;
  // Unicode white space (no-break space) separates tokens too.
  EXPECT_TRUE(parse("LUT_3D_SIZE\xC2\xA0+2\n" + kSamples2).ok());
  auto range = parse("LUT_3D_INPUT_RANGE -1 2\nLUT_3D_SIZE 2\n" + kSamples2);
  ASSERT_TRUE(range.ok());
  EXPECT_EQ(range->domain_min, (std::array<float, 3>{-1, -1, -1}));
  EXPECT_EQ(range->domain_max, (std::array<float, 3>{2, 2, 2}));
}

// Every error names what is wrong and, where a line is at fault, its number.
TEST(ColorLookup, ErrorsNameTheirLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string seven = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n";
  const std::vector<Case> cases = {
      {"LUT_3D_SIZE 2\nLUT_3D_SIZE 2\n", "Color Lookup has an invalid LUT_3D_SIZE on line 2"},
      {"LUT_3D_SIZE 1\n", "Color Lookup cube edge 1 is outside 2..=65"},
      {"LUT_3D_SIZE 66\n", "Color Lookup cube edge 66 is outside 2..=65"},
      {"LUT_3D_SIZE -2\n", "Color Lookup has an invalid LUT_3D_SIZE on line 1"},
      {"LUT_3D_SIZE 2.0\n", "Color Lookup has an invalid LUT_3D_SIZE on line 1"},
      {"LUT_3D_SIZE 2 3\n", "Color Lookup has an invalid LUT_3D_SIZE on line 1"},
      {"LUT_3D_SIZE\n", "Color Lookup has an invalid LUT_3D_SIZE on line 1"},
      {"\nLUT_3D_SIZE 2\n0 0\n", "Color Lookup sample on line 3 needs exactly three numbers"},
      {"LUT_3D_SIZE 2\n0 x 0\n", "Color Lookup sample has an invalid number on line 2"},
      {"LUT_3D_SIZE 2\n0 inf 0\n", "Color Lookup sample has a non-finite number on line 2"},
      {"LUT_3D_SIZE 2\n0 nan 0\n", "Color Lookup sample has a non-finite number on line 2"},
      {"LUT_3D_SIZE 2\n0 1e50 0\n", "Color Lookup sample has a non-finite number on line 2"},
      {"LUT_3D_SIZE 2\nFOO 1 2\n", "Color Lookup sample has an invalid number on line 2"},
      {"LUT_3D_SIZE 2\n" + seven, "Color Lookup cube has 7 samples; a 2x2x2 cube needs 8"},
      {"LUT_3D_SIZE 2\n" + kSamples2 + "0 0 0\n",
       "Color Lookup cube has more than 8 samples; first extra sample is on line 10"},
      {"0 0 0\n", "Color Lookup sample appears before LUT_3D_SIZE on line 1"},
      {"TITLE \"t\"\n", "Color Lookup cube has no LUT_3D_SIZE"},
      {"", "Color Lookup cube has no LUT_3D_SIZE"},
      {"LUT_1D_SIZE 16\n", "Color Lookup contains a 1D LUT on line 1; only 3D cubes are supported"},
      {"#\nLUT_1D_INPUT_RANGE 0 1\n", "Color Lookup contains a 1D LUT on line 2; only 3D cubes are supported"},
      {"LUT_3D_INPUT_RANGE 0 1 2\n", "Color Lookup LUT_3D_INPUT_RANGE on line 1 needs two numbers"},
      {"LUT_3D_INPUT_RANGE a 1\n", "Color Lookup LUT_3D_INPUT_RANGE minimum has an invalid number on line 1"},
      {"LUT_3D_INPUT_RANGE 0 inf\n", "Color Lookup LUT_3D_INPUT_RANGE maximum has a non-finite number on line 1"},
      {"DOMAIN_MIN 0 0\n", "Color Lookup DOMAIN_MIN on line 1 needs exactly three numbers"},
      {"DOMAIN_MAX 1 1 q\n", "Color Lookup DOMAIN_MAX has an invalid number on line 1"},
      {"LUT_3D_SIZE 2\n" + kSamples2 + "DOMAIN_MAX 1 0 1\n", "Color Lookup DOMAIN_MAX must exceed DOMAIN_MIN on channel 1"},
      {"LUT_3D_SIZE 2\n" + std::string(4097, ' ') + "\n", "Color Lookup line 2 is 4097 bytes; the limit is 4096"},
  };
  for (const Case& c : cases) {
    auto r = parse(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().message, c.error) << c.text;
  }
  auto bad_utf8 = parse_cube_lut(std::vector<std::uint8_t>{'L', 0xC3, 0x28});
  ASSERT_FALSE(bad_utf8.ok());
  EXPECT_TRUE(bad_utf8.error().message.starts_with("Color Lookup cube is not UTF-8: ")) << bad_utf8.error().message;
}

TEST(ColorLookup, BuildChecksInOrder) {
  const std::string long_name(4097, 'n');
  // A long name is refused before the (invalid) cube is looked at.
  auto r = build_color_lookup_adjustment(long_name, "f", bytes("junk"), std::nullopt, 0, 0, 1);
  EXPECT_EQ(r.error().message, "Color Lookup name is too long; the limit is 4096 bytes");
  r = build_color_lookup_adjustment("n", long_name, bytes("junk"), std::nullopt, 0, 0, 1);
  EXPECT_EQ(r.error().message, "Color Lookup name is too long; the limit is 4096 bytes");
  r = build_color_lookup_adjustment("n", "f", bytes("junk"), std::nullopt, 0, 0, 1);
  EXPECT_EQ(r.error().message, "Color Lookup sample appears before LUT_3D_SIZE on line 1");
  r = build_color_lookup_adjustment("n", "f", std::vector<std::uint8_t>(kColorLookupCubeLimit + 1, ' '), std::nullopt, 0, 0, 1);
  EXPECT_EQ(r.error().message, "Color Lookup cube is 67108865 bytes; the limit is 67108864");
  r = build_color_lookup_adjustment("n", "f", bytes(identity_cube_text()),
                                    std::vector<std::uint8_t>(kColorLookupCubeLimit + 1, 0), 0, 0, 1);
  EXPECT_EQ(r.error().message, "Color Lookup profile is 67108865 bytes; the limit is 67108864");
  r = build_color_lookup_adjustment("n", "f", bytes(identity_cube_text()), std::vector<std::uint8_t>{1, 2}, 1, 1, 0);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->profile, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(r->dither, 1);

  const ColorLookupParams def = default_color_lookup_params();
  EXPECT_EQ(def.name, "Identity");
  EXPECT_EQ(def.file_name, "identity.cube");
  EXPECT_EQ(def.table_order_bgr, 1);
}

}  // namespace
}  // namespace tamsel::document
