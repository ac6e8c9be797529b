#include "app/frame_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/app_state.h"
#include "render/canvas_mips.h"
#include "render/canvas_presentation.h"
#include "render/view_fit.h"

namespace tamsel::app {

namespace {

template <class T>
bool offers(const std::vector<T>& list, T value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

template <class T>
std::vector<std::uint8_t> bytes_of_value(const T& value) {
  std::vector<std::uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

// The 96 bytes of the display uniform (render/shaders/display_uniform.glsl).
struct DisplayUniformData {
  float background[4];
  float footprint[4];
  float surface[4];
  float rotation[4];
  float viewport_rect[4];
  float checker[4];
};
static_assert(sizeof(DisplayUniformData) == 96);

}  // namespace

gpu::TextureView gui_target_view(const gpu::Texture& texture, const gpu::SurfaceConfiguration& config) {
  const gpu::TextureFormat twin = gpu::srgb_twin(config.format);
  if (gpu::is_srgb(config.format) && offers(config.view_formats, twin)) {
    gpu::TextureViewDescriptor d;
    d.label = "gui target";
    d.format = twin;
    return texture.create_view(d);
  }
  return texture.create_view();
}

std::variant<SurfaceModes, gpu::SurfaceReplaceError> choose_surface_modes(const gpu::SurfaceCapabilities& caps,
                                                                          const gpu::SurfaceConfiguration& stored) {
  using K = gpu::SurfaceReplaceError::Kind;
  if (!offers(caps.formats, stored.format)) return gpu::SurfaceReplaceError{K::unsupported_format, {}, stored.format};
  SurfaceModes modes;
  if (offers(caps.present_modes, stored.present_mode)) {
    modes.present_mode = stored.present_mode;
  } else if (offers(caps.present_modes, gpu::PresentMode::fifo)) {
    modes.present_mode = gpu::PresentMode::fifo;
  } else if (!caps.present_modes.empty()) {
    modes.present_mode = caps.present_modes.front();
  } else {
    return gpu::SurfaceReplaceError{K::no_present_mode, {}, {}};
  }
  if (offers(caps.alpha_modes, stored.alpha_mode)) {
    modes.alpha_mode = stored.alpha_mode;
  } else if (!caps.alpha_modes.empty()) {
    modes.alpha_mode = caps.alpha_modes.front();
  } else {
    return gpu::SurfaceReplaceError{K::no_alpha_mode, {}, {}};
  }
  return modes;
}

AcquireAction acquisition_action(gpu::SurfaceTexture::Status status, bool graphics_failure_pending) {
  using S = gpu::SurfaceTexture::Status;
  switch (status) {
    case S::success: return AcquireAction::draw;
    case S::suboptimal: return AcquireAction::draw_then_reconfigure;
    case S::timeout: return AcquireAction::skip;
    case S::outdated: return AcquireAction::reconfigure;
    case S::lost: return graphics_failure_pending ? AcquireAction::wait_for_recovery : AcquireAction::recreate;
    case S::error: return AcquireAction::report_validation;
  }
  return AcquireAction::report_validation;
}

FrameCode acquisition_code(AcquireAction action) {
  switch (action) {
    case AcquireAction::draw:
    case AcquireAction::draw_then_reconfigure: return FrameCode::presented;
    case AcquireAction::skip: return FrameCode::acquire_timed_out;
    case AcquireAction::reconfigure:
    case AcquireAction::recreate:
    case AcquireAction::wait_for_recovery: return FrameCode::surface_reconfigured;
    case AcquireAction::report_validation: return FrameCode::graphics_failure;
  }
  return FrameCode::graphics_failure;
}

GpuFrameBackend::GpuFrameBackend(SDL_Window* window, gpu::GraphicsErrorReporter reporter,
                                 gpu::SurfaceFactory create_surface)
    : window_(window), reporter_(std::move(reporter)), create_surface_(std::move(create_surface)) {}

void GpuFrameBackend::attach(AppState& app) { tiles_ = app.canvas.tile_store.device; }

std::optional<gpu::GpuTileError> GpuFrameBackend::device_last_failure() {
  return tiles_ ? gpu::gpu_device_last_failure(tiles_->health_record()) : std::nullopt;
}

std::optional<gpu::GpuTileError> GpuFrameBackend::device_health() {
  return tiles_ ? tiles_->device_health() : std::nullopt;
}

std::optional<FrameCode> GpuFrameBackend::recreate_surface(AppState& app) {
  gpu::GpuContext& g = *app.gpu;
  auto report = [&](const gpu::SurfaceReplaceError& error) {
    // A surface that cannot be made at all is recorded too: left silent, the
    // window would stop drawing without a word once the retries run out.
    if (gpu::report_graphics_error(reporter_, "main", error)) return FrameCode::graphics_failure;
    gpu::record_graphics_error(reporter_, {"main surface recreation failed: " + error.display(),
                                           gpu::GraphicsFailureKind::backend_failure});
    return FrameCode::graphics_failure;
  };
  auto surface = gpu::Surface::create(g.instance, create_surface_);
  if (!surface.ok()) {
    return report({gpu::SurfaceReplaceError::Kind::create_surface, surface.error().message, {}});
  }
  const auto chosen = choose_surface_modes(surface->get_capabilities(g.adapter), g.surface_config);
  if (const auto* error = std::get_if<gpu::SurfaceReplaceError>(&chosen)) return report(*error);
  const SurfaceModes modes = std::get<SurfaceModes>(chosen);
  g.surface_config.present_mode = modes.present_mode;
  g.surface_config.alpha_mode = modes.alpha_mode;
  g.surface = *surface;
  reconfigure(app);
  return std::nullopt;
}

void GpuFrameBackend::reconfigure(AppState& app) {
  gpu::GpuContext& g = *app.gpu;
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
  if (w > 0 && h > 0) {
    g.surface_config.width = static_cast<std::uint32_t>(w);
    g.surface_config.height = static_cast<std::uint32_t>(h);
  }
  g.surface.configure(g.device, g.surface_config);
}

std::optional<FrameCode> GpuFrameBackend::ensure_surface(AppState& app) {
  if (!app.gpu) return FrameCode::nothing_presented;
  if (!app.gpu->surface.is_valid()) return recreate_surface(app);
  // A resized window gets its surface at the new size before anything is laid out.
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
  if (w > 0 && h > 0 &&
      (static_cast<std::uint32_t>(w) != app.gpu->surface_config.width ||
       static_cast<std::uint32_t>(h) != app.gpu->surface_config.height)) {
    reconfigure(app);
  }
  return std::nullopt;
}

Status GpuFrameBackend::render_canvas_full(AppState& app) {
  if (auto failure = device_health()) return make_error(ErrorCode::io, failure->display());
  render::CanvasState& canvas = app.canvas;
  const auto& doc = app.documents.document;
  if (!doc || !canvas.resources || !app.gpu || !tiles_) return {};
  const std::uint32_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  if (canvas.render_needed || canvas.rendered_revision != doc->revision) {
    render::mark_all_canvas_tiles(canvas.invalidation.canvas_dirty_tiles, width, height);
  }
  const render::CanvasRenderInputs inputs = canvas_render_inputs(app);
  std::vector<std::uint8_t>& marks = canvas.invalidation.canvas_dirty_tiles;
  const bool rendering = std::any_of(marks.begin(), marks.end(), [](std::uint8_t v) { return v != 0; });
  Status done = renderer_.render_canvas_full(inputs, canvas.render, {marks, canvas.resources->canvas_level_dirty});
  if (!done.ok()) return done;
  if (rendering && !canvas.resources->canvas_level_views.empty()) {
    // The reduced levels follow the new image.
    render::MipmapViews mips;
    mips.levels = canvas.resources->canvas_level_views;
    mips.groups = canvas.resources->canvas_mip_groups;
    gpu::CommandEncoder encoder = app.gpu->device.create_command_encoder("canvas levels");
    render::encode_mip_chain(encoder, canvas.resources->pipelines.mipmap, mips);
    app.gpu->queue.submit({encoder.finish()});
  }
  canvas.render_needed = false;
  canvas.rendered_revision = doc->revision;
  return {};
}

render::CanvasRenderInputs GpuFrameBackend::canvas_render_inputs(AppState& app) {
  render::CanvasRenderInputs inputs;
  inputs.device = app.gpu->device;
  inputs.queue = app.gpu->queue;
  inputs.tiles = tiles_.get();
  inputs.resources = &*app.canvas.resources;
  inputs.document = &*app.documents.document;
  inputs.width = app.documents.canvas_width;
  inputs.height = app.documents.canvas_height;
  return inputs;
}

Status GpuFrameBackend::render_canvas_dirty_tiles(AppState& app, std::span<const std::uint64_t> tiles,
                                                  const paint::DirtyRect& damage) {
  if (auto failure = device_health()) return make_error(ErrorCode::io, failure->display());
  render::CanvasState& canvas = app.canvas;
  const auto& doc = app.documents.document;
  if (!doc || !canvas.resources || !app.gpu || !tiles_ || doc->active_layer >= doc->layers.size()) return {};
  const render::CanvasRenderInputs inputs = canvas_render_inputs(app);
  const document::Layer& active = doc->layers[doc->active_layer];
  render::DirtyRenderInputs dirty;
  dirty.active.layer_blend_mode = static_cast<std::uint8_t>(active.blend_mode);
  dirty.active.layer_opacity = active.opacity;
  dirty.active.transparency_locked = active.alpha_locked;
  dirty.active.mask_enabled = active.mask && active.mask->enabled;
  dirty.active.canvas_width = inputs.width;
  dirty.active.canvas_height = inputs.height;
  dirty.damage = damage;
  if (app.transform.session && !app.transform.preview_layers.empty()) {
    dirty.session_layers = &app.transform.preview_layers;
    dirty.session_active = true;
  }
  // The live stroke shows only while its overlay matches the canvas.
  dirty.active.erasing = app.paint_stroke.erasing;
  dirty.active.stroke_opacity = app.paint_stroke.preview_opacity;
  dirty.active.stroke_blend_mode = app.paint_stroke.blend_mode;
  dirty.active.stroke_into_mask = app.paint_stroke.mask_stroke;
  const auto& overlay = app.hub.stroke_overlay;
  const bool overlay_shown = app.hub.live_stroke.stroke_in_progress || app.pending_shape.preview_visible ||
                             app.paint_stroke.cpu_tool_session;
  if (overlay_shown && overlay && overlay->width == inputs.width &&
      overlay->height == inputs.height) {
    dirty.stroke_view = overlay->texture.create_view();
  }
  // A Liquefy or Mesh Warp session shows its copies in place of their layers.
  if (!app.warp.preview_layers.empty()) {
    dirty.session_layers = &app.warp.preview_layers;
    dirty.session_active = true;
  }
  return renderer_.render_canvas_dirty_tiles(inputs, dirty, canvas.render, canvas.resources->canvas_level_dirty,
                                             tiles);
}

void GpuFrameBackend::draw(AppState& app, const gpu::Texture& texture, bool canvas_only) {
  gpu::GpuContext& g = *app.gpu;
  const float sw = static_cast<float>(g.surface_config.width), sh = static_cast<float>(g.surface_config.height);
  gpu::TextureView view = texture.create_view();
  const bool shown = document_shown(app) && app.canvas.resources.has_value();
  const gpu::Color backdrop = app.services.ui_pass ? app.services.ui_pass->backdrop_color() : kBackdropClearColor;

  DisplayUniformData u{};
  u.background[0] = static_cast<float>(backdrop.r);
  u.background[1] = static_cast<float>(backdrop.g);
  u.background[2] = static_cast<float>(backdrop.b);
  u.background[3] = 1.0f;
  u.surface[0] = sw;
  u.surface[1] = sh;
  u.surface[2] = 1.0f / std::max(sw, 1.0f);
  u.surface[3] = 1.0f / std::max(sh, 1.0f);
  const document::CanvasView& placement = app.canvas.view;
  u.rotation[0] = std::cos(placement.rotation);
  u.rotation[1] = std::sin(placement.rotation);
  u.rotation[2] = placement.mirror_x ? 1.0f : 0.0f;
  u.rotation[3] = placement.mirror_y ? 1.0f : 0.0f;
  const std::array<float, 4>& rect = app.canvas.canvas_view_rect;
  std::copy(rect.begin(), rect.end(), u.viewport_rect);
  // The canvas drawn where the view puts it, so it lies under the pointer
  // positions that input maps through the same view.
  const auto quad = render::view_display_quad(placement, rect, sw, sh);
  if (shown) {
    // The footprint: the quad's bounds in surface pixels.
    float x0 = sw, y0 = sh, x1 = 0.0f, y1 = 0.0f;
    for (const render::QuadVertex& q : quad) {
      const float x = (q.position[0] + 1.0f) * 0.5f * sw, y = (1.0f - q.position[1]) * 0.5f * sh;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    u.footprint[0] = x0, u.footprint[1] = y0, u.footprint[2] = x1, u.footprint[3] = y1;
  }
  const std::uint32_t cw = app.documents.canvas_width, ch = app.documents.canvas_height;
  const float zoom = render::view_zoom(placement, cw, ch, rect);
  if (app.canvas.resources) {
    const render::StartupResources& r = *app.canvas.resources;
    g.queue.write_buffer(r.pipelines.display.display_uniform, 0, bytes_of_value(u));
    if (shown) g.queue.write_buffer(r.quad_vertices[0], 0, bytes_of_value(quad));
  }

  gpu::CommandEncoder encoder = g.device.create_command_encoder("frame");
  // Only canvas-only frames refresh the mip levels tile by tile; a full
  // render rebuilds the whole chain.
  if (canvas_only && app.canvas.resources) {
    // The share of the surface's width the canvas spans.
    const float span = placement.scale_x * rect[2] / std::max(sw, 1.0f);
    render::update_canvas_mips(encoder, *app.canvas.resources, true, shown, sw, span, cw, ch);
  }
  {
    gpu::RenderPassEncoder pass =
        encoder.begin_render_pass({"frame", {{view, gpu::LoadOp::clear, gpu::StoreOp::store, backdrop}}});
    if (app.canvas.resources) {
      const render::StartupResources& r = *app.canvas.resources;
      pass.set_pipeline(r.pipelines.display.background);
      pass.set_bind_group(0, r.pipelines.display.background_group);
      pass.draw(3);
      if (shown) {
        if (const auto scissor =
                render::canvas_scissor_rect(rect, {g.surface_config.width, g.surface_config.height})) {
          pass.set_scissor_rect(scissor->x, scissor->y, scissor->width, scissor->height);
          pass.set_pipeline(r.pipelines.display.canvas);
          const bool nearest = render::canvas_display_uses_nearest(zoom);
          pass.set_bind_group(0, nearest ? r.pipelines.display.nearest_group : r.pipelines.display.linear_group);
          pass.set_vertex_buffer(0, r.quad_vertices[0]);
          pass.set_index_buffer(r.quad_indices, gpu::IndexFormat::uint16);
          pass.draw_indexed(6);
        }
      }
    }
    pass.end();
  }
  std::vector<gpu::CommandBuffer> buffers;
  if (app.services.ui_pass) {
    buffers = app.services.ui_pass->paint(encoder, gui_target_view(texture, g.surface_config), g.surface_config.width,
                                          g.surface_config.height);
  }
  buffers.push_back(encoder.finish());
  g.queue.submit(buffers);
  g.surface.present();
  (void)g.device.poll(gpu::PollType::poll);
}

FrameCode GpuFrameBackend::present(AppState& app, bool canvas_only) {
  if (!app.gpu || !app.gpu->surface.is_valid()) return FrameCode::nothing_presented;
  // A minimised or zero-sized window is occluded: nothing to draw into.
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
  if ((window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) || w <= 0 ||
      h <= 0) {
    return FrameCode::nothing_presented;
  }
  gpu::GpuContext& g = *app.gpu;
  gpu::SurfaceTexture acquired = g.surface.get_current_texture();
  bool pending = false;
  if (reporter_.state) {
    std::lock_guard lock(reporter_.state->mutex);
    pending = reporter_.state->general.has_value() || reporter_.state->validation.has_value();
  }
  const AcquireAction action = acquisition_action(acquired.status, pending);
  switch (action) {
    case AcquireAction::draw:
      draw(app, acquired.texture, canvas_only);
      break;
    case AcquireAction::draw_then_reconfigure:
      draw(app, acquired.texture, canvas_only);
      reconfigure(app);
      break;
    case AcquireAction::skip:
    case AcquireAction::wait_for_recovery:
      break;
    case AcquireAction::reconfigure:
      reconfigure(app);
      break;
    case AcquireAction::recreate:
      if (auto code = recreate_surface(app)) return *code;
      break;
    case AcquireAction::report_validation:
      gpu::report_graphics_error_message(reporter_, "main");
      break;
  }
  return acquisition_code(action);
}

}  // namespace tamsel::app
