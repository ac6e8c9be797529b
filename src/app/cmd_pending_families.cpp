// The command families whose areas are not built yet: their codes are
// routed here and do nothing. Building a family means removing its line
// here and giving it a file of its own.

#include "app/cmd_families.h"

namespace tamsel::app {

bool run_book_command(AppState&, const commands::AppCommand&) { return false; }
bool run_vector_command(AppState&, const commands::AppCommand&) { return false; }
bool run_brush_preset_command(AppState&, const commands::AppCommand&) { return false; }
bool run_animation_command(AppState&, const commands::AppCommand&) { return false; }

}  // namespace tamsel::app
