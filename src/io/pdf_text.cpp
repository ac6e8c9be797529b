#include "io/pdf_text.h"

#include "common/number_text.h"

namespace tamsel::io {

std::string pdf_rgb_operands(document::Rgb8 colour) {
  return format_trimmed_number(colour.r / 255.0) + ' ' + format_trimmed_number(colour.g / 255.0) + ' ' +
         format_trimmed_number(colour.b / 255.0);
}

std::string pdf_resource_refs(std::span<const std::uint64_t> object_numbers) {
  std::string text;
  for (const std::uint64_t n : object_numbers) {
    if (!text.empty()) text += ' ';
    const std::string number = std::to_string(n);
    text += "/R" + number + ' ' + number + " 0 R";
  }
  return text;
}

}  // namespace tamsel::io
