#pragma once
// The conventions every render pipeline of the renderer follows and the
// pipeline builders of the canvas display, the live filters and the stroke
// preview.
//
// Every pipeline: one bind group layout (group 0) whose entries the fragment
// stage sees (unless said), triangle lists without culling, no depth or
// stencil, one sample, one colour target written on all four channels, and
// either no blending or one of the fixed blend states below. Shader modules
// come from the shader library (entry point "main").
//
// Failed creations are not checked here: the GPU layer hands back invalid
// handles and reports the failure to the device's error callback, which the
// device-health tracking turns into the renderer's reaction.
//
// UI thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "gpu/device.h"
#include "gpu/startup_resources.h"
#include "render/shader_library.h"

namespace tamsel::render {

// The vertex of a textured quad: position in NDC, then texture coordinate.
struct QuadVertex {
  float position[2];
  float uv[2];
};
static_assert(sizeof(QuadVertex) == 16);

gpu::VertexBufferLayout quad_vertex_layout();

// Premultiplied "over": one, one minus source alpha, for colour and alpha.
gpu::BlendState premultiplied_over_blend();

// Bind group layout entries by kind.
gpu::BindGroupLayoutEntry texture_entry(std::uint32_t binding);                // T: filterable 2-D
gpu::BindGroupLayoutEntry unfilterable_texture_entry(std::uint32_t binding);   // N
gpu::BindGroupLayoutEntry texture_3d_entry(std::uint32_t binding);
gpu::BindGroupLayoutEntry sampler_entry(std::uint32_t binding);
gpu::BindGroupLayoutEntry uniform_entry(std::uint32_t binding, bool dynamic_offset = false,
                                        std::uint64_t min_binding_size = 0,
                                        gpu::ShaderStage visibility = gpu::ShaderStage::fragment);

// What a render pipeline is built from.
struct PipelineDesc {
  std::string label;
  gpu::BindGroupLayout layout;
  std::uint32_t immediate_size = 0;
  ShaderId vertex = ShaderId::fullscreen_vert;
  ShaderId fragment = ShaderId::compose_frag;
  bool quad_vertices = false;  // reads one QuadVertex buffer
  gpu::TextureFormat target = gpu::TextureFormat::undefined;
  std::optional<gpu::BlendState> blend;
};
gpu::RenderPipeline create_render_pipeline(gpu::Device& device, const PipelineDesc& desc);

// The device and the window surface's colour format, which the on-screen
// pipelines draw in.
struct PipelineContext {
  gpu::Device device;
  gpu::Queue queue;
  gpu::TextureFormat surface_format = gpu::TextureFormat::bgra8_unorm_srgb;
  // When set and raised (from another thread), the start-up build skips the
  // pipelines it has not compiled yet: the process is quitting.
  const std::atomic<bool>* cancelled = nullptr;
  bool is_cancelled() const { return cancelled && cancelled->load(std::memory_order_relaxed); }
};

// A live-filter pipeline: vertices from the index, the given fragment shader,
// one RGBA16F target without blending, no immediate data.
gpu::RenderPipeline create_pipeline_from_shader(gpu::Device& device, const gpu::BindGroupLayout& layout,
                                                ShaderId fragment);

// The two- and three-entry live-filter layouts (0 N, 1 U[, 2 N]).
gpu::BindGroupLayout create_filter_layout(gpu::Device& device);
gpu::BindGroupLayout create_filter_layout_with_second_texture(gpu::Device& device);

// Brush tip preview over the canvas: eight entries (0 T, 1 S, 2 T, 3 U,
// 4 T, 5 3-D, 6 S, 7 U), QuadVertex, surface format, premultiplied over.
struct UniformPipeline {
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline pipeline;
  gpu::Buffer uniform;  // 16 bytes
};
UniformPipeline create_uniform_pipeline(PipelineContext& context);

// Live stroke preview over the canvas: seven entries (0 T, 1 T, 2 S, 3 U,
// 4 3-D, 5 S, 6 U), otherwise as above.
struct UniformPipelineAlt {
  gpu::Buffer uniform;  // 32 bytes
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline pipeline;
};
UniformPipelineAlt create_uniform_pipeline_alt(PipelineContext& context);

struct CanvasDisplayPipelines {
  gpu::BindGroupLayout layout;        // A: 0 T canvas, 1 S, 2 3-D lookup, 3 S, 4 U
  gpu::Buffer display_uniform;        // 96 bytes, written every frame
  gpu::BindGroup background_group;    // B: the display uniform at 0
  gpu::RenderPipeline background;     // no vertex buffer, no blending
  gpu::RenderPipeline canvas;         // QuadVertex, premultiplied over
  gpu::BindGroup linear_group;
  gpu::BindGroup nearest_group;
};
CanvasDisplayPipelines create_sampled_pipelines(PipelineContext& context, const gpu::TextureView& canvas_view,
                                                const gpu::Sampler& canvas_sampler_linear,
                                                const gpu::Sampler& canvas_sampler_nearest,
                                                const gpu::DisplayLut& lut);

// A group of layout A: the canvas view with one of the canvas samplers and
// the display lookup.
gpu::BindGroup create_canvas_display_group(gpu::Device& device, const gpu::BindGroupLayout& layout,
                                           const gpu::TextureView& canvas_view, const gpu::Sampler& sampler,
                                           const gpu::DisplayLut& lut);

// The nearest group from zoom 2 on; the linear one below (and for NaN).
bool canvas_display_uses_nearest(double zoom);

// The stroke preview targets (2048 x 2048 RGBA8, three views) and their two
// bind groups.
struct StrokePreviewTargets {
  gpu::Texture texture[3];
  gpu::TextureView view[3];
};
StrokePreviewTargets create_stroke_preview_targets(gpu::Device& device, std::uint32_t side = 2048);

struct StrokePreviewInputs {
  gpu::TextureView canvas_view;          // binding 0 of group 1
  gpu::Sampler canvas_sampler_linear;
  gpu::Buffer alt_uniform;               // binding 3 of group 1
  gpu::BindGroupLayout alt_layout;       // create_uniform_pipeline_alt's
  gpu::DisplayLut lut;
  gpu::BindGroupLayout second_layout;    // seven entries (as pipeline 9's)
  gpu::Sampler second_sampler;
  gpu::Buffer second_uniform;            // bound as a 256-byte window at 0
  gpu::TextureView record_view;          // binding 3 of group 2
  gpu::TextureView extra_view;           // binding 5 of group 2
};
struct StrokePreviewResources {
  StrokePreviewTargets targets;
  gpu::BindGroup first_group;
  gpu::BindGroup second_group;
};
StrokePreviewResources create_stroke_preview_resources(PipelineContext& context, const StrokePreviewInputs& inputs);

// The second stroke preview group (group 2 above) for a sampler.
gpu::BindGroup create_stroke_preview_second_group(gpu::Device& device, const StrokePreviewInputs& inputs,
                                                  const StrokePreviewTargets& targets, const gpu::Sampler& sampler);

// What the bind groups over canvas-sized textures are made from; the canvas
// part changes with every canvas change, the rest lives as long as the state.
struct CanvasBindGroupInputs {
  gpu::Texture canvas;                          // the canvas image
  std::vector<gpu::TextureView> level_views;    // one per level; [0] full resolution
  gpu::CanvasSamplers samplers;
  gpu::DisplayLut lut;
  gpu::BindGroupLayout display_layout;          // layout A
  gpu::BindGroupLayout uniform_layout;          // create_uniform_pipeline's
  gpu::TextureView uniform_texture_2;           // its bindings 2 and 4
  gpu::TextureView uniform_texture_4;
  gpu::Buffer uniform_buffer;                   // its binding 3
  gpu::BindGroupLayout alt_layout;              // create_uniform_pipeline_alt's
  gpu::Buffer alt_buffer;                       // its binding 3
  gpu::BindGroupLayout sampled_uniform_layout;  // three entries: 0 T, 1 S, 2 U
  gpu::TextureView canvas_sized_view;           // a canvas-sized texture of the state
  gpu::Buffer group5_buffer;
  gpu::Buffer group7_buffer;
  StrokePreviewInputs stroke;                   // second stroke preview group
  StrokePreviewTargets stroke_targets;
};

struct CanvasBindGroups {
  gpu::BindGroup display_linear;
  gpu::BindGroup display_nearest;
  gpu::BindGroup uniform_group;
  gpu::BindGroup alt_group;
  gpu::BindGroup canvas_sized_first;
  gpu::BindGroup stroke_preview_second;
  gpu::BindGroup canvas_sized_second;
};

// Replaces the seven groups after the canvas textures were re-created: the
// display groups get a fresh view of every canvas level, the others the
// full-resolution level. An empty level list stops the process.
void rebuild_canvas_bind_groups(gpu::Device& device, const CanvasBindGroupInputs& inputs, CanvasBindGroups& groups);

}  // namespace tamsel::render
