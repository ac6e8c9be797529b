// Numbers in PDF files: nine decimals correctly rounded, trimmed, never an
// exponent, and independent of the user's locale.

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

#include "common/number_text.h"

namespace tamsel {
namespace {

TEST(FormatTrimmedNumber, RoundsToNineDecimalsAndTrims) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1.5, "1.5"},
      {100.0, "100"},
      {0.1, "0.1"},
      {2.0 / 3.0, "0.666666667"},
      {1.0 / 3.0, "0.333333333"},
      {1e-10, "0"},
      {1e20, "100000000000000000000"},
      {255.0 / 255.0, "1"},
      {128.0 / 255.0, "0.501960784"},
      {-0.0, "-0"},
      {-1e-12, "-0"},                 // rounds to zero, keeps its sign
      {0.0000000005, "0.000000001"},  // the double lies just above the tie
      {1.0000000005, "1.000000001"},
      {0.0009765625, "0.000976562"},  // an exact tie goes to the even digit
      {-603.25, "-603.25"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_trimmed_number(c.value), c.text) << c.text;
  EXPECT_EQ(format_trimmed_number(std::numeric_limits<double>::max()).size(), 309u);
}

TEST(FormatTrimmedNumber, IgnoresTheLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  EXPECT_EQ(format_trimmed_number(0.5), "0.5");
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace tamsel
