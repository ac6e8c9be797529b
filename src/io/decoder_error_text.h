#pragma once
// The messages HEIC and AVIF imports show when the image decoder fails: a
// generic one for reading the container and its items, one for the image
// data and one for the transparency data. Each embeds the decoder's own
// error text (its message and code).
//
// Which failures mean damaged or incomplete data depends on the decoder; its
// caller says so in `damaged_data`.

#include <cstdint>
#include <string>

namespace tamsel::io {

struct DecoderError {
  std::int64_t code = 0;
  // The decoder's own message; empty when it gave none (the code alone is shown).
  std::string message;
  // The data is damaged or incomplete (truncated stream, bad header, missing frame...).
  bool damaged_data = false;
};

// "message (code N)", or "error code N" without a message.
std::string decoder_error_text(const DecoderError& error);
// Reading the container or an item failed.
std::string decoder_error_message(const DecoderError& error);
// Decoding the pixels failed: the damaged-file text for damaged data, else the generic message.
std::string image_data_error_message(const DecoderError& error);
// Decoding the transparency failed: its own text, with the image-data message in parentheses.
std::string alpha_data_error_message(const DecoderError& error);

}  // namespace tamsel::io
