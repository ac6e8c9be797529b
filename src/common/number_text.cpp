#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tamsel {

std::string format_trimmed_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The largest double has 309 integer digits; with the sign, point and nine
  // decimals it fits.
  char buffer[400];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 9);
  std::string text(buffer, r.ec == std::errc() ? r.ptr : buffer);
  while (!text.empty() && text.back() == '0') text.pop_back();
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace tamsel
