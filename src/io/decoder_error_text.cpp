#include "io/decoder_error_text.h"

namespace tamsel::io {

std::string decoder_error_text(const DecoderError& error) {
  const std::string code = std::to_string(error.code);
  return error.message.empty() ? "error code " + code : error.message + " (code " + code + ")";
}

std::string decoder_error_message(const DecoderError& error) {
  return "The system image decoder could not read this file (" + decoder_error_text(error) + ").";
}

std::string image_data_error_message(const DecoderError& error) {
  if (!error.damaged_data) return decoder_error_message(error);
  return "The system decoder could not read the image data in this HEIC or AVIF file, which usually means the file "
         "is damaged or incomplete. Copy the original file again or export it as PNG or JPEG first. (" +
         decoder_error_text(error) + ")";
}

std::string alpha_data_error_message(const DecoderError& error) {
  return "The system decoder could not read the transparency of this HEIC or AVIF file. Export it as PNG first, or "
         "import a version without transparency. (" +
         image_data_error_message(error) + ")";
}

}  // namespace tamsel::io
