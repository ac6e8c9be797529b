#include "ui/shell/overlay_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "i18n/keys.h"
#include "i18n/language.h"

namespace tamsel::ui::shell {

namespace {

// Radial symmetry spokes and perspective fan lines come from user settings;
// beyond these counts the lines fill the screen anyway and only cost time.
constexpr std::uint32_t kOverlayMaxFanLines = 4096;

struct OverlayColours {
  Color32 guide_blue_strong = Color32::from_rgba_unmultiplied(110, 200, 255, 200);
  Color32 guide_blue_soft = Color32::from_rgba_unmultiplied(110, 190, 235, 90);
  Color32 perspective_fan = Color32::from_rgba_unmultiplied(110, 190, 235, 70);
  Color32 horizon = Color32::from_rgba_unmultiplied(110, 190, 235, 150);
  Color32 ruler_line = Color32::from_rgba_unmultiplied(110, 200, 255, 180);
  Color32 ruler_fan = Color32::from_rgba_unmultiplied(110, 190, 235, 70);
  Color32 guide_segment = Color32::from_rgba_unmultiplied(140, 210, 255, 150);
  Color32 grid_line = Color32::from_rgba_unmultiplied(160, 160, 160, 100);
  Color32 outline_paper = Color32::from_rgba_unmultiplied(238, 238, 238, 255);
  Color32 outline_stroke = Color32::from_rgba_unmultiplied(48, 48, 48, 255);
  Color32 notice_bg = Color32::from_rgba_unmultiplied(0, 0, 0, 210);
  Color32 crop_blue = Color32::from_rgba_unmultiplied(60, 200, 255, 255);
  Color32 thirds_blue = Color32::from_rgba_unmultiplied(60, 200, 255, 110);
  Color32 edit_blue = Color32::from_rgba_unmultiplied(60, 200, 255, 255);
  Color32 mesh_blue = Color32::from_rgba_unmultiplied(60, 200, 255, 150);
  Color32 lasso_shadow = Color32::from_rgba_unmultiplied(0, 0, 0, 200);
  Color32 path_shadow = Color32::from_rgba_unmultiplied(0, 0, 0, 140);
  Color32 path_dash = Color32::from_rgba_unmultiplied(0, 0, 0, 180);
  Color32 outline_dark = Color32::from_rgba_unmultiplied(0, 0, 0, 130);
  Color32 outline_light = Color32::from_rgba_unmultiplied(255, 255, 255, 200);
  Color32 marker_light = Color32::from_rgba_unmultiplied(255, 255, 255, 220);
  Color32 loupe_disc = Color32::from_rgba_unmultiplied(32, 32, 32, 255);
  Color32 loupe_ring = Color32::from_rgba_unmultiplied(235, 235, 235, 255);
};

// Converted once, on first use.
const OverlayColours& overlay_colours() {
  static const OverlayColours colours;
  return colours;
}

Pos2 overlay_pt(OverlayPoint p, float ppp) { return {p.x / ppp, p.y / ppp}; }

Pos2 overlay_mid(Pos2 a, Pos2 b) { return (a + b) * 0.5f; }

float overlay_dist(Pos2 a, Pos2 b) { return (a - b).length(); }

void overlay_handle(OverlayShapes& s, Pos2 c, float r, Color32 fill, Stroke outline) {
  s.circle_filled(c, r, fill);
  s.circle_stroke(c, r, outline);
}

void overlay_square_handle(OverlayShapes& s, Pos2 c, float side, Color32 fill, Stroke outline) {
  const Rect r = Rect::from_center_size(c, {side, side});
  s.rect_filled(r, CornerRadius::same(1), fill);
  s.rect_stroke(r, CornerRadius::same(1), outline);
}

// A guide handle: the accent disc with a black rim.
void overlay_guide_handle(OverlayShapes& s, Pos2 c, float r, Color32 accent) {
  overlay_handle(s, c, r, accent, {1.0f, Color32::black()});
}

void overlay_line_through(OverlayShapes& s, Pos2 centre, Vec2 dir, float reach, Stroke stroke) {
  s.segment(centre - dir * reach, centre + dir * reach, stroke);
}

// The clip rectangle's range of the parameter u along `e1` for points
// c0 + u e1 + v e2 of a parallelogram; none when the edges are degenerate.
std::optional<std::pair<double, double>> overlay_parallelogram_u_range(Pos2 c0, Vec2 e1, Vec2 e2, Rect clip) {
  const double det = static_cast<double>(e1.x) * e2.y - static_cast<double>(e1.y) * e2.x;
  if (!std::isfinite(det) || std::abs(det) < 1e-9) return std::nullopt;
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (Pos2 p : {clip.min, clip.max, Pos2{clip.min.x, clip.max.y}, Pos2{clip.max.x, clip.min.y}}) {
    const double dx = p.x - c0.x;
    const double dy = p.y - c0.y;
    const double u = (dx * e2.y - dy * e2.x) / det;
    lo = std::min(lo, u);
    hi = std::max(hi, u);
  }
  return std::pair{lo, hi};
}

void paint_overlay_grid(OverlayShapes& s, const CanvasFrameInputs& in, const std::array<Pos2, 4>& c,
                        const ThemePalette& palette) {
  const Stroke outline{1.0f, overlay_scaled_colour(palette.text_weak, 0.45f)};
  for (int i = 0; i < 4; ++i) s.segment(c[i], c[(i + 1) % 4], outline);

  const double step = std::max<std::uint32_t>(in.grid_spacing, 1);
  const double w = std::max<std::uint32_t>(in.canvas_width, 1);
  const double h = std::max<std::uint32_t>(in.canvas_height, 1);
  const Vec2 across = c[1] - c[0];
  const Vec2 down = c[3] - c[0];
  // Written so that non-finite corners also draw no grid line.
  if (!(across.length() / w * step >= 2.0) || !(down.length() / h * step >= 2.0)) return;

  const Stroke grid{0.8f, overlay_colours().grid_line};
  // Only the lines that can cross the clip rectangle are visited, so a large
  // canvas with a fine grid costs what is on screen (and a canvas size from
  // outside cannot make the loop run for ever).
  const Rect clip = s.clip_rect().expand(1.0f);
  auto lines = [&](double extent, Vec2 e1, Vec2 e2, auto&& endpoints) {
    const double last = std::floor(extent / step);
    // A canvas squashed to a line has no area to show a grid in.
    const auto range = overlay_parallelogram_u_range(c[0], e1, e2, clip);
    if (!range) return;
    const double first_k = std::max(0.0, std::floor(range->first * extent / step));
    const double last_k = std::min(last, std::ceil(range->second * extent / step));
    for (double k = first_k; k <= last_k; k += 1.0) {
      const float u = static_cast<float>(k * step / extent);
      const auto [a, b] = endpoints(u);
      s.segment(a, b, grid);
    }
  };
  lines(w, across, down, [&](float u) { return std::pair{c[0] + (c[1] - c[0]) * u, c[3] + (c[2] - c[3]) * u}; });
  lines(h, down, across, [&](float u) { return std::pair{c[0] + (c[3] - c[0]) * u, c[1] + (c[2] - c[1]) * u}; });
}

void paint_overlay_symmetry(OverlayShapes& s, const CanvasFrameInputs& in, float diag, float ppp, Color32 accent) {
  const OverlayColours& col = overlay_colours();
  const Pos2 centre = overlay_pt(in.symmetry_centre, ppp);
  const Vec2 axis{in.symmetry_axis[0], in.symmetry_axis[1]};
  const Vec2 normal{-axis.y, axis.x};
  const Stroke strong{1.5f, col.guide_blue_strong};
  switch (in.symmetry_kind) {
    case SymmetryKind::vertical: overlay_line_through(s, centre, normal, diag, strong); break;
    case SymmetryKind::horizontal: overlay_line_through(s, centre, axis, diag, strong); break;
    case SymmetryKind::both:
      overlay_line_through(s, centre, normal, diag, strong);
      overlay_line_through(s, centre, axis, diag, strong);
      break;
    case SymmetryKind::radial: {
      const std::uint32_t n = std::clamp<std::uint32_t>(in.symmetry_segments, 2, kOverlayMaxFanLines);
      for (std::uint32_t i = 0; i < n; ++i) {
        const double theta = 2.0 * std::numbers::pi * i / n;
        const float cs = static_cast<float>(std::cos(theta));
        const float sn = static_cast<float>(std::sin(theta));
        const Vec2 v{cs * axis.x - sn * axis.y, sn * axis.x + cs * axis.y};
        overlay_line_through(s, centre, v, diag, {0.9f, col.guide_blue_soft});
      }
      break;
    }
    case SymmetryKind::none: return;
  }
  if (in.symmetry_editing) {
    const Pos2 handle = overlay_pt(in.symmetry_handle, ppp);
    s.segment(centre, handle, {0.9f, col.guide_blue_soft});
    overlay_guide_handle(s, handle, 4.0f, accent);
  }
  overlay_guide_handle(s, centre, in.symmetry_editing ? 5.0f : 3.5f, accent);
}

void paint_overlay_perspective(OverlayShapes& s, const CanvasFrameInputs& in, Rect area, float diag, float ppp,
                               Color32 accent) {
  const OverlayColours& col = overlay_colours();
  const Pos2 p = overlay_pt(in.horizon_start, ppp);
  const Vec2 d = overlay_pt(in.horizon_end, ppp) - p;
  const float len = d.length();
  if (len > 0.01f) {
    const Vec2 u = d / len;
    const Pos2 m = p + d * 0.5f;
    overlay_line_through(s, m, u, diag, {in.perspective_editing ? 1.4f : 1.0f, col.horizon});
    if (in.perspective_editing) overlay_guide_handle(s, m, 3.5f, accent);
  }
  std::vector<Pos2> points;
  if (in.vanishing_point_1_present) points.push_back(overlay_pt(in.vanishing_point_1, ppp));
  if (in.perspective_points >= 2 && in.vanishing_point_2_tag == 1) points.push_back(overlay_pt(in.vanishing_point_2, ppp));
  if (in.perspective_points >= 3 && in.vanishing_point_3_tag == 1) points.push_back(overlay_pt(in.vanishing_point_3, ppp));
  if (points.empty()) return;
  float reach = 0.0f;
  for (Pos2 v : points) reach = std::max(reach, overlay_dist(v, area.center()));
  reach += diag;
  const std::uint32_t n =
      in.perspective_custom_count ? std::clamp<std::uint32_t>(in.perspective_line_count, 2, kOverlayMaxFanLines) : 6;
  for (Pos2 v : points) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const double theta = std::numbers::pi * i / n;
      const Vec2 e{static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta))};
      overlay_line_through(s, v, e, reach, {0.9f, col.perspective_fan});
    }
  }
  for (Pos2 v : points) overlay_guide_handle(s, v, in.perspective_editing ? 5.0f : 4.0f, accent);
}

void paint_overlay_ruler_and_segments(OverlayShapes& s, const CanvasFrameInputs& in, float diag, float ppp,
                                      Color32 accent) {
  const OverlayColours& col = overlay_colours();
  const Stroke segment_stroke{1.0f, col.guide_segment};
  bool any_segment = false;
  for (const GuideSegment& g : in.guide_segments) any_segment = any_segment || g.tag == kGuideSegmentPresent;
  auto each_segment = [&](auto&& fn) {
    for (const GuideSegment& g : in.guide_segments) {
      if (g.tag != kGuideSegmentPresent) continue;
      fn(overlay_pt({g.x0, g.y0}, ppp), overlay_pt({g.x1, g.y1}, ppp));
    }
  };
  if (in.guides_plain) {
    each_segment([&](Pos2 a, Pos2 b) { s.segment(a, b, segment_stroke); });
    return;
  }
  const bool ruler_here = in.ruler_kind != RulerKind::none && in.ruler_on_layer;
  const bool draw = ruler_here ? (in.ruler_tool_active || in.ruler_handles_wanted)
                               : (in.ruler_tool_active || (any_segment && in.ruler_handles_wanted));
  if (!draw) return;
  const float r = in.ruler_tool_active ? 5.0f : 3.5f;
  if (in.ruler_on_layer && in.ruler_visible) {
    const Pos2 start = overlay_pt(in.ruler_start, ppp);
    const Pos2 end = overlay_pt(in.ruler_end, ppp);
    switch (in.ruler_kind) {
      case RulerKind::linear:
      case RulerKind::parallel: {
        const Vec2 d = end - start;
        const float len = d.length();
        if (len > 0.01f) overlay_line_through(s, start, d / len, diag, {1.3f, col.ruler_line});
        overlay_guide_handle(s, start, r, accent);
        overlay_guide_handle(s, end, r, accent);
        break;
      }
      case RulerKind::radial:
        for (int i = 0; i < 12; ++i) {
          const double theta = std::numbers::pi * i / 12.0;
          overlay_line_through(s, start, {static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta))},
                               diag, {0.9f, col.ruler_fan});
        }
        overlay_guide_handle(s, start, r, accent);
        break;
      case RulerKind::concentric: {
        const float base = std::max(static_cast<float>(std::min(in.canvas_width, in.canvas_height)) * 0.125f, 8.0f);
        const float step = base * in.screen_pixels_per_canvas_pixel / ppp;
        if (step >= 2.0f) {
          for (int k = 1; k <= 8; ++k) s.circle_stroke(start, step * static_cast<float>(k), {0.9f, col.ruler_fan});
        }
        overlay_guide_handle(s, start, r, accent);
        break;
      }
      case RulerKind::none: break;
    }
  }
  each_segment([&](Pos2 a, Pos2 b) {
    s.segment(a, b, segment_stroke);
    overlay_guide_handle(s, overlay_mid(a, b), r - 0.5f, accent);
  });
}

void paint_overlay_notice(OverlayShapes& s, Rect area, std::string_view text) {
  const FontId font = FontId::proportional(12.0f);
  const Vec2 size = s.text_size(text, font);
  const Pos2 bg_min = area.min + Vec2{7.0f, 9.0f};
  s.rect_filled({bg_min, bg_min + size + Vec2{10.0f, 6.0f}}, CornerRadius::same(3), overlay_colours().notice_bg);
  if (!text.empty()) s.text(area.min + Vec2{12.0f, 12.0f}, Align2::left_top(), text, font, Color32::white());
}

void paint_overlay_dashed(OverlayShapes& s, Pos2 a, Pos2 b, float dash, float gap, Stroke stroke) {
  const Vec2 d = b - a;
  const float len = d.length();
  if (!(len > 0.0f)) return;
  const Vec2 u = d / len;
  for (float t = 0.0f; t < len; t += dash + gap) s.segment(a + u * t, a + u * std::min(t + dash, len), stroke);
}

std::vector<Pos2> overlay_points(const std::vector<OverlayPoint>& in, float ppp) {
  std::vector<Pos2> out;
  out.reserve(in.size());
  for (OverlayPoint p : in) out.push_back(overlay_pt(p, ppp));
  return out;
}

void paint_overlay_path_preview(OverlayShapes& s, const PathPreview& preview, float ppp) {
  const OverlayColours& col = overlay_colours();
  const float w = std::max(1.5f, preview.width / ppp);
  const std::uint8_t alpha = preview.faint ? 160 : 230;
  const Color32 colour = preview.has_colour
                             ? Color32::from_rgba_unmultiplied(preview.rgb[0], preview.rgb[1], preview.rgb[2], alpha)
                             : Color32::from_rgba_unmultiplied(235, 235, 235, alpha);
  const std::vector<Pos2> pts = overlay_points(preview.points, ppp);
  if (pts.size() == 1) {
    s.circle_filled(pts[0], w / 2 + 1, col.path_shadow);
    s.circle_filled(pts[0], w / 2, colour);
    return;
  }
  if (pts.size() < 2) return;
  s.polyline(pts, {w + 2, col.path_shadow}, false);
  s.polyline(pts, {w, colour}, false);
  if (!preview.has_colour) {
    const Stroke dash{std::max(1.0f, 0.3f * w), col.path_dash};
    for (std::size_t i = 0; i + 1 < pts.size(); i += 2) s.segment(pts[i], pts[i + 1], dash);
  }
}

void paint_overlay_pointer_feedback(OverlayShapes& s, const PointerFeedback& fb, Rect screen, float ppp) {
  const OverlayColours& col = overlay_colours();
  if (!fb.color_loupe && fb.cursor.kind == CanvasCursorKind::outline) {
    const float r = std::max(1.0f, fb.cursor.radius / ppp);
    const Pos2 c = overlay_pt(fb.cursor.centre, ppp);
    s.circle_stroke(c, r, {2.0f, col.outline_dark});
    s.circle_stroke(c, r, {1.0f, col.outline_light});
    if (fb.cursor.detail == 1) {
      const float a = std::max(std::min(0.8f * r, 4.0f), 2.0f);
      for (const Stroke stroke : {Stroke{2.0f, col.outline_dark}, Stroke{1.0f, col.outline_light}}) {
        s.segment(c - Vec2{a, 0}, c + Vec2{a, 0}, stroke);
        s.segment(c - Vec2{0, a}, c + Vec2{0, a}, stroke);
      }
    }
  }
  if (fb.clone_source_marker) {
    const Pos2 p = overlay_pt(*fb.clone_source_marker, ppp);
    for (const Stroke stroke : {Stroke{2.0f, col.outline_dark}, Stroke{1.0f, col.marker_light}}) {
      s.circle_stroke(p, 5.0f, stroke);
      s.segment(p - Vec2{8, 0}, p + Vec2{8, 0}, stroke);
      s.segment(p - Vec2{0, 8}, p + Vec2{0, 8}, stroke);
    }
  }
  if (fb.color_loupe && fb.color_loupe->samples.size() == kLoupeSampleBytes) {
    const auto place = color_loupe_placement(screen, fb.color_loupe->position, ppp);
    if (!place) return;
    const float big_r = place->radius;
    s.circle_filled(place->centre, big_r, col.loupe_disc);
    const float g = 1.24f * big_r;
    const float cell = g / static_cast<float>(kLoupeSide);
    const Pos2 corner = place->centre - Vec2{g / 2, g / 2};
    const std::vector<std::uint8_t>& px = fb.color_loupe->samples;
    for (std::size_t row = 0; row < kLoupeSide; ++row) {
      for (std::size_t column = 0; column < kLoupeSide; ++column) {
        const std::size_t i = (row * kLoupeSide + column) * 4;
        const Pos2 at = corner + Vec2{static_cast<float>(column) * cell, static_cast<float>(row) * cell};
        s.rect_filled(Rect::from_min_size(at, {cell + 0.5f, cell + 0.5f}), {},
                      Color32::from_rgba_unmultiplied(px[i], px[i + 1], px[i + 2], px[i + 3]));
      }
    }
    const Rect middle = Rect::from_min_size(corner + Vec2{4 * cell, 4 * cell}, {cell, cell});
    s.rect_stroke(middle, {}, {3.5f, Color32::black()});
    s.rect_stroke(middle, {}, {1.5f, Color32::white()});
    s.circle_stroke(place->centre, big_r, {2.0f, col.loupe_ring});
  }
}

}  // namespace

float overlay_safe_ppp(float ppp) { return std::isfinite(ppp) && ppp > 0.0f ? ppp : 1.0f; }

float overlay_clamp_low_wins(float v, float lo, float hi) { return std::max(std::min(v, hi), lo); }

Color32 overlay_scaled_colour(Color32 c, float factor) {
  auto ch = [factor](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<float>(v) * factor + 0.5f, 0.0f, 255.0f));
  };
  return Color32::from_rgba_premultiplied(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

void paint_empty_canvas_placeholder(OverlayShapes& s, Rect area, const ThemePalette& palette) {
  const Pos2 c = area.center();
  s.text(c - Vec2{0, 4}, {Align::center, Align::max}, i18n::translate(i18n::key::common_no_project_open),
         FontId::proportional(20.0f), palette.text);
  s.text(c + Vec2{0, 4}, {Align::center, Align::min}, i18n::translate(i18n::key::common_no_project_open_hint),
         FontId::proportional(13.0f), palette.text_weak);
}

void paint_outline_view(OverlayShapes& s, const VectorOverlayFrame& vector, Rect area, float ppp,
                        const ThemePalette& palette) {
  if (!vector.outline_view_paths) return;
  ppp = overlay_safe_ppp(ppp);
  if (vector.outline_view_limit_reached) {
    paint_overlay_notice(s, area, i18n::translate(i18n::key::common_outline_view_limit));
    return;
  }
  const OverlayColours& col = overlay_colours();
  std::array<Pos2, 4> paper;
  for (std::size_t i = 0; i < 4; ++i) paper[i] = overlay_pt(vector.outline_view_paper[i], ppp);
  s.convex_polygon(paper, col.outline_paper, {});
  // Thousands of outlines may lie off screen: a path whose bounds miss the
  // clip rectangle is dropped before any of its points is converted.
  const Rect clip = s.clip_rect().expand(2.0f);
  std::vector<Pos2> pts;
  for (const OutlineViewPath& path : *vector.outline_view_paths) {
    if (path.points.size() < 2) continue;
    float min_x = path.points[0].x, max_x = min_x, min_y = path.points[0].y, max_y = min_y;
    for (OverlayPoint p : path.points) {
      min_x = std::min(min_x, p.x);
      max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y);
      max_y = std::max(max_y, p.y);
    }
    if (max_x / ppp < clip.min.x || min_x / ppp > clip.max.x || max_y / ppp < clip.min.y || min_y / ppp > clip.max.y) {
      continue;
    }
    pts.clear();
    for (OverlayPoint p : path.points) pts.push_back(overlay_pt(p, ppp));
    s.polyline(pts, {1.0f, path.highlighted ? palette.accent : col.outline_stroke}, false);
  }
  paint_overlay_notice(s, area, i18n::translate(i18n::key::common_outline_view_notice));
}

void paint_canvas_guides(OverlayShapes& s, const CanvasFrameInputs& in, Rect area, float ppp,
                         const ThemePalette& palette) {
  ppp = overlay_safe_ppp(ppp);
  const float diag = std::hypot(area.width(), area.height());
  if (in.grid_visible) {
    std::array<Pos2, 4> corners;
    for (std::size_t i = 0; i < 4; ++i) corners[i] = overlay_pt(in.canvas_corners[i], ppp);
    paint_overlay_grid(s, in, corners, palette);
  }
  if (in.symmetry_kind != SymmetryKind::none && in.symmetry_visible) {
    paint_overlay_symmetry(s, in, diag, ppp, palette.accent);
  }
  if (in.perspective_points != 0 && in.perspective_visible) {
    paint_overlay_perspective(s, in, area, diag, ppp, palette.accent);
  }
  paint_overlay_ruler_and_segments(s, in, diag, ppp, palette.accent);
}

void paint_crop_box(OverlayShapes& s, const CropOverlay& crop, float ppp) {
  if (!crop.present) return;
  ppp = overlay_safe_ppp(ppp);
  const OverlayColours& col = overlay_colours();
  std::array<Pos2, 4> c;
  for (std::size_t i = 0; i < 4; ++i) c[i] = overlay_pt(crop.corners[i], ppp);
  for (int i = 0; i < 4; ++i) s.segment(c[i], c[(i + 1) % 4], {1.5f, col.crop_blue});
  for (const float t : {1.0f / 3.0f, 2.0f / 3.0f}) {
    s.segment(c[0] + (c[1] - c[0]) * t, c[3] + (c[2] - c[3]) * t, {1.0f, col.thirds_blue});
    s.segment(c[0] + (c[3] - c[0]) * t, c[1] + (c[2] - c[1]) * t, {1.0f, col.thirds_blue});
  }
  const Stroke rim{1.4f, col.crop_blue};
  for (Pos2 p : c) overlay_square_handle(s, p, 9.0f, Color32::white(), rim);
  for (int i = 0; i < 4; ++i) overlay_square_handle(s, overlay_mid(c[i], c[(i + 1) % 4]), 7.0f, Color32::white(), rim);
}

void paint_transform_frame(OverlayShapes& s, const std::array<OverlayPoint, 4>& corners, OverlayPoint knob_in,
                           float ppp) {
  ppp = overlay_safe_ppp(ppp);
  const Color32 blue = overlay_colours().edit_blue;
  std::array<Pos2, 4> c;
  for (std::size_t i = 0; i < 4; ++i) c[i] = overlay_pt(corners[i], ppp);
  const Pos2 knob = overlay_pt(knob_in, ppp);
  std::array<Pos2, 4> mids;
  for (int i = 0; i < 4; ++i) mids[i] = overlay_mid(c[i], c[(i + 1) % 4]);
  for (int i = 0; i < 4; ++i) s.segment(c[i], c[(i + 1) % 4], {1.5f, blue});
  // The first of equally near midpoints wins.
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    if (overlay_dist(mids[i], knob) < overlay_dist(mids[nearest], knob)) nearest = i;
  }
  s.segment(mids[nearest], knob, {1.5f, blue});
  overlay_handle(s, knob, 6.0f, blue, {1.5f, Color32::white()});
  for (Pos2 p : c) overlay_handle(s, p, 6.0f, Color32::white(), {1.5f, blue});
  for (Pos2 p : mids) overlay_handle(s, p, 4.5f, Color32::white(), {1.5f, blue});
}

void paint_canvas_editing(OverlayShapes& s, const CanvasOverlayFrame& frame, Rect screen, float ppp,
                          const ThemePalette& palette) {
  ppp = overlay_safe_ppp(ppp);
  const OverlayColours& col = overlay_colours();
  const CanvasEditOverlays& e = frame.edit;

  if (!e.vertex_points.empty()) {
    const std::vector<Pos2> v = overlay_points(e.vertex_points, ppp);
    if (v.size() == 2) s.segment(v[0], v[1], {1.5f, Color32::white()});
    for (std::size_t i = 0; i < v.size(); ++i) {
      overlay_handle(s, v[i], i == 0 ? 6.0f : 4.0f, Color32::white(), {1.0f, Color32::black()});
    }
  }
  if (e.lasso_path.size() >= 2) {
    const std::vector<Pos2> l = overlay_points(e.lasso_path, ppp);
    s.polyline(l, {2.5f, col.lasso_shadow}, false);
    s.polyline(l, {1.0f, Color32::white()}, false);
    if (l.size() > 2) {
      paint_overlay_dashed(s, l.back(), l.front(), 4.0f, 4.0f, {2.5f, col.lasso_shadow});
      paint_overlay_dashed(s, l.back(), l.front(), 4.0f, 4.0f, {1.0f, Color32::white()});
    }
  }
  for (const PathPreview& preview : e.path_previews) paint_overlay_path_preview(s, preview, ppp);
  if (e.transform_box && e.transform_box->handles.size() >= 2) {
    const TransformBoxOverlay& box = *e.transform_box;
    std::array<Pos2, 4> c;
    for (std::size_t i = 0; i < 4; ++i) c[i] = overlay_pt(box.corners[i], ppp);
    const Pos2 knob = overlay_pt(box.knob, ppp);
    for (int i = 0; i < 4; ++i) s.segment(c[i], c[(i + 1) % 4], {1.5f, col.edit_blue});
    s.segment(overlay_mid(c[0], c[1]), knob, {1.5f, col.edit_blue});
    overlay_handle(s, knob, 6.0f, col.edit_blue, {1.5f, Color32::white()});
    for (OverlayPoint h : box.handles) overlay_handle(s, overlay_pt(h, ppp), 6.0f, Color32::white(), {1.5f, col.edit_blue});
  }
  if (e.line_preview) {
    const LinePreview& lp = *e.line_preview;
    const float w = std::max(1.0f, lp.width / ppp);
    const Color32 colour = Color32::from_rgba_unmultiplied(lp.rgb[0], lp.rgb[1], lp.rgb[2], 96);
    const Pos2 a = overlay_pt(lp.start, ppp);
    const Vec2 d = overlay_pt(lp.end, ppp) - a;
    s.segment(a, a + d * 0.5f, {w, colour});
    s.segment(a + d * 0.5f, a + d * 0.8f, {std::max(1.0f, 0.65f * w), colour});
    s.segment(a + d * 0.8f, a + d, {std::max(1.0f, 0.35f * w), colour});
  }
  paint_overlay_pointer_feedback(s, frame.pointer, screen, ppp);
  if (e.frame_box) paint_transform_frame(s, e.frame_box->corners, e.frame_box->knob, ppp);
  if (e.directed_frame_box) {
    const DirectedFrameBox& box = *e.directed_frame_box;
    paint_transform_frame(s, box.corners, box.knob, ppp);
    const Pos2 m = overlay_pt(box.marker, ppp);
    const Vec2 along{std::cos(box.angle), std::sin(box.angle)};
    const Vec2 n{-along.y, along.x};
    const std::array<Pos2, 4> bar{m - along * 2.5f - n * 9.0f, m + along * 2.5f - n * 9.0f,
                                  m + along * 2.5f + n * 9.0f, m - along * 2.5f + n * 9.0f};
    s.convex_polygon(bar, col.edit_blue, {1.5f, Color32::white()});
  }
  paint_crop_box(s, frame.crop, ppp);
  if (e.marquee_rect) {
    const Pos2 a = overlay_pt(e.marquee_rect->a, ppp);
    const Pos2 b = overlay_pt(e.marquee_rect->b, ppp);
    const Rect r{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    s.rect_filled(r, {}, palette.accent.gamma_multiply(0.08f));
    s.rect_stroke(r, {}, {1.0f, palette.accent});
  }
  if (e.mesh_grid) {
    const MeshGrid& m = *e.mesh_grid;
    const std::size_t count = m.points.size();
    // Checked without multiplying, so huge column and row counts cannot wrap.
    const bool shaped = m.columns >= 1 && m.rows >= 1 && m.columns <= count && count % m.columns == 0 &&
                        count / m.columns == m.rows;
    if (shaped) {
      const std::vector<Pos2> p = overlay_points(m.points, ppp);
      const std::size_t cols = static_cast<std::size_t>(m.columns);
      const Stroke mesh{1.0f, col.mesh_blue};
      for (std::size_t i = 0; i < count; ++i) {
        if ((i + 1) % cols != 0) s.segment(p[i], p[i + 1], mesh);
      }
      for (std::size_t i = 0; i + cols < count; ++i) s.segment(p[i], p[i + cols], mesh);
      for (Pos2 q : p) overlay_handle(s, q, 4.0f, Color32::white(), {1.0f, col.edit_blue});
    }
  }
}

Pos2 crop_toolbar_position(const CropOverlay& crop, Rect screen, float ppp) {
  ppp = overlay_safe_ppp(ppp);
  const Pos2 anchor = overlay_mid(overlay_pt(crop.corners[2], ppp), overlay_pt(crop.corners[3], ppp)) + Vec2{0, 14};
  return {overlay_clamp_low_wins(anchor.x, screen.min.x + 40, screen.max.x - 40),
          overlay_clamp_low_wins(anchor.y, screen.min.y + 40, screen.max.y - 24)};
}

std::optional<LoupePlacement> color_loupe_placement(Rect screen, OverlayPoint position, float ppp) {
  const Rect s = screen.shrink(8.0f);
  if (s.width() < 24.0f || s.height() < 24.0f) return std::nullopt;
  const float div = std::isfinite(ppp) ? std::max(ppp, 0.1f) : 1.0f;
  const Pos2 p{position.x / div, position.y / div};
  const float r = std::min(std::min(s.width(), s.height()) / 2, 42.0f);
  LoupePlacement out;
  out.radius = r;
  out.centre.x = overlay_clamp_low_wins(p.x, s.min.x + r, s.max.x - r);
  float y = p.y - (r + 30);
  if (y - r < s.min.y) y = p.y + (r + 30);
  out.centre.y = overlay_clamp_low_wins(y, s.min.y + r, s.max.y - r);
  return out;
}

}  // namespace tamsel::ui::shell
