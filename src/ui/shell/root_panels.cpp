#include "ui/shell/root_panels.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tamsel::ui::shell {

namespace {

// What a panel remembers between frames.
struct RootPanelMemory {
  float size = 0.0f;
};

float root_panel_clamp(float size, float lo, float hi) {
  if (!std::isfinite(size)) size = lo;
  return std::max(lo, std::min(size, std::max(lo, hi)));
}

// A panel's edge that faces the free region, from its top or left end, and
// the unit vector that points from it into the panel.
struct RootPanelEdge {
  Pos2 a, b;
  Vec2 inward;
};

RootPanelEdge root_panel_inner_edge(Rect r, PanelSide side) {
  switch (side) {
    case PanelSide::top: return {{r.min.x, r.max.y}, {r.max.x, r.max.y}, {0.0f, -1.0f}};
    case PanelSide::bottom: return {{r.min.x, r.min.y}, {r.max.x, r.min.y}, {0.0f, 1.0f}};
    case PanelSide::left: return {{r.max.x, r.min.y}, {r.max.x, r.max.y}, {-1.0f, 0.0f}};
    case PanelSide::right: break;
  }
  return {{r.min.x, r.min.y}, {r.min.x, r.max.y}, {1.0f, 0.0f}};
}

Color32 root_panel_fade(const Ui& ui, Color32 c) {
  return ui.is_enabled() ? c : c.gamma_multiply(ui.visuals().disabled_alpha);
}

void root_panel_frame(Ui& root, Rect rect, const PanelFrame& frame) {
  root.painter().rect_filled(rect, {}, root_panel_fade(root, frame.fill));
  if (frame.stroke.width > 0.0f) {
    root.painter().rect_stroke(rect, {}, {frame.stroke.width, root_panel_fade(root, frame.stroke.color)},
                               StrokeKind::inside);
  }
}

// Runs `body` in the frame's inner rectangle; returns the content's used rectangle.
Rect root_panel_body(Ui& root, std::string_view id, Rect rect, const PanelFrame& frame,
                     const std::function<void(Ui&)>& body) {
  const Rect inner{{rect.min.x + frame.inner_margin.left, rect.min.y + frame.inner_margin.top},
                   {rect.max.x - frame.inner_margin.right, rect.max.y - frame.inner_margin.bottom}};
  Ui child = root.child_ui(inner, Layout::top_down());
  child.painter().set_clip_rect(root.painter().clip_rect().intersect(rect));
  Rect used = Rect{inner.min, inner.min};
  child.push_id(id, [&](Ui& scoped) {
    body(scoped);
    used = scoped.min_rect();
  });
  return used;
}

}  // namespace

Id panel_memory_id(std::string_view panel_id) { return Id::from_name("root_panel").with(panel_id); }

Rect PanelLayout::show(const PanelPlan& plan, const std::function<void(Ui&)>& body) {
  Ui& root = *root_;
  TempMemory& memory = root.memory();
  const Id mem_id = panel_memory_id(plan.id);
  const bool vertical_side = plan.side == PanelSide::top || plan.side == PanelSide::bottom;
  const Margin& m = plan.frame.inner_margin;
  const float margins = vertical_side ? m.top + m.bottom : m.left + m.right;

  float size = 0.0f;
  if (const RootPanelMemory* remembered = memory.get<RootPanelMemory>(mem_id)) {
    size = remembered->size;
  } else if (plan.default_size) {
    size = *plan.default_size;
  } else {
    // Until its content was measured once: one row of controls.
    size = (vertical_side ? root.style().spacing.interact_size.y : root.style().spacing.interact_size.x) + margins;
  }
  const float room = vertical_side ? free_.height() : free_.width();
  size = root_panel_clamp(size, plan.min_size, plan.max_size);
  size = std::min(size, std::max(room, 0.0f));

  Rect rect = free_;
  switch (plan.side) {
    case PanelSide::top:
      rect.max.y = rect.min.y + size;
      free_.min.y = rect.max.y;
      break;
    case PanelSide::bottom:
      rect.min.y = rect.max.y - size;
      free_.max.y = rect.min.y;
      break;
    case PanelSide::left:
      rect.max.x = rect.min.x + size;
      free_.min.x = rect.max.x;
      break;
    case PanelSide::right:
      rect.min.x = rect.max.x - size;
      free_.max.x = rect.min.x;
      break;
  }

  root_panel_frame(root, rect, plan.frame);
  const Rect used = root_panel_body(root, plan.id, rect, plan.frame, body);

  // The separator line on the edge that faces the free region.
  const RootPanelEdge edge = root_panel_inner_edge(rect, plan.side);
  root.painter().line_segment(edge.a + edge.inward * 0.5f, edge.b + edge.inward * 0.5f,
                              {1.0f, root_panel_fade(root, plan.separator)});

  float next = size;
  if (!plan.default_size) {
    // A panel without a size of its own takes its content's extent next frame.
    const float content = vertical_side ? used.height() : used.width();
    next = root_panel_clamp(std::max(content, 0.0f) + margins, plan.min_size, plan.max_size);
    if (std::fabs(next - size) > 0.5f) root.ctx().request_repaint();
  }
  if (plan.resizable && plan.min_size < plan.max_size) {
    const Vec2 across{std::fabs(edge.inward.x) * kPanelResizeGrip * 0.5f,
                      std::fabs(edge.inward.y) * kPanelResizeGrip * 0.5f};
    const Rect grip{edge.a - across, edge.b + across};
    const Response r = root.interact(grip, mem_id.with("resize"), Sense::drag_only());
    root.record_widget(r, "interact", plan.id, std::to_string(size));
    if (r.dragged()) {
      // Dragging the edge away from the panel's inside makes it larger.
      const Vec2 d = r.drag_delta();
      next = root_panel_clamp(next - (d.x * edge.inward.x + d.y * edge.inward.y), plan.min_size, plan.max_size);
    }
  }
  memory.insert(mem_id, RootPanelMemory{next});
  return rect;
}

Rect PanelLayout::show_central(std::string_view id, const PanelFrame& frame, const std::function<void(Ui&)>& body) {
  const Rect rect = free_;
  root_panel_frame(*root_, rect, frame);
  root_panel_body(*root_, id, rect, frame, body);
  free_ = Rect{free_.min, free_.min};
  return rect;
}

}  // namespace tamsel::ui::shell
