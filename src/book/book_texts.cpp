#include "book/book_texts.h"

namespace tamsel::book {

std::string book_page_id_exhausted_message() { return "book page id space is exhausted"; }

std::string book_export_file_name(std::string_view stem, BookExportFormat format) {
  return std::string(stem) + (format == BookExportFormat::pdf ? ".pdf" : "_page.png");
}

std::string book_export_default_name(BookExportFormat format) {
  return format == BookExportFormat::pdf ? "book.pdf" : "page.png";
}

}  // namespace tamsel::book
