// The built-in sRGB profile and the transfer tables.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "document/srgb_profile.h"

namespace tamsel::document {
namespace {

uint32_t be32_at(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t be16_at(const std::vector<uint8_t>& b, std::size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

uint64_t profile_fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

TEST(BuiltinSrgbProfile, HasItsGoldenBytesAndTagTable) {
  const auto& p = builtin_srgb_icc_profile();
  ASSERT_EQ(p.size(), kBuiltinSrgbProfileSize);
  EXPECT_EQ(be32_at(p, 0), p.size());
  EXPECT_EQ(profile_fnv1a(p), 0x34a13cf955e71fdaull) << std::hex << profile_fnv1a(p);
  EXPECT_EQ(&builtin_srgb_icc_profile(), &p);

  struct Entry {
    const char* sig;
    uint32_t offset, size;
  };
  const Entry table[] = {{"bTRC", 440, 2060}, {"bXYZ", 420, 20},  {"chad", 2584, 44}, {"cprt", 2500, 84},
                         {"desc", 252, 108},  {"gTRC", 440, 2060}, {"gXYZ", 400, 20},  {"rTRC", 440, 2060},
                         {"rXYZ", 380, 20},   {"wtpt", 360, 20}};
  ASSERT_EQ(be32_at(p, 128), 10u);
  for (std::size_t i = 0; i < std::size(table); ++i) {
    const std::size_t at = 132 + 12 * i;
    EXPECT_EQ(std::string(p.begin() + at, p.begin() + at + 4), table[i].sig) << i;
    EXPECT_EQ(be32_at(p, at + 4), table[i].offset) << table[i].sig;
    EXPECT_EQ(be32_at(p, at + 8), table[i].size) << table[i].sig;
  }
  // The colorants and white point as the exact stored numbers.
  const uint32_t xyz[][4] = {{380, 0x6FA2, 0x38F5, 0x0390}, {400, 0x6299, 0xB785, 0x18DA},
                             {420, 0x24A0, 0x0F84, 0xB6CF}, {360, 0xF6D6, 0x10000, 0xD32D}};
  for (const auto& x : xyz)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(be32_at(p, x[0] + 8 + 4 * k), x[k + 1]) << x[0];
  // One curve block for the three channels, from 0 to full scale.
  EXPECT_EQ(be32_at(p, 440 + 8), 1024u);
  EXPECT_EQ(be16_at(p, 440 + 12), 0);
  EXPECT_EQ(be16_at(p, 440 + 12 + 2 * 1023), 65535);
}

// The colour engine's own reading of the profile: it must open, and grey and
// the primaries must come out where the engine's sRGB puts them.
TEST(BuiltinSrgbProfile, TheColourEngineReadsItAsSrgb) {
  const auto& p = builtin_srgb_icc_profile();
  using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
  Profile ours(cmsOpenProfileFromMem(p.data(), static_cast<cmsUInt32Number>(p.size())), &cmsCloseProfile);
  ASSERT_NE(ours.get(), nullptr);
  EXPECT_EQ(cmsGetColorSpace(ours.get()), cmsSigRgbData);
  EXPECT_EQ(cmsGetDeviceClass(ours.get()), cmsSigDisplayClass);
  Profile reference(cmsCreate_sRGBProfile(), &cmsCloseProfile);
  std::unique_ptr<void, decltype(&cmsDeleteTransform)> to_reference(
      cmsCreateTransform(ours.get(), TYPE_RGB_DBL, reference.get(), TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0),
      &cmsDeleteTransform);
  ASSERT_NE(to_reference.get(), nullptr);
  const double cases[][3] = {{0.5, 0.5, 0.5}, {0.2, 0.2, 0.2}, {0.9, 0.9, 0.9},
                             {1, 0, 0},       {0, 1, 0},       {0, 0, 1}};
  for (const auto& in : cases) {
    double out[3];
    cmsDoTransform(to_reference.get(), in, out, 1);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], in[c], 1.0 / 255) << in[0] << "," << in[1] << "," << in[2];
  }
}

TEST(SrgbTables, DecodeTableFollowsBothSegments) {
  const auto& t = srgb_decode_table();
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_NEAR(t[255], 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(t[10], (10.0f / 255.0f) / 12.92f);  // 0.0392: the linear segment
  EXPECT_FLOAT_EQ(t[11], std::pow((11.0f / 255.0f + 0.055f) / 1.055f, 2.4f));
  EXPECT_NEAR(t[128], 0.2158605f, 1e-6f);
  for (int i = 1; i < 256; ++i) EXPECT_GT(t[i], t[i - 1]) << i;
}

TEST(SrgbTables, LinearLightScaleKeepsItsEndsAndFadesInLinearLight) {
  const auto& t = linear_light_scale_table();
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(t[v * 256 + 0], 0) << v;      // factor 0 leaves nothing
    EXPECT_EQ(t[v * 256 + 255], v) << v;    // factor 255 leaves the channel as it is
    EXPECT_EQ(t[0 * 256 + v], 0) << v;      // nothing stays nothing
  }
  // Half the light of full white is encoded 188, not 128.
  EXPECT_EQ(t[255 * 256 + 128], 188);
  for (int c = 0; c < 256; ++c)
    for (int f = 1; f < 256; ++f) ASSERT_GE(t[c * 256 + f], t[c * 256 + f - 1]) << c << "," << f;
}

TEST(SrgbTables, XyzTagRoundsHalfAwayAndSaturates) {
  const auto tag = make_icc_xyz_tag(1.0, -0.5, 0.9642);
  const std::vector<uint8_t> bytes(tag.begin(), tag.end());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "XYZ ");
  EXPECT_EQ(be32_at(bytes, 4), 0u);
  EXPECT_EQ(be32_at(bytes, 8), 0x10000u);
  EXPECT_EQ(be32_at(bytes, 12), 0xFFFF8000u);
  EXPECT_EQ(be32_at(bytes, 16), 0xF6D6u);
  struct Case {
    double in;
    int32_t out;
  };
  const Case cases[] = {{0.5 / 65536, 1},   {-0.5 / 65536, -1}, {NAN, 0},        {1e12, INT32_MAX},
                        {-1e12, INT32_MIN}, {INFINITY, INT32_MAX}, {32767.99999, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(icc_s15_fixed16(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tamsel::document
