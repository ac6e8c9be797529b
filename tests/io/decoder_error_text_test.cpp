#include "io/decoder_error_text.h"

#include <gtest/gtest.h>

namespace tamsel::io {
namespace {

constexpr const char* kDamaged =
    "The system decoder could not read the image data in this HEIC or AVIF file, which usually means the file is "
    "damaged or incomplete. Copy the original file again or export it as PNG or JPEG first.";
constexpr const char* kTransparency =
    "The system decoder could not read the transparency of this HEIC or AVIF file. Export it as PNG first, or "
    "import a version without transparency.";

TEST(DecoderErrorText, EachStepWordsItsMessage) {
  const DecoderError damaged{7, "Invalid input: End of data", true};
  const DecoderError other{4, "Unsupported feature", false};
  const DecoderError bare{-3, "", true};
  EXPECT_EQ(decoder_error_message(other),
            "The system image decoder could not read this file (Unsupported feature (code 4)).");
  EXPECT_EQ(image_data_error_message(damaged), std::string(kDamaged) + " (Invalid input: End of data (code 7))");
  EXPECT_EQ(image_data_error_message(other), decoder_error_message(other));
  EXPECT_EQ(alpha_data_error_message(bare),
            std::string(kTransparency) + " (" + kDamaged + " (error code -3))");
  EXPECT_EQ(alpha_data_error_message(other), std::string(kTransparency) + " (" + decoder_error_message(other) + ")");
}

}  // namespace
}  // namespace tamsel::io
