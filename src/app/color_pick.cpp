#include "app/color_pick.h"

#include <algorithm>
#include <utility>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/colorize_work.h"
#include "app/fill_queue.h"
#include "app/notice.h"
#include "app/stroke_layer_render.h"
#include "app/stroke_lifecycle.h"
#include "document/geometry_ops.h"
#include "render/layer_readback.h"
#include "settings/record_ops.h"

namespace tamsel::app {

namespace {

// A pending stroke-layer re-render lands on the layer that still has its id.
void rerender_pending_pick_strokes(AppState& app) {
  auto pending = std::exchange(app.stroke_layers.pending_rerender, std::nullopt);
  if (!pending) return;
  if (const auto index = stroke_layer_index(app, pending->first)) {
    (void)rerender_layer_strokes_in_rect(app, *index, pending->second);
  }
}

void finish_pixel_work_before_pick(AppState& app, bool twice) {
  finish_pending_stroke(app);
  for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
    rerender_pending_pick_strokes(app);
    run_queued_fills(app);
  }
}

bool pick_device_failed(const AppState& app) {
  const auto& device = app.canvas.tile_store.device;
  return !device || !device->health().ok();
}

// The canvas pixel under a window point; none off the canvas.
std::optional<std::array<std::uint32_t, 2>> pick_canvas_pixel(const AppState& app, double x, double y) {
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  if (!app.documents.document || w == 0 || h == 0) return std::nullopt;
  const std::array<float, 4>& r = app.canvas.canvas_view_rect;
  const auto side = [](float v) { return static_cast<std::uint32_t>(std::max(v, 1.0f)); };
  const auto p = document::view_point_to_canvas(app.canvas.view, side(r[2]), side(r[3]), w, h, x - r[0], y - r[1]);
  if (!(p[0] >= 0.0 && p[1] >= 0.0 && p[0] < w && p[1] < h)) return std::nullopt;
  return std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(p[0]), static_cast<std::uint32_t>(p[1])};
}

std::uint32_t pick_radius(const AppState& app) {
  return std::min<std::uint32_t>(app.settings.settings.eyedropper.radius, kPickMaxRadius);
}

// The composite as the renderer last flattened it, or flattened now (and
// kept for the next pick). Layer tiles and the composite both hold
// premultiplied colour.
std::optional<EyedropperSample> composite_pick_image(AppState& app) {
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  auto& cache = app.canvas.invalidation.flattened_image_cache;
  if (!cache || cache->size() != std::size_t{w} * h * 4) {
    auto flat = default_fill_services().flattened_canvas_image(app);
    if (!flat || flat->size() != std::size_t{w} * h * 4) return std::nullopt;
    cache = std::make_shared<const std::vector<std::uint8_t>>(std::move(*flat));
  }
  return EyedropperSample{PickImage{cache, w, h}, true};
}

std::optional<EyedropperSample> active_layer_pick_image(AppState& app) {
  const document::Document& doc = *app.documents.document;
  render::StoreTileReader tiles(app.canvas.tile_store);
  auto pixels = render::read_layer_rgba(tiles, doc.layers, {app.documents.canvas_width, app.documents.canvas_height},
                                        doc.active_layer);
  if (!pixels) return std::nullopt;
  return EyedropperSample{PickImage{std::make_shared<const std::vector<std::uint8_t>>(std::move(*pixels)),
                                    app.documents.canvas_width, app.documents.canvas_height},
                          true};
}

std::optional<paint::SampledRgb> average_pick_sample(const EyedropperSample& sample, std::array<std::uint32_t, 2> at,
                                                     std::uint32_t radius) {
  if (!sample.image.pixels) return std::nullopt;
  return paint::average_color_in_area(*sample.image.pixels, sample.image.width, sample.image.height, at[0], at[1],
                                      radius, sample.flag);
}

}  // namespace

std::uint32_t picked_color_word(const std::optional<paint::SampledRgb>& color) {
  if (!color) return 0;
  return (std::uint32_t{color->r} << 24) | (std::uint32_t{color->g} << 16) | (std::uint32_t{color->b} << 8) | 1u;
}

bool alt_pick_applies(const AppState& app) {
  if (!app.input.alt_held) return false;
  const commands::ToolId t = app.tools.active_tool;
  if (t >= 36 && t <= 62) return false;
  if (t >= 27) return true;
  return ((0xF9007Fu >> t) & 1u) != 0;
}

void eyedropper_press(AppState& app, double x, double y) {
  if (!app.documents.document) return;
  finish_pixel_work_before_pick(app, true);
  solve_pending_colorize_layers(app);
  if (pick_device_failed(app) || !app.documents.document) return;
  const auto pixel = pick_canvas_pixel(app, x, y);
  if (!pixel) return;
  const std::uint32_t r = pick_radius(app);
  std::optional<paint::SampledRgb> color;
  if (app.settings.settings.eyedropper.sample_merged) {
    const auto image = composite_pick_image(app);
    if (!image) {
      show_timed_notice(app, "Could not pick a color", "The canvas could not be read. The color is unchanged.", true);
      return;
    }
    color = average_pick_sample(*image, *pixel, r);
  } else {
    // Only the square around the pixel is read.
    const std::uint32_t x0 = (*pixel)[0] - std::min((*pixel)[0], r), y0 = (*pixel)[1] - std::min((*pixel)[1], r);
    const document::Document& doc = *app.documents.document;
    render::StoreTileReader tiles(app.canvas.tile_store);
    const render::CanvasSize canvas{app.documents.canvas_width, app.documents.canvas_height};
    const auto region = render::clip_region_to_canvas(canvas, x0, y0, std::uint64_t{(*pixel)[0]} - x0 + r + 1,
                                                      std::uint64_t{(*pixel)[1]} - y0 + r + 1);
    auto pixels = render::read_layer_region_rgba(tiles, doc.layers, canvas, doc.active_layer, region.x, region.y,
                                                 region.width, region.height);
    if (!pixels) return;
    color = paint::average_color_in_area(*pixels, static_cast<std::uint32_t>(region.width),
                                         static_cast<std::uint32_t>(region.height), (*pixel)[0] - x0,
                                         (*pixel)[1] - y0, r, true);
  }
  apply_picked_color(app, picked_color_word(color));
}

void eyedropper_drag(AppState& app, double x, double y) {
  const auto pixel = pick_canvas_pixel(app, x, y);
  if (!pixel) return;
  CanvasPickState& pick = app.canvas_pick;
  if (!pick.sample) return eyedropper_press(app, x, y);
  const std::uint32_t word = picked_color_word(average_pick_sample(*pick.sample, *pixel, pick_radius(app)));
  if (word & 1u) apply_picked_color(app, word);
}

std::optional<EyedropperSample> prepare_pick_sample(AppState& app) {
  if (!app.documents.document) return std::nullopt;
  finish_pixel_work_before_pick(app, false);
  if (!app.documents.document || pick_device_failed(app)) return std::nullopt;
  return app.settings.settings.eyedropper.sample_merged ? composite_pick_image(app) : active_layer_pick_image(app);
}

void apply_picked_color(AppState& app, std::uint32_t word) {
  if (!(word & 1u)) {
    show_timed_notice(app, "Nothing to pick there", "That spot is transparent. The color is unchanged.", true);
    return;
  }
  const settings::RgbColor rgb{static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                               static_cast<std::uint8_t>(word >> 8)};
  const auto& armed = app.cmd.tool_options.selected_gradient_stop;
  auto& stops = app.tools.gradient.stops;
  if (armed && *armed < stops.size()) {
    stops[*armed].color = rgb;
    stops[*armed].use_main = false;
  } else {
    app.brush.main_color = {rgb.r, rgb.g, rgb.b};
  }
  app.frame.redraw_requested = true;
}

void save_gradient_settings_if_changed(AppState& app) {
  if (!std::exchange(app.cmd.tool_options.selected_gradient_stop, std::nullopt)) return;
  app.tools.gradient = settings::set_tool_gradient(app.settings.settings, app.tools.gradient);
  save_settings_quietly_now(app);
}

void pick_mode_sample(AppState& app, double x, double y) {
  CanvasPickState& pick = app.canvas_pick;
  if (!pick.picking) {
    // A press picks in full; the image for its drags is taken by the first drag.
    pick.picking = true;
    pick.sample.reset();
    return eyedropper_press(app, x, y);
  }
  if (!pick.sample) pick.sample = prepare_pick_sample(app);
  eyedropper_drag(app, x, y);
}

void end_pick_mode(AppState& app) {
  app.canvas_pick.sample.reset();
  app.canvas_pick.picking = false;
  save_gradient_settings_if_changed(app);
}

std::optional<std::pair<std::array<std::uint8_t, 324>, std::array<float, 2>>> screen_pick_loupe(
    const AppState& app) {
  if (!app.color_pick) return std::nullopt;
  return std::make_pair(app.color_pick->neighbourhood.samples, app.color_pick->screen_position);
}

}  // namespace tamsel::app
