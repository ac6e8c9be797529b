#pragma once
// A window event of the event loop as input of a GUI context. UI thread only.

#include <vector>

#include "platform/event_loop.h"
#include "ui/input.h"

namespace tamsel::ui {

// The toolkit's input for `event` (positions divided by `pixels_per_point`;
// keys the toolkit does not know are dropped); `modifiers` are the window's
// modifier bits (platform::kModShift...) and `pointer` the last pointer
// position in points (button events carry none). Events the GUI does not
// take give nothing.
std::vector<InputEvent> gui_input_from_window_event(const platform::WindowEvent& event, float pixels_per_point,
                                                    std::uint32_t modifiers, Pos2 pointer);

}  // namespace tamsel::ui
