#include "commands/catalogue_closures.h"

namespace tamsel::commands {

std::string canvas_export_too_large_error() { return "the canvas dimensions exceed the export size limit"; }

std::string gif_import_memory_error() { return "not enough memory to import GIF frames"; }

}  // namespace tamsel::commands
