#pragma once
// Fixed texts of the Book project writer.

#include <string>

namespace tamsel::format {

// The writer's error when a Book project's byte count does not fit its fields.
inline std::string book_project_size_message() { return "book project size overflowed"; }

}  // namespace tamsel::format
