#pragma once
// The fixed panels around the canvas: each panel is cut from one side of the
// region still free, in the order shown (a later top panel sits below the
// earlier ones; side panels shown after the top and bottom panels span only
// the height left between them). A panel keeps its size in the context's
// memory under its id: the user's resizing, or the height its content took
// when it has no size of its own. What is left at the end is the central area.
//
// UI thread only, inside a UI pass.

#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "ui/ui.h"

namespace tamsel::ui::shell {

enum class PanelSide : std::uint8_t { top, bottom, left, right };

struct PanelFrame {
  Margin inner_margin;
  Color32 fill;
  Stroke stroke;  // drawn inside the panel's edge; width 0 draws none
};

struct PanelPlan {
  std::string_view id;
  PanelSide side = PanelSide::top;
  // None: the content's extent (measured in the previous frame).
  std::optional<float> default_size;
  float min_size = 0.0f;
  float max_size = std::numeric_limits<float>::infinity();
  bool resizable = false;
  PanelFrame frame;
  Color32 separator;  // the line on the panel's inner edge
};

// Width of the band over a resizable panel's inner edge that drags it.
inline constexpr float kPanelResizeGrip = 6.0f;

// The id under which a panel keeps its size (and its resize band interacts).
Id panel_memory_id(std::string_view panel_id);

class PanelLayout {
 public:
  // Panels are cut from `free` and drawn with `root`'s painter and state.
  PanelLayout(Ui& root, Rect free) : root_(&root), free_(free) {}

  // Shows a panel on its side and runs `body` in its frame. Returns the
  // panel's rectangle (points).
  Rect show(const PanelPlan& plan, const std::function<void(Ui&)>& body);
  // A panel over all that is left (the central area), framed by `frame`.
  Rect show_central(std::string_view id, const PanelFrame& frame, const std::function<void(Ui&)>& body);

  // What no panel took yet.
  Rect free_rect() const { return free_; }

 private:
  Ui* root_;
  Rect free_;
};

}  // namespace tamsel::ui::shell
