#pragma once
// Fixed texts of the Book code: an error of page insertion and duplication,
// and the file names the Book export proposes.
//
// Pure; any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace tamsel::book {

enum class BookExportFormat : std::uint8_t { pdf, png };

// "book page id space is exhausted": no page id is left for a new page.
std::string book_page_id_exhausted_message();

// The proposed export name from the Book file's stem: stem + ".pdf" for one
// PDF, stem + "_page.png" for page images.
std::string book_export_file_name(std::string_view stem, BookExportFormat format);
// The proposed name when the Book has no file yet: "book.pdf" or "page.png".
std::string book_export_default_name(BookExportFormat format);

}  // namespace tamsel::book
