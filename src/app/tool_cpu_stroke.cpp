#include "app/tool_cpu_stroke.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/hold_to_shape.h"
#include "app/hub_steps.h"
#include "app/layer_commands.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_blur.h"
#include "app/tool_brush.h"
#include "app/tool_clone.h"
#include "app/tool_press.h"
#include "app/tool_smudge.h"
#include "document/srgb_profile.h"
#include "paint/brush_session.h"
#include "paint/pixel_premultiply.h"
#include "paint/saturating_cast.h"
#include "paint/stroke_tiles.h"
#include "render/blend.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

constexpr const char* kCpuStrokeRefusedTitle = "Stroke not started";

const document::Layer* layer_with_id(const AppState& app, std::uint64_t id) {
  const auto& doc = app.documents.document;
  if (!doc) return nullptr;
  const auto it = std::find_if(doc->layers.begin(), doc->layers.end(), [id](const auto& l) { return l.id == id; });
  return it == doc->layers.end() ? nullptr : &*it;
}

// What the stroke changed this frame is redrawn now and once more when the stroke ends.
void show_cpu_stroke_change(AppState& app, const paint::DirtyRect& rect) {
  render::LiveStrokeState& live = app.hub.live_stroke;
  live.pending_dirty_rect = paint::merge_rects(live.pending_dirty_rect, rect);
  render::DamageBounds& damage = app.canvas.invalidation.damage_bounds;
  damage.tracking = true;
  damage.rect = paint::merge_rects(damage.rect, rect);
  app.frame.redraw_requested = true;
}

void end_cpu_tool_stroke(AppState& app) {
  PaintStrokeState& ps = app.paint_stroke;
  CpuToolStroke& cpu = app.cpu_tools;
  ps.cpu_tool_session = false;
  ps.tool_result_pending = false;
  cpu.scratch.pending_upload.reset();
  reset_stroke_scratch(app);
  // The blurred copies are per stroke: their tiles go with it.
  paint::begin_blur_stroke(cpu.blur, 0, 0, 1);
  cpu.emitted.clear();
  end_clone_stroke(app);
  drop_stroke_preview(app);
  app.frame.redraw_requested = true;
}

std::vector<std::uint64_t> tiles_under_stroke(const AppState& app, const paint::DirtyRect& rect) {
  const document::Document& doc = *app.documents.document;
  std::vector<std::uint64_t> out;
  for (const paint::StrokeTile& t : paint::tiles_under_rect(rect)) {
    const std::uint64_t index = t.row * doc.grid_columns + t.column;
    if (t.column < doc.grid_columns && index < doc.grid_tile_count) out.push_back(index);
  }
  return out;
}

}  // namespace

paint::BrushData cpu_tool_brush(const AppState& app, commands::ToolId tool) {
  const paint::BrushSession& b = app.brush;
  if (tool == kToolSmudge) return b.smudge_brush ? *b.smudge_brush : paint::default_mixing_tool_brush("Smudge");
  if (tool == kToolBlur) {
    if (b.blur_brush) return *b.blur_brush;
    paint::BrushData blur = paint::default_mixing_tool_brush("Blur");
    blur.blur = true;
    return blur;
  }
  return active_brush_preset(app, tool);
}

bool cpu_tool_refused_on_vector_layer(AppState& app, platform::PointerPhase phase, const char* tool_name) {
  const auto& doc = app.documents.document;
  if (!app.documents.document_open || !doc || doc->active_layer >= doc->layers.size() ||
      !doc->layers[doc->active_layer].vector_strokes) {
    return false;
  }
  if (phase == platform::PointerPhase::press) show_vector_layer_refusal(app, tool_name, "Rasterize the layer to use it.");
  return true;
}

paint::Vec2 cpu_tool_point(AppState& app, const platform::CanvasPointerSample& s) {
  return constrain_to_perspective_guides(app, s.phase, canvas_point_of(app, s.x, s.y));
}

void prepare_cpu_tool_smoother(AppState& app) {
  CpuToolStroke& cpu = app.cpu_tools;
  cpu.smoother.current_time = app.pointer_tools.last_sample_time;
  cpu.last_valid_zoom = view_zoom_of(app, cpu.last_valid_zoom);
  cpu.smoother.view_scale = std::clamp(cpu.last_valid_zoom, 0.05f, 32.0f);
}

bool begin_cpu_tool_press(AppState& app, commands::ToolId tool) {
  finish_pending_stroke(app);
  auto& doc = app.documents.document;
  if (!doc || doc->active_layer >= doc->layers.size()) return false;
  if (doc->layers[doc->active_layer].locked) return false;
  PaintStrokeState& ps = app.paint_stroke;
  CpuToolStroke& cpu = app.cpu_tools;
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  if (Status s = paint::prepare_stroke_scratch(cpu.scratch, w, h); !s) {
    set_notice(app, kCpuStrokeRefusedTitle,
               "The canvas is too large for this tool's stroke buffers (" + s.error().message +
                   "). Work on a smaller canvas or use the brush.");
    return false;
  }
  if (is_paper_base_layer(app, doc->active_layer)) new_layer_when_painting_on_paper(app);
  const document::Layer& layer = doc->layers[doc->active_layer];
  stop_hold_tracking(app);
  cpu.tool = tool;
  cpu.stroke_on_mask = app.tools.vector_mask.mask_editing && layer.mask.has_value();
  cpu.symmetry = painting_symmetry(app);
  // The previous stroke's pixels leave the stroke buffers and the preview.
  if (const auto old = std::exchange(cpu.scratch.stroke_rect, std::nullopt)) paint::clear_scratch_rect(cpu.scratch, *old);
  cpu.scratch.pending_upload.reset();
  if (app.hub.stroke_overlay && app.gpu) clear_stroke_preview_targets(app.gpu->device, *app.hub.stroke_overlay);
  ps.cpu_tool_session = true;
  ps.gesture_held = true;
  ps.tool = tool;
  ps.layer_id = layer.id;
  ps.erasing = false;
  ps.mask_stroke = cpu.stroke_on_mask;
  ps.blend_mode = 0;
  ps.preview_opacity = 1.0f;
  ps.adds_paint = true;
  return true;
}

void mark_cpu_tool_sample(AppState& app) {
  app.paint_stroke.cursor_hardness = 1.0f;
  app.paint_stroke.tool_result_pending = true;
}

bool run_cpu_tool_steps(AppState& app) {
  if (!app.paint_stroke.cpu_tool_session) return true;
  if (!process_smudge_gpu_step(app)) {
    request_stroke_finish(app);
    return false;
  }
  if (!process_blur_dabs(app) || !process_clone_dabs(app)) {
    request_stroke_finish(app);
    return false;
  }
  if (const auto changed = app.cpu_tools.scratch.pending_upload) show_cpu_stroke_change(app, *changed);
  upload_pending_tile_region(app);
  return true;
}

void upload_pending_tile_region(AppState& app) {
  paint::StrokeScratch& s = app.cpu_tools.scratch;
  const auto rect = std::exchange(s.pending_upload, std::nullopt);
  if (!rect || !app.hub.stroke_overlay) return;
  render::StrokeOverlay& overlay = *app.hub.stroke_overlay;
  const std::uint64_t wp = overlay.width;
  if (s.buffers.width != wp || s.buffers.height != overlay.height || rect->x1 >= wp || rect->y1 >= overlay.height) {
    return;
  }
  const auto w = static_cast<std::uint32_t>(rect->x1 - rect->x0 + 1), h = static_cast<std::uint32_t>(rect->y1 - rect->y0 + 1);
  const auto x0 = static_cast<std::uint32_t>(rect->x0), y0 = static_cast<std::uint32_t>(rect->y0);
  const std::size_t offset = (wp * rect->y0 + rect->x0) * 4;
  overlay.queue.write_texture({overlay.texture, 0, {x0, y0, 0}},
                              std::span<const std::uint8_t>(s.buffers.color).subspan(offset),
                              {0, static_cast<std::uint32_t>(wp * 4), h}, {w, h, 1});
  if (!s.opacity_in_use || s.opacity.size() != s.buffers.width * s.buffers.height) return;
  std::vector<std::uint8_t> staging;
  staging.reserve(std::size_t{w} * h);
  for (std::uint64_t y = rect->y0; y <= rect->y1; ++y) {
    for (std::uint64_t x = rect->x0; x <= rect->x1; ++x) staging.push_back(paint::unit_to_byte(s.opacity[y * wp + x]));
  }
  overlay.queue.write_texture({overlay.coverage, 0, {x0, y0, 0}}, staging, {0, w, h}, {w, h, 1});
}

void reset_stroke_scratch(AppState& app) {
  CpuToolStroke& cpu = app.cpu_tools;
  cpu.generated_tip.reset();
  cpu.smudge = paint::SmudgeSession{};
  paint::end_opacity_plane(cpu.scratch);
}

void commit_cpu_tool_stroke(AppState& app) {
  if (!app.paint_stroke.cpu_tool_session) return;
  if (!run_cpu_tool_steps(app)) return;  // abandoned
  CpuToolStroke& cpu = app.cpu_tools;
  if (cpu.stroke_on_mask && cpu.scratch.opacity_in_use) return abandon_cpu_tool_stroke(app);
  const auto& doc = app.documents.document;
  const std::optional<paint::DirtyRect> rect = cpu.scratch.stroke_rect;
  const bool same_layer = doc && doc->active_layer < doc->layers.size() && app.paint_stroke.layer_id &&
                          doc->layers[doc->active_layer].id == *app.paint_stroke.layer_id;
  if (rect && same_layer) {
    const std::vector<std::uint64_t> tiles = tiles_under_stroke(app, *rect);
    auto ctx = stroke_commit_context(app);
    Status done = ok_status();
    if (!ctx) {
      done = make_error(ErrorCode::unknown, "The canvas is not ready for the stroke.");
    } else if (cpu.stroke_on_mask) {
      done = render::commit_mask_stroke_tiles(*ctx, tiles, 1.0f, 0);
    } else {
      const bool keep_alpha = doc->layers[doc->active_layer].alpha_locked;
      const std::uint64_t across = doc->grid_columns;
      done = rewrite_active_layer_tiles(*ctx, tiles, [&](std::uint64_t index, std::vector<std::uint8_t>& px) {
        compose_cpu_stroke_over_tile(cpu.scratch, index, across, keep_alpha, px);
      });
    }
    settle_tool_pixel_commit(app, done, "stroke");
  }
  end_cpu_tool_stroke(app);
}

void abandon_cpu_tool_stroke(AppState& app) {
  if (!app.paint_stroke.cpu_tool_session) return;
  app.cpu_tools.smudge.batches.clear();
  app.cpu_tools.blur.queue.clear();
  end_cpu_tool_stroke(app);
}

std::optional<std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>> capture_target_tiles(
    render::TileReader& reader, const AppState& app, std::uint64_t layer_id, std::span<const std::uint64_t> tiles,
    bool from_mask) {
  const document::Layer* layer = layer_with_id(app, layer_id);
  if (!layer || (from_mask && !layer->mask)) return std::nullopt;
  const document::TileSlots& slots = from_mask ? layer->mask->slots : layer->pixels.slots;
  std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> out;
  out.reserve(tiles.size());
  std::vector<render::IndexedTile> held;
  for (std::uint64_t index : tiles) {
    if (index < slots.size() && slots[index]) {
      held.push_back({index, slots[index]});
      out.emplace_back(index, std::vector<std::uint8_t>());
    } else {
      out.emplace_back(index, std::vector<std::uint8_t>(paint::kScratchTileBytes, from_mask ? 255 : 0));
    }
  }
  const Status read = render::for_each_tile_rgba(
      reader, held, [&](std::uint64_t index, std::span<const std::uint8_t> rgba) {
        const auto it = std::find_if(out.begin(), out.end(), [index](const auto& e) { return e.first == index; });
        std::vector<std::uint8_t> px(rgba.begin(), rgba.end());
        px.resize(paint::kScratchTileBytes, 0);
        if (from_mask) {
          for (std::size_t i = 0; i < px.size(); i += 4) px[i + 1] = px[i + 2] = px[i], px[i + 3] = 255;
        } else {
          paint::par_unpremultiply_pixels(px);
        }
        it->second = std::move(px);
      });
  if (!read) return std::nullopt;
  return out;
}

void premultiply_gamma_in_place(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    for (std::size_t k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>((rgba[i + k] * a + 127) / 255);
  }
}

void compose_cpu_stroke_over_tile(const paint::StrokeScratch& scratch, std::uint64_t tile_index,
                                  std::uint64_t tiles_across, bool keep_alpha, std::span<std::uint8_t> tile) {
  const paint::StrokeBuffers& b = scratch.buffers;
  if (b.width == 0 || b.height == 0 || tile.size() < paint::kScratchTileBytes) return;
  const paint::DirtyRect r = paint::scratch_tile_rect(tile_index, tiles_across, b.width, b.height);
  if (r.x0 >= b.width || r.y0 >= b.height) return;
  const bool with_opacity = scratch.opacity_in_use && scratch.opacity.size() == b.width * b.height;
  const std::array<float, 256>& decode = document::srgb_decode_table();
  for (std::uint64_t y = r.y0; y <= r.y1; ++y) {
    for (std::uint64_t x = r.x0; x <= r.x1; ++x) {
      const std::uint8_t* s = b.color.data() + (y * b.width + x) * 4;
      if (s[3] == 0) continue;
      const float v = s[3] / 255.0f;
      const float laid = v * (with_opacity ? std::clamp(scratch.opacity[y * b.width + x], 0.0f, 1.0f) : 1.0f);
      std::uint8_t* px = tile.data() + ((y - r.y0) * paint::kScratchTileSide + (x - r.x0)) * 4;
      const render::Rgba d = render::decode_page_texel(px);
      render::Rgba out{d.r * (1 - v) + laid * decode[s[0]], d.g * (1 - v) + laid * decode[s[1]],
                       d.b * (1 - v) + laid * decode[s[2]], d.a * (1 - v) + laid};
      if (keep_alpha) {
        const float k = out.a > 0.0f ? d.a / out.a : 0.0f;
        out = {out.r * k, out.g * k, out.b * k, d.a};
      }
      render::encode_page_texel(out, px);
    }
  }
}

}  // namespace tamsel::app
