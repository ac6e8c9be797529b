#include "document/srgb_profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "document/adjustment_color.h"

namespace tamsel::document {

namespace {

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put_be16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
void put_zeros(std::vector<std::uint8_t>& out, std::size_t n) { out.insert(out.end(), n, 0); }
std::uint32_t icc_signature(std::string_view four) {
  return std::uint32_t(std::uint8_t(four[0])) << 24 | std::uint32_t(std::uint8_t(four[1])) << 16 |
         std::uint32_t(std::uint8_t(four[2])) << 8 | std::uint32_t(std::uint8_t(four[3]));
}
// Every tag type starts with its signature and four reserved zero bytes.
std::vector<std::uint8_t> tag_start(std::string_view type) {
  std::vector<std::uint8_t> out;
  put_text(out, type);
  put_zeros(out, 4);
  return out;
}

std::vector<std::uint8_t> xyz_block(double x, double y, double z) {
  const auto tag = make_icc_xyz_tag(x, y, z);
  return {tag.begin(), tag.end()};
}

std::vector<std::uint8_t> description_block() {
  constexpr std::string_view kName = "sRGB IEC61966-2.1";
  auto out = tag_start("desc");
  put_be32(out, static_cast<std::uint32_t>(kName.size() + 1));
  put_text(out, kName);
  out.push_back(0);
  put_be32(out, 0);  // Unicode language code
  put_be32(out, 0);  // Unicode count
  put_be16(out, 0);  // ScriptCode code
  out.push_back(0);  // ScriptCode count
  put_zeros(out, 67);
  return out;
}

std::vector<std::uint8_t> notice_block() {
  auto out = tag_start("text");
  put_text(out, "Generated from the public sRGB IEC61966-2.1 definition. No rights reserved.");
  out.push_back(0);
  return out;
}

std::vector<std::uint8_t> tone_curve_block() {
  constexpr int kEntries = 1024;
  auto out = tag_start("curv");
  put_be32(out, kEntries);
  for (int i = 0; i < kEntries; ++i) {
    const double linear = srgb_decode_d(static_cast<double>(i) / (kEntries - 1));
    put_be16(out, static_cast<std::uint16_t>(std::clamp(std::round(linear * 65535.0), 0.0, 65535.0)));
  }
  return out;
}

std::vector<std::uint8_t> adaptation_block() {
  // Bradford adaptation from D65 to D50, as stored s15Fixed16 numbers.
  constexpr std::uint32_t kMatrix[9] = {0x00010C42, 0x000005DE, 0xFFFFF325, 0x00000793, 0x0000FD90,
                                        0xFFFFFBA1, 0xFFFFFDA2, 0x000003DC, 0x0000C06E};
  auto out = tag_start("sf32");
  for (std::uint32_t v : kMatrix) put_be32(out, v);
  return out;
}

constexpr double kD50[3] = {0.9642, 1.0, 0.8249};
constexpr std::uint32_t kHeaderSize = 128;

std::vector<std::uint8_t> build_profile() {
  // The data blocks in data-area order.
  const std::vector<std::uint8_t> blocks[] = {
      description_block(),
      xyz_block(kD50[0], kD50[1], kD50[2]),
      xyz_block(0.436065673828125, 0.2224884033203125, 0.013916015625),
      xyz_block(0.3851470947265625, 0.7168731689453125, 0.097076416015625),
      xyz_block(0.14306640625, 0.06060791015625, 0.7140960693359375),
      tone_curve_block(),
      notice_block(),
      adaptation_block(),
  };
  struct Tag {
    std::string_view sig;
    std::size_t block;
  };
  Tag tags[] = {{"desc", 0}, {"wtpt", 1}, {"rXYZ", 2}, {"gXYZ", 3}, {"bXYZ", 4},
                {"rTRC", 5}, {"gTRC", 5}, {"bTRC", 5}, {"cprt", 6}, {"chad", 7}};
  std::stable_sort(std::begin(tags), std::end(tags),
                   [](const Tag& a, const Tag& b) { return icc_signature(a.sig) < icc_signature(b.sig); });

  const std::uint32_t data_start = kHeaderSize + 4 + 12 * static_cast<std::uint32_t>(std::size(tags));
  std::vector<std::uint8_t> data;
  std::uint32_t offsets[std::size(blocks)];
  for (std::size_t i = 0; i < std::size(blocks); ++i) {
    put_zeros(data, (4 - data.size() % 4) % 4);
    offsets[i] = data_start + static_cast<std::uint32_t>(data.size());
    data.insert(data.end(), blocks[i].begin(), blocks[i].end());
  }

  std::vector<std::uint8_t> out;
  out.reserve(data_start + data.size());
  put_be32(out, data_start + static_cast<std::uint32_t>(data.size()));
  put_be32(out, 0);  // preferred CMM
  put_be32(out, 0x02100000);
  put_text(out, "mntr");
  put_text(out, "RGB ");
  put_text(out, "XYZ ");
  for (std::uint16_t v : {2026, 1, 1, 0, 0, 0}) put_be16(out, v);
  put_text(out, "acsp");
  put_zeros(out, 4 + 4 + 4 + 4 + 8);  // platform, flags, manufacturer, model, attributes
  put_be32(out, 0);                    // perceptual intent
  for (double v : kD50) put_be32(out, static_cast<std::uint32_t>(icc_s15_fixed16(v)));
  put_zeros(out, 4 + 16 + 28);  // creator, profile ID, reserved
  put_be32(out, static_cast<std::uint32_t>(std::size(tags)));
  for (const Tag& t : tags) {
    put_text(out, t.sig);
    put_be32(out, offsets[t.block]);
    put_be32(out, static_cast<std::uint32_t>(blocks[t.block].size()));
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace

std::int32_t icc_s15_fixed16(double value) {
  if (std::isnan(value)) return 0;
  const double scaled = std::round(value * 65536.0);
  if (scaled >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (scaled <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(scaled);
}

std::array<std::uint8_t, 20> make_icc_xyz_tag(double x, double y, double z) {
  std::array<std::uint8_t, 20> out{'X', 'Y', 'Z', ' '};
  std::size_t at = 8;
  for (double v : {x, y, z}) {
    const auto bits = static_cast<std::uint32_t>(icc_s15_fixed16(v));
    for (int shift = 24; shift >= 0; shift -= 8) out[at++] = static_cast<std::uint8_t>(bits >> shift);
  }
  return out;
}

const std::vector<std::uint8_t>& builtin_srgb_icc_profile() {
  static const std::vector<std::uint8_t> profile = build_profile();
  return profile;
}

const std::array<float, 256>& srgb_decode_table() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = srgb_decode(static_cast<float>(i) / 255.0f);
    return t;
  }();
  return table;
}

const std::array<std::uint8_t, 65536>& linear_light_scale_table() {
  static const std::array<std::uint8_t, 65536> table = [] {
    std::array<std::uint8_t, 65536> t{};
    const auto& decode = srgb_decode_table();
    for (int c = 0; c < 256; ++c) {
      for (int f = 0; f < 256; ++f) {
        const float y = srgb_encode(decode[static_cast<std::size_t>(c)] * (static_cast<float>(f) / 255.0f));
        const float v = std::clamp(y * 255.0f + 0.5f, 0.0f, 255.0f);
        t[static_cast<std::size_t>(c) * 256 + static_cast<std::size_t>(f)] = static_cast<std::uint8_t>(v);
      }
    }
    return t;
  }();
  return table;
}

}  // namespace tamsel::document
