#pragma once
// The failure lines that the ZIP reader of imports adds to an import's error
// text, one per entry that could not be read. Entry names come from the file
// being imported, so they are shown as one sanitised, bounded line: a name
// cannot add lines, reorder the text around it or flood the message.
//
// Pure functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace tamsel::io {

inline constexpr std::size_t kMaxShownZipEntryNameBytes = 256;

// Appends a line feed, "ZIP entry ", the entry's name, a blank and `detail`.
void append_zip_entry_message(std::string& out, std::string_view entry_name, std::string_view detail);
// Appends a line feed, "ZIP entry ", the entry's name, " failed to inflate: " and the inflate error.
void append_zip_inflate_message(std::string& out, std::string_view entry_name, std::string_view inflate_error);

}  // namespace tamsel::io
