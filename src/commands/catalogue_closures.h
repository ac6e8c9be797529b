#pragma once
// Fixed error texts that other subsystems pass as closures: the whole failure
// report of the canvas read-back for saving and export when the canvas is too
// large to read back, and of the GIF import when its frames cannot be held in
// memory. Plain English, not translated.

#include <string>

namespace tamsel::commands {

std::string canvas_export_too_large_error();
std::string gif_import_memory_error();

}  // namespace tamsel::commands
