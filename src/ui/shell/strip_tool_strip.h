#pragma once
// The tool strip: the column of tool keys along the left edge of the main
// window, one key per slot of the current tool layout, with section captions
// on the default vector strip, the vector paint panel at its foot, as many
// columns as the width allows, and the press-and-hold tracking that lets a
// held key open its flyout while a drag scrolls the strip.
//
// The root UI opens the strip's side panel (left, 52 points wide by default,
// resizable from 52 up) and runs `show_tool_strip` in its content area. The
// strip queues no command itself: its keys queue command 331 with the key's
// tool, the foot panel its own paint commands.
//
// UI thread only, inside a UI pass.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/app_command.h"
#include "commands/tool_names.h"
#include "ui/shell_state.h"
#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui::shell {

inline constexpr std::uint16_t kCodeSelectTool = 331;  // payload: the ToolId
inline constexpr float kToolKeyWidth = 40.0f;
inline constexpr float kToolKeyHeight = 36.0f;
inline constexpr float kToolKeyGap = 4.0f;
// A press held this long without moving opens the slot's flyout; moving the
// pointer further than this before then makes it a drag that scrolls the strip.
inline constexpr double kToolHoldSeconds = 0.35;
inline constexpr float kToolPressMoveLimit = 12.0f;

// The press in progress on a key.
struct ToolPress {
  std::uint64_t slot = 0;  // index in the layout
  double start_time = 0.0;
  Pos2 start_pos;
  Pos2 last_pos;
  bool held_long = false;
  bool moved = false;
};

// What the strip keeps between frames in the toolkit's memory.
struct ToolStripMemory {
  std::optional<ToolPress> press;
  commands::ToolId last_tool = commands::kNoTool;
};

// Advances a press while a pointer button is held: follows the pointer, and
// marks it moved (beyond 12 points) or held long (0.35 s). Returns the delay
// after which the strip needs a frame to notice the hold without input.
std::optional<double> track_tool_press(ToolStripMemory& memory, double now, std::optional<Pos2> pointer,
                                       bool any_button_down);
// Dragging scrolls the strip only without a press, or once a press has moved
// without being held long: a press that could still become a hold never scrolls.
bool tool_strip_drag_scrolls(const ToolStripMemory& memory);
// floor((width + 4) / 44), limited to 1 .. max(1, visible slots); never fails
// on a width that is negative or not a number.
// One optional caption per slot: the seven section captions of the vector
// strip at slots 0, 2, 4, 7, 10, 11 and 14, only in the vector workspace with
// captions on, the layout exactly the default vector layout and one column.
std::vector<std::optional<std::string>> tool_strip_captions(bool vector_mode, bool captions_on,
                                                            const commands::ToolLayout& layout,
                                                            std::size_t columns);

// Draws the default fill and stroke paint widget at the foot of the vector
// strip (the vector workspace's paint swatches), queuing its own commands.
using VectorPaintFooter = std::function<void(Ui&, std::vector<commands::AppCommand>&)>;

struct ToolStripInputs {
  ThemePalette palette;
  Rect* content_rect = nullptr;  // receives the strip's content rectangle every frame
  WorkspaceMode mode = WorkspaceMode::illustration;
  bool captions = true;  // the `tool_strip_captions` preference
  const commands::ToolLayout* layout = nullptr;  // the strip of the current mode
  VectorPaintFooter paint_footer;
  std::vector<commands::AppCommand>* commands = nullptr;
  commands::ToolId active_tool = commands::kToolBrush;
};

// The per-frame values the rows receive.
struct ToolStripRowContext {
  Id strip;  // the id of the strip's Ui (the keys' ids derive from it)
  const commands::ToolLayout* layout = nullptr;
  std::vector<std::size_t> visible_slots;
  std::size_t columns = 1;
  std::vector<std::optional<std::string>> captions;
  Vec2 key_size{kToolKeyWidth, kToolKeyHeight};
  commands::ToolId active_tool = commands::kToolBrush;
  bool active_tool_changed = false;
  ToolStripMemory* memory = nullptr;
  std::optional<Pos2> pointer;
  double time = 0.0;
  ThemePalette palette;
  std::vector<commands::AppCommand>* commands = nullptr;
  bool outside_vector_mode = true;
  bool held_press_released = false;
};

// Ids under the id of the Ui the strip is shown in: its memory, a slot's key and flyout.
Id tool_strip_memory_id(Id strip);
Id tool_strip_key_id(Id strip, std::size_t slot);
Id tool_strip_flyout_id(Id strip, std::size_t slot);

void show_tool_strip(Ui& ui, const ToolStripInputs& inputs);
// The rows of keys: captions above their rows, keys in rows of the column count.
void show_tool_strip_rows(Ui& ui, const ToolStripRowContext& context);
// One row of keys, centred; a press starts a ToolPress, a click queues 331,
// a press held long on a slot with more tools opens its flyout.
void show_tool_strip_row(Ui& ui, std::span<const std::size_t> slots, const ToolStripRowContext& context);

}  // namespace tamsel::ui::shell
