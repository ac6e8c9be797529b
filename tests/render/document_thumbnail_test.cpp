// Document thumbnails: their size rule, the triangle filter, the PNG with the
// built-in colour profile (read back by an outside reader), and the crop of an
// image to its visible pixels.

#include "render/document_thumbnail.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/srgb_profile.h"

namespace tamsel::render {
namespace {

std::vector<std::uint8_t> thumb_solid_image(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> px) {
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < out.size(); i += 4) std::copy(px.begin(), px.end(), out.begin() + i);
  return out;
}

TEST(DocumentThumbnail, TheLongSideIsAtMost256AndNothingIsEnlarged) {
  struct Case {
    std::uint32_t width, height, thumb_width, thumb_height;
  };
  for (const Case c : {Case{1000, 500, 256, 128}, Case{100, 50, 100, 50}, Case{10000, 1, 256, 1},
                       Case{1, 10000, 1, 256}, Case{256, 256, 256, 256}, Case{257, 3, 256, 2}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto image = thumb_solid_image(c.width, c.height, {10, 20, 30, 255});
    auto thumb = render_document_thumbnail(image, c.width, c.height);
    ASSERT_TRUE(thumb.ok());
    EXPECT_EQ(thumb->width, c.thumb_width);
    EXPECT_EQ(thumb->height, c.thumb_height);
    ASSERT_EQ(thumb->pixels.size(), std::size_t{c.thumb_width} * c.thumb_height * 4);
    // A flat image stays flat through the filter, edges included.
    EXPECT_EQ(thumb_solid_image(c.thumb_width, c.thumb_height, {10, 20, 30, 255}), thumb->pixels);
  }
}

TEST(DocumentThumbnail, ASourceShorterThanItsSizeIsRefused) {
  const std::vector<std::uint8_t> short_source(63, 0);
  for (const auto& [bytes, width, height] :
       {std::tuple{std::span<const std::uint8_t>(short_source), 4u, 4u}, std::tuple{std::span<const std::uint8_t>(), 1u, 1u},
        std::tuple{std::span<const std::uint8_t>(short_source), 0x10000u, 0x10000u}}) {
    auto thumb = render_document_thumbnail(bytes, width, height);
    ASSERT_FALSE(thumb.ok());
    EXPECT_EQ(thumb.error().message, "thumbnail source did not fit its buffer");
  }
  // Exactly enough bytes (and more) is fine.
  EXPECT_TRUE(render_document_thumbnail(std::vector<std::uint8_t>(64, 0), 4, 4).ok());
  EXPECT_TRUE(render_document_thumbnail(std::vector<std::uint8_t>(80, 0), 4, 4).ok());
}

// The filter weighs neighbours linearly: halving a black-white stripe
// pattern gives grey, while a wide black and a wide white half keep their
// values away from the edge between them.
TEST(DocumentThumbnail, TheTriangleFilterAveragesNeighbours) {
  constexpr std::uint32_t kWidth = 512, kHeight = 2;
  std::vector<std::uint8_t> stripes(std::size_t{kWidth} * kHeight * 4);
  std::vector<std::uint8_t> halves(stripes.size());
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
      std::fill_n(stripes.begin() + i, 4, x % 2 ? 255 : 0);
      std::fill_n(halves.begin() + i, 4, x < kWidth / 2 ? 0 : 255);
    }
  }
  auto thumb = render_document_thumbnail(stripes, kWidth, kHeight);
  ASSERT_TRUE(thumb.ok());
  ASSERT_EQ(thumb->width, 256u);
  for (std::uint32_t x = 1; x + 1 < thumb->width; ++x) EXPECT_NEAR(thumb->pixels[x * 4], 128, 1) << x;
  thumb = render_document_thumbnail(halves, kWidth, kHeight);
  ASSERT_TRUE(thumb.ok());
  EXPECT_EQ(thumb->pixels[10 * 4], 0);
  EXPECT_EQ(thumb->pixels[250 * 4], 255);
  EXPECT_GT(thumb->pixels[128 * 4 + 3], 0);
  EXPECT_LT(thumb->pixels[127 * 4], 255);
}

struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

std::uint32_t png_read_be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The chunk list of a PNG file, checking each chunk's CRC.
std::vector<PngChunk> png_chunks(const std::vector<std::uint8_t>& png) {
  std::vector<PngChunk> out;
  const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin())) return out;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = png_read_be32(&png[at]);
    if (at + 12 + length > png.size()) break;
    PngChunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                   std::vector<std::uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)};
    const uLong crc = ::crc32(0L, &png[at + 4], 4 + length);
    EXPECT_EQ(crc, png_read_be32(&png[at + 8 + length])) << chunk.type;
    out.push_back(std::move(chunk));
    at += 12 + length;
  }
  return out;
}

TEST(PngThumbnail, CarriesTheBuiltInProfileAndDecodesToThePixels) {
  constexpr std::uint32_t kWidth = 37, kHeight = 21;
  std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
  auto png = encode_png_thumbnail(pixels, kWidth, kHeight);
  ASSERT_TRUE(png.ok()) << png.error().message;

  const auto chunks = png_chunks(*png);
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(chunks.back().type, "IEND");
  const std::vector<std::uint8_t>& ihdr = chunks.front().data;
  ASSERT_EQ(ihdr.size(), 13u);
  EXPECT_EQ(png_read_be32(&ihdr[0]), kWidth);
  EXPECT_EQ(png_read_be32(&ihdr[4]), kHeight);
  EXPECT_EQ(ihdr[8], 8);  // bits per channel
  EXPECT_EQ(ihdr[9], 6);  // RGBA

  // iCCP: a name, a zero byte, compression method 0, then the deflated profile,
  // which must inflate to exactly the built-in profile.
  const auto iccp = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "iCCP"; });
  ASSERT_NE(iccp, chunks.end());
  const auto name_end = std::find(iccp->data.begin(), iccp->data.end(), 0);
  ASSERT_NE(name_end, iccp->data.end());
  ASSERT_LT(name_end + 1, iccp->data.end());
  EXPECT_EQ(*(name_end + 1), 0);
  const std::vector<std::uint8_t>& profile = document::builtin_srgb_icc_profile();
  std::vector<std::uint8_t> inflated(profile.size() + 16);
  uLongf inflated_size = inflated.size();
  const std::size_t offset = static_cast<std::size_t>(name_end - iccp->data.begin()) + 2;
  ASSERT_EQ(::uncompress(inflated.data(), &inflated_size, iccp->data.data() + offset, iccp->data.size() - offset),
            Z_OK);
  inflated.resize(inflated_size);
  EXPECT_EQ(inflated, profile);

  // The image data inflates to one filter byte and 37 pixels per row.
  std::vector<std::uint8_t> idat;
  for (const auto& c : chunks) {
    if (c.type == "IDAT") idat.insert(idat.end(), c.data.begin(), c.data.end());
  }
  std::vector<std::uint8_t> raw(std::size_t{kHeight} * (kWidth * 4 + 1) + 1);
  uLongf raw_size = raw.size();
  ASSERT_EQ(::uncompress(raw.data(), &raw_size, idat.data(), idat.size()), Z_OK);
  EXPECT_EQ(raw_size, std::size_t{kHeight} * (kWidth * 4 + 1));

  // An outside reader (ImageMagick, where it is installed) sees the same
  // image: its size, the embedded profile and the pixels.
  if (std::system("command -v convert >/dev/null 2>&1 && command -v identify >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ImageMagick is not installed";
  }
  const auto dir = std::filesystem::temp_directory_path() / ("tamsel-thumb-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "thumb.png";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                               static_cast<std::streamsize>(png->size()));
  const auto run = [](const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      ::pclose(p);
    }
    return out;
  };
  const std::string verbose = run("identify -verbose '" + file.string() + "' 2>&1");
  EXPECT_NE(verbose.find("Geometry: 37x21"), std::string::npos) << verbose;
  EXPECT_NE(verbose.find("Profile-icc: " + std::to_string(profile.size()) + " bytes"), std::string::npos) << verbose;
  const std::string decoded = run("convert '" + file.string() + "' -depth 8 RGBA:- 2>/dev/null");
  EXPECT_EQ(std::vector<std::uint8_t>(decoded.begin(), decoded.end()), pixels);
  std::filesystem::remove_all(dir);
}

TEST(PngThumbnail, AnImageWithoutPixelsOrOfTheWrongLengthIsAnEncodeFailure) {
  for (const auto& [length, width, height] : {std::tuple{0u, 0u, 4u}, std::tuple{15u, 2u, 2u}, std::tuple{17u, 2u, 2u}}) {
    auto png = encode_png_thumbnail(std::vector<std::uint8_t>(length, 0), width, height);
    ASSERT_FALSE(png.ok());
    EXPECT_EQ(png.error().message.rfind("PNG encode failed: ", 0), 0u) << png.error().message;
  }
}

TEST(AlphaCrop, CutsTheImageToItsVisiblePixels) {
  // Fully transparent: its top-left pixel.
  auto crop = crop_to_alpha_bounds(std::vector<std::uint8_t>(8 * 6 * 4, 0), 8, 6);
  EXPECT_EQ((std::array{crop.left, crop.top, crop.width, crop.height}), (std::array{0u, 0u, 1u, 1u}));
  EXPECT_EQ(crop.pixels, std::vector<std::uint8_t>(4, 0));

  // One visible pixel at (10, 20).
  std::vector<std::uint8_t> image(100 * 100 * 4, 0);
  const std::size_t at = (20 * 100 + 10) * 4;
  image[at] = 9, image[at + 1] = 8, image[at + 2] = 7, image[at + 3] = 6;
  crop = crop_to_alpha_bounds(image, 100, 100);
  EXPECT_EQ((std::array{crop.left, crop.top, crop.width, crop.height}), (std::array{10u, 20u, 1u, 1u}));
  EXPECT_EQ(crop.pixels, (std::vector<std::uint8_t>{9, 8, 7, 6}));

  // Two pixels span a rectangle; the rows are copied with their gaps.
  image[(50 * 100 + 30) * 4 + 3] = 255;
  crop = crop_to_alpha_bounds(image, 100, 100);
  EXPECT_EQ((std::array{crop.left, crop.top, crop.width, crop.height}), (std::array{10u, 20u, 21u, 31u}));
  EXPECT_EQ(crop.pixels[3], 6);
  EXPECT_EQ(crop.pixels[(30 * 21 + 20) * 4 + 3], 255);
  EXPECT_EQ(crop.pixels[(30 * 21 + 19) * 4 + 3], 0);
}

TEST(AlphaCrop, AShorterBufferStopsTheProcess) {
  EXPECT_DEATH((void)crop_to_alpha_bounds(std::vector<std::uint8_t>(15, 0), 2, 2), "crop source");
}

}  // namespace
}  // namespace tamsel::render
