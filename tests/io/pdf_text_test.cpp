// Shading colours and resource names of the PDF writers.

#include "io/pdf_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tamsel::io {
namespace {

TEST(PdfText, ColourOperandsAreChannelsOver255) {
  EXPECT_EQ(pdf_rgb_operands({255, 0, 0}), "1 0 0");
  EXPECT_EQ(pdf_rgb_operands({0, 128, 255}), "0 0.501960784 1");
  EXPECT_EQ(pdf_rgb_operands({1, 2, 3}), "0.003921569 0.007843137 0.011764706");
}

TEST(PdfText, ResourceNamesCarryTheObjectNumberTheContentUses) {
  // The content stream draws object 12 as "/R12 Do": its entry must be named R12,
  // whatever position it has in the list.
  const std::vector<std::uint64_t> objects = {12, 7, 18446744073709551615ull};
  EXPECT_EQ(pdf_resource_refs(objects), "/R12 12 0 R /R7 7 0 R /R18446744073709551615 18446744073709551615 0 R");
  EXPECT_EQ(pdf_resource_refs({}), "");
}

}  // namespace
}  // namespace tamsel::io
