#include "ui/shell/overlay_pass.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "i18n/keys.h"
#include "i18n/language.h"
#include "ui/shell/overlay_paint.h"
#include "ui/shell/overlay_shapes.h"

namespace tamsel::ui::shell {

namespace {

constexpr Color32 kScrollTrack = Color32::black();
constexpr Color32 kScrollThumbIdle = Color32::from_rgb(92, 92, 92);
constexpr Color32 kScrollThumbHovered = Color32::from_rgb(128, 128, 128);

// Edges included, unlike Rect::contains.
bool pass_contains_inclusive(const Rect& r, Pos2 p) {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

std::string pass_millis_text(float ms) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::isfinite(ms) ? ms : 0.0f, std::chars_format::fixed, 1);
  return std::string(buf, res.ptr);
}

void show_crop_toolbar(Context& ctx, const CropOverlay& crop, std::vector<commands::AppCommand>& commands) {
  const Pos2 at = crop_toolbar_position(crop, ctx.input().screen_rect(), ctx.input().pixels_per_point());
  ctx.area_pivoted(kCropToolbarId, at, {0.5f, 0.0f}, Order::middle, [&](Ui& ui) {
    ui.horizontal([&](Ui& row) {
      if (row.button("apply", i18n::translate(i18n::key::common_crop_apply))
              .on_hover_text(i18n::translate(i18n::key::common_crop_apply_hover))
              .clicked()) {
        commands.push_back({kCodeCropApply, commands::NoPayload{}});
      }
      if (row.button("cancel", i18n::translate(i18n::key::common_crop_cancel))
              .on_hover_text(i18n::translate(i18n::key::common_crop_cancel_hover))
              .clicked()) {
        commands.push_back({kCodeCropCancel, commands::NoPayload{}});
      }
    });
  });
}

void apply_canvas_pointer_look(Context& ctx, const CanvasOverlayFrame& frame) {
  if (!frame.document_open) return;
  const std::optional<Pos2> p = ctx.input().pointer_pos();
  if (!p || !pass_contains_inclusive(frame.canvas_area, *p) || ctx.pointer_over_floating_layer()) return;
  const CanvasCursor& cursor = frame.pointer.cursor;
  switch (cursor.kind) {
    case CanvasCursorKind::outline: ctx.set_cursor_icon(CursorIcon::none); break;
    case CanvasCursorKind::icon:
      ctx.set_cursor_icon(cursor.detail < kCursorIconCount ? static_cast<CursorIcon>(cursor.detail) : CursorIcon::arrow);
      break;
    case CanvasCursorKind::none: break;
  }
}

Color32 pass_thumb_colour(const Response& r, const ThemePalette& palette) {
  if (r.dragged()) return palette.accent;
  return r.hovered() ? kScrollThumbHovered : kScrollThumbIdle;
}

void show_canvas_scrollbars(Ui& root, const CanvasOverlayFrame& frame, const ThemePalette& palette,
                            std::vector<commands::AppCommand>& commands) {
  if (!frame.scrollbars_shown || !frame.document_open || !frame.visible_canvas_quad) return;
  const auto& q = *frame.visible_canvas_quad;
  float min_x = q[0].x, max_x = q[0].x, min_y = q[0].y, max_y = q[0].y, sum_x = 0, sum_y = 0;
  for (const OverlayPoint& p : q) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
    sum_x += p.x;
    sum_y += p.y;
  }
  const float cx = sum_x / 4, cy = sum_y / 4;
  const float w = static_cast<float>(std::max<std::uint32_t>(frame.canvas.canvas_width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(frame.canvas.canvas_height, 1));
  const Rect a = frame.canvas_area;
  const Pos2 outer = frame.outer_bottom_right;
  const Painter& painter = root.painter();
  const Vec2 delta = root.input().pointer_delta();

  // One bar per axis: the horizontal one along the bottom strip, the
  // vertical one along the right strip.
  for (const bool horizontal : {true, false}) {
    const float track_min = horizontal ? a.min.x : a.min.y;
    const float track_max = horizontal ? a.max.x : a.max.y;
    if (!(track_max > track_min)) continue;
    const Rect track = horizontal ? Rect{{a.min.x, a.max.y}, {a.max.x, outer.y}} : Rect{{a.max.x, a.min.y}, {outer.x, a.max.y}};
    painter.rect_filled(track, {}, kScrollTrack);
    const ScrollThumb t = horizontal ? canvas_scroll_thumb(track_min, track_max, min_x, max_x, w)
                                     : canvas_scroll_thumb(track_min, track_max, min_y, max_y, h);
    const Rect thumb = horizontal ? Rect{{t.start, a.max.y + 3}, {t.start + t.length, outer.y - 3}}
                                  : Rect{{a.max.x + 3, t.start}, {outer.x - 3, t.start + t.length}};
    const Response r =
        root.interact(thumb, horizontal ? kHorizontalScrollThumbId : kVerticalScrollThumbId, Sense::click_and_drag());
    root.record_widget(r, "interact", "", "");
    painter.rect_filled(thumb, CornerRadius::same(3), pass_thumb_colour(r, palette));
    if (!r.dragged()) continue;
    const float per_point = t.total / (track_max - track_min);
    commands::CanvasPointPayload centre{cx, cy};
    if (horizontal) {
      centre.x = std::clamp(cx + delta.x * per_point, 0.0f, w);
    } else {
      centre.y = std::clamp(cy + delta.y * per_point, 0.0f, h);
    }
    commands.push_back({commands::kCodeCentreViewOn, centre});
  }
}

std::optional<Rect> show_selection_toolbar(Context& ctx, const CanvasOverlayFrame& frame,
                                           const SelectionToolbarContents& contents,
                                           std::vector<commands::AppCommand>& commands) {
  const SelectionToolbarInputs& in = frame.selection;
  const std::optional<bool> offer_reset = selection_toolbar_offer_reset(frame.workspace_mode, in);
  if (!offer_reset) return std::nullopt;
  const Pos2 at = selection_toolbar_position(in, ctx.input().screen_rect(), ctx.input().pixels_per_point());
  SelectionToolbarArgs args;
  args.confirm_pending = in.confirm_pending;
  args.transform_pending = in.transform_pending != 0;
  args.offer_reset = *offer_reset;
  args.selection_present = in.selection_present;
  args.shortcut_texts = &in.shortcut_texts;
  args.cut_allowed = in.cut_count != 0;
  args.paste_available = in.paste_available;
  args.layout_flag = in.layout_flag;
  return ctx.area_pivoted(kSelectionToolbarId, at, {0.5f, 0.0f}, Order::middle, [&](Ui& ui) {
    if (contents) contents(ui, args, commands);
  });
}

void show_busy_message(Context& ctx, const std::string& message) {
  const Rect screen = ctx.input().screen_rect();
  ctx.area_pivoted(kBusyDimId, screen.min, {0.0f, 0.0f}, Order::foreground, [&](Ui& ui) {
    const Rect r = ui.allocate_space(screen.size());
    ui.painter().rect_filled(r, {}, Color32::from_rgba_unmultiplied(0, 0, 0, 96));
  });
  // The box's size is known before it is shown, so it is placed by its
  // top-left corner rather than by a pivot that needs last frame's size.
  const Style& style = ctx.style();
  const Margin margin = style.spacing.window_margin;
  const FontId font = FontId::proportional(15.0f);
  const Vec2 text = ctx.text_size(message, font);
  const Vec2 inner{std::max(text.x, 1.0f), std::max(text.y, ctx.row_height(font))};
  const Vec2 size = inner + Vec2{margin.left + margin.right, margin.top + margin.bottom};
  ctx.area_pivoted(kBusyBoxId, screen.center() - size * 0.5f, {0.0f, 0.0f}, Order::foreground, [&](Ui& ui) {
    const Visuals& v = ui.visuals();
    const Rect frame = ui.allocate_space(size);
    ui.painter().rect_filled(frame, v.window_corner_radius, v.window_fill);
    ui.painter().rect_stroke(frame, v.window_corner_radius, v.window_stroke);
    Ui body = ui.child_ui(Rect{frame.min + Vec2{margin.left, margin.top}, frame.max}, Layout::top_down());
    body.label(RichText(message).with_font(font));
  });
}

void show_frame_time_readout(Context& ctx, const FrameTiming& timing, bool canvas_focus) {
  const Rect screen = ctx.input().screen_rect();
  const std::string frame_ms = pass_millis_text(timing.frame_ms);
  const std::string worst_ms = pass_millis_text(timing.worst_ms);
  const std::array<i18n::TranslationArg, 2> args{{{"frame", frame_ms}, {"worst", worst_ms}}};
  const std::string text = i18n::translate_with_args(i18n::key::common_frame_time, args);
  const FontId font = FontId::proportional(12.0f);
  // Anchored by its top-right corner: placed from its measured width.
  const Pos2 at{screen.max.x - 12.0f - ctx.text_width(text, font), screen.min.y + (canvas_focus ? 12.0f : 56.0f)};
  ctx.area_pivoted(kFrameTimeReadoutId, at, {0.0f, 0.0f}, Order::middle,
                   [&](Ui& ui) { ui.label(RichText(text).with_font(font)); });
}

}  // namespace

ScrollThumb canvas_scroll_thumb(float track_min, float track_max, float visible_min, float visible_max,
                                float extent) {
  const float track = track_max - track_min;
  const float visible = std::max(1.0f, visible_max - visible_min);
  ScrollThumb t;
  t.total = std::max(1.0f, extent + visible);
  t.length = overlay_clamp_low_wins(track * visible / t.total, std::min(track, 18.0f), track);
  t.start = overlay_clamp_low_wins(track_min + track * (visible_min + visible / 2) / t.total, track_min,
                                track_max - t.length);
  return t;
}

std::optional<bool> selection_toolbar_offer_reset(WorkspaceMode mode, const SelectionToolbarInputs& in) {
  if (mode == WorkspaceMode::vector) return std::nullopt;
  if (in.transform_pending != 0) return in.confirm_reset_pending;
  if (in.confirm_reset_pending) return true;
  if (in.confirm_pending || (in.selection_present && in.selection_anchor)) return false;
  return std::nullopt;
}

Pos2 selection_toolbar_position(const SelectionToolbarInputs& in, Rect screen, float ppp) {
  ppp = overlay_safe_ppp(ppp);
  const Pos2 at = in.selection_anchor ? Pos2{in.selection_anchor->x / ppp, in.selection_anchor->y / ppp}
                                      : Pos2{screen.center().x, screen.min.y};
  return at + Vec2{0.0f, 12.0f};
}

CanvasOverlayResult show_canvas_overlays(Ui& root, const CanvasOverlayFrame& frame,
                                         std::vector<commands::AppCommand>& commands,
                                         const SelectionToolbarContents& selection_contents) {
  Context& ctx = root.ctx();
  const ThemePalette palette = theme_palette(ctx);
  const float ppp = ctx.input().pixels_per_point();
  const Rect screen = ctx.input().screen_rect();
  const Rect area = frame.canvas_area;
  CanvasOverlayResult result;

  PainterOverlayShapes shapes(ctx.layer_painter(kCanvasOverlayLayerId, Order::middle, area));
  if (!frame.document_open && !frame.placeholder_blocked) paint_empty_canvas_placeholder(shapes, area, palette);
  paint_outline_view(shapes, frame.vector, area, ppp, palette);
  paint_canvas_guides(shapes, frame.canvas, area, ppp, palette);
  if (frame.crop.present) show_crop_toolbar(ctx, frame.crop, commands);
  paint_canvas_editing(shapes, frame, screen, ppp, palette);
  apply_canvas_pointer_look(ctx, frame);
  show_canvas_scrollbars(root, frame, palette, commands);
  result.selection_toolbar_rect = show_selection_toolbar(ctx, frame, selection_contents, commands);
  if (frame.busy_message) show_busy_message(ctx, *frame.busy_message);
  if (frame.canvas.frame_timing) show_frame_time_readout(ctx, *frame.canvas.frame_timing, frame.canvas_focus);
  return result;
}

}  // namespace tamsel::ui::shell
