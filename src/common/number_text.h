#pragma once
// Compact decimal text of a number, as the PDF writers put numbers into a
// file: locale-independent, never in exponent form.
//
// Pure; any thread.

#include <string>

namespace tamsel {

// The value with exactly nine decimals (correctly rounded, a tie to the even
// digit), then trailing zeros and a trailing point removed: 1.5 gives "1.5",
// 100 gives "100", two thirds "0.666666667", 1e-10 "0", -0 "-0". Not-a-number
// and the infinities give "NaN", "inf" and "-inf"; writers of file content
// check finiteness before they format.
std::string format_trimmed_number(double value);

}  // namespace tamsel
