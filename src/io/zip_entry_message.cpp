#include "io/zip_entry_message.h"

#include "common/utf.h"

namespace tamsel::io {

namespace {

void append_zip_entry_line(std::string& out, std::string_view entry_name, std::string_view separator,
                           std::string_view detail) {
  out += "\nZIP entry ";
  out += one_line_display_text(entry_name, kMaxShownZipEntryNameBytes);
  out += separator;
  out += detail;
}

}  // namespace

void append_zip_entry_message(std::string& out, std::string_view entry_name, std::string_view detail) {
  append_zip_entry_line(out, entry_name, " ", detail);
}

void append_zip_inflate_message(std::string& out, std::string_view entry_name, std::string_view inflate_error) {
  append_zip_entry_line(out, entry_name, " failed to inflate: ", inflate_error);
}

}  // namespace tamsel::io
