#include "app/canvas_cursor.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsel::app {
namespace {

// A pointer over whatever each case places under it.
struct CursorTestProbe : CanvasCursorProbe {
  std::optional<std::array<float, 3>> outline;
  std::optional<TransformHandleHit> transform;
  std::optional<bool> mesh;
  std::optional<HandleHitResult> operate, selection;
  std::optional<std::array<float, 3>> brush_outline() const override { return outline; }
  std::optional<TransformHandleHit> transform_handle() const override { return transform; }
  std::optional<bool> over_mesh_point() const override { return mesh; }
  std::optional<HandleHitResult> operate_object() const override { return operate; }
  std::optional<HandleHitResult> selection_handle() const override { return selection; }
};

CanvasCursor shape(CursorShape s) {
  CanvasCursor c;
  c.kind = CanvasCursor::Kind::shape;
  c.shape = s;
  return c;
}

TEST(CanvasCursorTest, ChosenByToolNavigationAndWhatLiesUnderThePointer) {
  using S = CursorShape;
  struct Case {
    std::string name;
    CanvasCursorQuery query;
    CursorTestProbe probe;
    CanvasCursor want;
  };
  const auto tool = [](commands::ToolId t) {
    CanvasCursorQuery q;
    q.document_open = true;
    q.tool = t;
    return q;
  };
  const auto with = [](CanvasCursorQuery q, auto change) {
    change(q);
    return q;
  };
  const auto probe = [](auto change) {
    CursorTestProbe p;
    change(p);
    return p;
  };
  CanvasCursor outline;
  outline.kind = CanvasCursor::Kind::brush_outline;
  outline.outline_flag = false;
  outline.position = {10, 20};
  outline.size = 30;
  const std::vector<Case> cases = {
      {"no document", CanvasCursorQuery{}, {}, CanvasCursor{}},
      {"zoom navigation wins", with(tool(0), [](auto& q) { q.navigation = {true, true, true}; }), {},
       shape(S::zoom_in)},
      {"closed hand before open hand", with(tool(0), [](auto& q) { q.navigation = {true, true, false}; }), {},
       shape(S::closed_hand)},
      {"open hand", with(tool(64), [](auto& q) { q.navigation = {true, false, false}; }), {}, shape(S::open_hand)},
      {"brush outline", with(tool(3), [](auto& q) { q.outline_flag = false; }),
       probe([](auto& p) { p.outline = std::array<float, 3>{10, 20, 30}; }), outline},
      {"brush without an outline", tool(0), {}, CanvasCursor{}},
      {"crosshair for painting tools", with(tool(26), [](auto& q) { q.crosshair = true; }),
       probe([](auto& p) { p.outline = std::array<float, 3>{1, 2, 3}; }), shape(S::crosshair)},
      {"transform, position unknown", tool(13), {}, shape(S::move)},
      {"transform, no handle", tool(24), probe([](auto& p) { p.transform = TransformHandleHit{}; }), shape(S::move)},
      {"transform, rotation handle", tool(13),
       probe([](auto& p) { p.transform = TransformHandleHit{true, false, std::nullopt}; }), shape(S::open_hand)},
      {"transform, scale handle without a session", tool(13),
       probe([](auto& p) { p.transform = TransformHandleHit{true, true, std::nullopt}; }), shape(S::move)},
      {"transform, scale handle upwards", tool(13),
       probe([](auto& p) { p.transform = TransformHandleHit{true, true, std::array<float, 2>{0, -1}}; }),
       shape(S::resize_vertical)},
      {"mesh point", tool(25), probe([](auto& p) { p.mesh = true; }), shape(S::open_hand)},
      {"mesh elsewhere", tool(25), probe([](auto& p) { p.mesh = false; }), shape(S::move)},
      {"text", tool(39), {}, shape(S::text_beam)},
      {"operate corner 2", tool(28), probe([](auto& p) { p.operate = HandleHitResult{HandleHit::corner, 2}; }),
       shape(S::resize_diagonal_falling)},
      {"operate corner 1", tool(28), probe([](auto& p) { p.operate = HandleHitResult{HandleHit::corner, 1}; }),
       shape(S::resize_diagonal_rising)},
      {"operate inside", tool(28), probe([](auto& p) { p.operate = HandleHitResult{HandleHit::inside, 0}; }),
       shape(S::open_hand)},
      {"operate outside", tool(28), {}, shape(S::move)},
      {"line edit", tool(29), {}, CanvasCursor{}},
      {"selection edge 3", tool(38), probe([](auto& p) { p.selection = HandleHitResult{HandleHit::edge, 3}; }),
       shape(S::resize_horizontal)},
      {"selection edge 0", tool(55), probe([](auto& p) { p.selection = HandleHitResult{HandleHit::edge, 0}; }),
       shape(S::resize_vertical)},
      {"selection outside", tool(38), probe([](auto& p) { p.selection = HandleHitResult{}; }), shape(S::move)},
      {"nothing selected", tool(38), {}, CanvasCursor{}},
      {"pan drag", with(tool(64), [](auto& q) { q.pan_dragging = true; }), {}, shape(S::closed_hand)},
      {"zoom with Alt", with(tool(65), [](auto& q) { q.alt_held = true; }), {}, shape(S::zoom_out)},
      {"zoom", tool(65), {}, shape(S::zoom_in)},
      {"any other tool", tool(30), {}, shape(S::crosshair)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_canvas_cursor(c.query, c.probe), c.want);
  }
}

TEST(CanvasCursorTest, ScaleHandleDirectionsMapToResizeShapes) {
  using S = CursorShape;
  const struct {
    float degrees;
    S want;
  } cases[] = {{0, S::resize_horizontal},   {22, S::resize_horizontal},        {23, S::resize_diagonal_falling},
               {67, S::resize_diagonal_falling}, {68, S::resize_vertical},   {112, S::resize_vertical},
               {113, S::resize_diagonal_rising}, {157, S::resize_diagonal_rising}, {158, S::resize_horizontal},
               {-45, S::resize_diagonal_rising}, {225, S::resize_diagonal_falling}};
  for (const auto& c : cases) {
    const float r = c.degrees * 3.14159265f / 180.0f;
    EXPECT_EQ(resize_shape_for_direction({std::cos(r), std::sin(r)}), c.want) << c.degrees;
  }
}

}  // namespace
}  // namespace tamsel::app
